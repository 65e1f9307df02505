#pragma once
// On a root canvas: the canvas is laid out in a rectangle of (at least) the reference resolution,
// scaled so that the reference rectangle fits the 1536 x 2048 screen.
#include "platform/scene/Component.h"
#include "platform/scene/Vec2.h"

namespace Platform {

class ResolutionScaler : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::ResolutionScaler;
    ComponentKind kind() const override { return StaticKind; }

    Vec2 referenceResolution{1536, 2048};
};

}  // namespace Platform
