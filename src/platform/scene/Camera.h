#pragma once
// What makes a view draw: canvases at or below a camera draw while it is enabled, and a higher
// depth draws over (and takes taps before) a lower one. A higher layer draws over every camera of
// a lower layer whatever their depths, so what must stay on top (a busy veil) stays there however
// high the views' depths climb.
#include "platform/scene/Component.h"

namespace Platform {

class Camera : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Camera;
    ComponentKind kind() const override { return StaticKind; }

    float depth = 0;
    int layer = 0;
};

}  // namespace Platform
