#pragma once
// Stacks the active children of its object from the top down, each at its own size, centred
// across; the stack as a whole is centred in the object's rectangle. A negative spacing overlaps
// neighbours. Applied by Scene::ApplyLayout every frame.
#include "platform/scene/Component.h"

namespace Platform {

class VerticalLayout : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::VerticalLayout;
    ComponentKind kind() const override { return StaticKind; }

    float spacing = 0;

    void Apply() const;
};

}  // namespace Platform
