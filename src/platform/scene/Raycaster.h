#pragma once
// The tap receiver of a root canvas: taps reach the canvas's controls only while it is enabled.
// A canvas without one takes no taps and lets them through to the views below.
#include "platform/scene/Component.h"

namespace Platform {

class Raycaster : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Raycaster;
    ComponentKind kind() const override { return StaticKind; }
};

}  // namespace Platform
