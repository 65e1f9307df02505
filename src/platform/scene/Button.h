#pragma once
// A control that raises onClick when tapped, while interactable. Handlers are not copied by
// Instantiate: a copy starts with none (wire them in the copy's Awake).
#include "platform/loop/Event.h"
#include "platform/scene/Component.h"

namespace Platform {

class Button : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Button;
    ComponentKind kind() const override { return StaticKind; }

    Button() = default;
    Button(const Button& other) : Component(other), interactable(other.interactable) {}

    // Enabled, interactable, and no CanvasGroup above it forbids interaction.
    bool IsInteractable() const;
    // What a tap does. Handlers may destroy this button's object.
    void Click();

    bool interactable = true;
    Event<> onClick;
};

}  // namespace Platform
