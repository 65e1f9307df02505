/*
 * Shows or hides the spinner by switching the Image and the SpinAnimator of its object together;
 * both are looked up on each call, and either may be missing.
 */
#include "ui/UISpinner.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "ui/SpinAnimator.h"

namespace UIToolkit::UI {

bool UISpinner::isActive() const {
    Platform::Image* image = gameObject().GetComponent<Platform::Image>();
    // An object without an Image counts as inactive, whatever its animator is doing.
    return image && image->enabled;
}

void UISpinner::Show() {
    if (auto* image = gameObject().GetComponent<Platform::Image>()) image->enabled = true;
    if (auto* animator = gameObject().GetComponent<SpinAnimator>()) {
        animator->SetBool("spinning", true);
    }
}

void UISpinner::Hide() {
    if (auto* image = gameObject().GetComponent<Platform::Image>()) image->enabled = false;
    if (auto* animator = gameObject().GetComponent<SpinAnimator>()) {
        animator->SetBool("spinning", false);
    }
}

}  // namespace UIToolkit::UI
