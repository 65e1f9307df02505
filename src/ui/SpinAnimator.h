#pragma once
// The animation controller of a spinner: while its boolean parameter "spinning" is true it turns
// its object continuously, clockwise, at `degreesPerSecond`.
//
// With the loop's reduced motion on (read every frame, so the settings switch acts at once) it
// does not turn: the object's image breathes instead, its alpha going smoothly from its own value
// down to PulseDim of it and back once every `pulseSeconds`, so a wait still looks alive. The
// pulse starts from the image's own alpha; when the spinner stops or motion comes back, it gets
// that alpha back, and the angle stays wherever the turning had left it.
#include <map>
#include <optional>
#include <string>

#include "platform/scene/Behaviour.h"

namespace UIToolkit::UI {

class SpinAnimator : public Platform::Behaviour {
  public:
    // How far the pulse dims the image at its deepest, as a share of the image's own alpha:
    // the reduced form of a turn only dims, it never hides.
    static constexpr float PulseDim = 0.5f;

    float degreesPerSecond = 300;
    float pulseSeconds = 1.6f;

    void SetBool(const std::string& name, bool value) { parameters_[name] = value; }
    // False for a parameter never set.
    bool GetBool(const std::string& name) const;

    void Update() override;

  private:
    void Pulse();
    void EndPulse();

    std::map<std::string, bool> parameters_;
    // The image's own alpha while a pulse has taken it over, and how far into its round the
    // pulse is, in seconds.
    std::optional<float> restAlpha_;
    double pulseTime_ = 0;
};

}  // namespace UIToolkit::UI
