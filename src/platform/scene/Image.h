#pragma once
// A drawn rectangle: a picture tinted by a colour, or, without a picture, a plain colour with
// optional rounded corners. Also what a tap lands on (raycastTarget).
#include "platform/render/Picture.h"
#include "platform/scene/Colour.h"
#include "platform/scene/Component.h"

namespace Platform {

class Image : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Image;
    ComponentKind kind() const override { return StaticKind; }

    enum class Type {
        Simple,  // the whole picture stretched over the rectangle
        Sliced,  // the picture's border kept unstretched (needs Picture::SetBorder)
    };

    Picture picture;
    Colour colour = Colour::White();
    Type type = Type::Simple;
    // Share of the rectangle drawn, from the left edge (a horizontal progress bar).
    float fillAmount = 1;
    // Fit the picture inside the rectangle at its own aspect ratio instead of stretching it.
    bool preserveAspect = false;
    // For a plain (picture-less) image: corner radius in layout units.
    float cornerRadius = 0;
    // Whether taps stop at this image; an overlay that must let taps through sets false.
    bool raycastTarget = true;
};

}  // namespace Platform
