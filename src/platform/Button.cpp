/*
 * Raises onClick for a tap, but only while the button can be used.
 */
#include "platform/Button.h"

#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"

namespace Platform {

bool Button::IsInteractable() const {
    return enabled && interactable && CanvasGroup::AllowsInteraction(gameObject());
}

void Button::Click() {
    // Touch no member after Invoke: a handler may have destroyed this button.
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace Platform
