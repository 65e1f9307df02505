#pragma once
// A drawing surface for the controls below it. A root canvas (no Canvas above it) covers the
// screen and is drawn by its camera: `camera` when set, else the nearest Camera at or above it.
// A disabled canvas hides everything below it, nested canvases included.
#include "platform/scene/Component.h"

namespace Platform {

class Camera;

class Canvas : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Canvas;
    ComponentKind kind() const override { return StaticKind; }

    Camera* camera = nullptr;

    Camera* FindCamera() const;
    // Layout units to screen units; from the ResolutionScaler on the same object, else 1.
    float ScaleFactor() const;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace Platform
