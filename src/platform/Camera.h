#pragma once
// What makes a view draw: canvases at or below a camera draw while it is enabled, and a higher
// depth draws over (and takes taps before) a lower one.
#include "platform/Component.h"

namespace Platform {

class Camera : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Camera;
    ComponentKind kind() const override { return StaticKind; }

    float depth = 0;
};

}  // namespace Platform
