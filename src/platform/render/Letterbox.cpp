/*
 * Maps points between screen units and pixels by one uniform scale and two centring offsets, fixed
 * at construction.
 */
#include "platform/render/Letterbox.h"

#include <algorithm>

namespace Platform {

Letterbox::Letterbox(int pixelWidth, int pixelHeight) {
    const float w = static_cast<float>(std::max(pixelWidth, 1));
    const float h = static_cast<float>(std::max(pixelHeight, 1));
    // The tighter side decides the scale. A 1000 x 1000 window gets min(0.651, 0.488) = 0.488, so
    // the canvas is 750 pixels wide with offsetX_ 125 and offsetY_ 0.
    scale_ = std::min(w / CanvasWidth, h / CanvasHeight);
    offsetX_ = (w - CanvasWidth * scale_) / 2;
    offsetY_ = (h - CanvasHeight * scale_) / 2;
}

Vec2 Letterbox::ToPixels(Vec2 screen) const {
    return {offsetX_ + (screen.x + CanvasWidth / 2) * scale_,
            offsetY_ + (CanvasHeight / 2 - screen.y) * scale_};
}

std::optional<Vec2> Letterbox::ToScreen(Vec2 pixel) const {
    const float x = (pixel.x - offsetX_) / scale_ - CanvasWidth / 2;
    const float y = CanvasHeight / 2 - (pixel.y - offsetY_) / scale_;
    if (x < -CanvasWidth / 2 || x > CanvasWidth / 2 || y < -CanvasHeight / 2 ||
        y > CanvasHeight / 2)
        return std::nullopt;
    return Vec2{x, y};
}

}  // namespace Platform
