#pragma once
// A spinning image: works on the Image and the SpinAnimator of its own object (which, with
// reduced motion, dims the image in a slow pulse instead of turning it).
#include "platform/scene/Behaviour.h"

namespace UIToolkit::UI {

class UISpinner : public Platform::Behaviour {
  public:
    // Whether the image is enabled.
    bool isActive() const;

    void Show();
    void Hide();
};

}  // namespace UIToolkit::UI
