#include "platform/scene/Toggle.h"

#include "platform/scene/CanvasGroup.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"

namespace Platform {

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (!graphic) return;
    graphic->enabled = on;
    // What lies on the graphic (a check mark's glyph) comes and goes with it, so that nothing of
    // it is left drawn, unseen, while the toggle is off.
    for (const auto& child : graphic->gameObject().children()) child->SetActive(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

bool Toggle::IsInteractable() const {
    return enabled && interactable && CanvasGroup::AllowsInteraction(gameObject());
}

void Toggle::Click() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::RemapReferences(const CloneMap& map) {
    graphic = map(graphic);
}

}  // namespace Platform
