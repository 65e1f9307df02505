#pragma once
// The animation controller of a spinner: while its boolean parameter "spinning" is true it turns
// its object continuously, clockwise, at `degreesPerSecond`.
#include <map>
#include <string>

#include "platform/Behaviour.h"

namespace UIToolkit::UI {

class SpinAnimator : public Platform::Behaviour {
  public:
    float degreesPerSecond = 300;

    void SetBool(const std::string& name, bool value) { parameters_[name] = value; }
    // False for a parameter never set.
    bool GetBool(const std::string& name) const;

    void Update() override;

  private:
    std::map<std::string, bool> parameters_;
};

}  // namespace UIToolkit::UI
