#pragma once
// An on/off control: a tap flips it and raises onValueChanged with the new state. Its graphic (an
// Image, usually a check mark) is enabled exactly while it is on, and the graphic's children are
// active exactly then.
#include "platform/loop/Event.h"
#include "platform/scene/Component.h"

namespace Platform {

class Image;

class Toggle : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Toggle;
    ComponentKind kind() const override { return StaticKind; }

    Toggle() = default;
    Toggle(const Toggle& other)
        : Component(other),
          interactable(other.interactable),
          graphic(other.graphic),
          isOn_(other.isOn_) {}

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    bool IsInteractable() const;
    void Click();

    void RemapReferences(const CloneMap& map) override;

    bool interactable = true;
    Image* graphic = nullptr;
    Event<bool> onValueChanged;

  private:
    bool isOn_ = false;
};

}  // namespace Platform
