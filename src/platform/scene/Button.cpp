/*
 * Raises the tap event only while the button itself and the enabled groups around it permit
 * interaction.
 */
#include "platform/scene/Button.h"

#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"

namespace Platform {

bool Button::IsInteractable() const {
    return enabled && interactable && CanvasGroup::AllowsInteraction(gameObject());
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace Platform
