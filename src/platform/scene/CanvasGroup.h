#pragma once
// A view group: its alpha multiplies into everything drawn at or below its object, and it can make
// the controls below it inert (interactable) or let taps pass through them (blocksRaycasts).
#include "platform/scene/Component.h"

namespace Platform {

class GameObject;

class CanvasGroup : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::CanvasGroup;
    ComponentKind kind() const override { return StaticKind; }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of the enabled groups at and above the object.
    static float EffectiveAlpha(const GameObject& object);
    // False when an enabled group at or above the object is not interactable.
    static bool AllowsInteraction(const GameObject& object);
};

}  // namespace Platform
