#pragma once
// The fit of the 1536 x 2048 reference screen into a window or picture of any size: uniformly
// scaled, centred, with bars on the sides that do not match. Screen units have the origin at the
// screen's centre and y up; pixels have the origin at the top-left and y down.
#include <optional>

#include "platform/scene/Vec2.h"

namespace Platform {

class Letterbox {
  public:
    static constexpr float CanvasWidth = 1536;
    static constexpr float CanvasHeight = 2048;

    Letterbox(int pixelWidth, int pixelHeight);

    float scale() const { return scale_; }  // pixels per screen unit
    float offsetX() const { return offsetX_; }
    float offsetY() const { return offsetY_; }

    Vec2 ToPixels(Vec2 screen) const;
    // None for a point on the bars.
    std::optional<Vec2> ToScreen(Vec2 pixel) const;

  private:
    float scale_, offsetX_, offsetY_;
};

}  // namespace Platform
