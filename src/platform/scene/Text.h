#pragma once
// A text label drawn in its object's rectangle. The renderer rasterises it again only when its
// string, font, size, wrapping width or line alignment changes; colour and alpha are applied when
// drawing, so fading or tinting a label costs no rasterisation.
#include <memory>
#include <string>

#include "platform/scene/Colour.h"
#include "platform/scene/Component.h"
#include "platform/scene/TextAlignment.h"

namespace Platform {

class TextRaster;

class Text : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::Text;
    ComponentKind kind() const override { return StaticKind; }

    std::string text;
    // A file name under assets/fonts without ".ttf".
    std::string font = "DejaVuSans";
    float fontSize = 48;  // layout units
    Colour colour = Colour::Black();
    TextAlignment alignment = TextAlignment::MiddleCentre;
    // Break lines at the rectangle's width; without it only "\n" breaks lines.
    bool wrap = true;
    // Nothing of the text is drawn outside the rectangle (a field's box).
    bool clip = false;
    bool raycastTarget = false;

    // The renderer's cached raster; shared by a copy until either of them changes.
    std::shared_ptr<TextRaster>& rasterSlot() const { return raster_; }

  private:
    mutable std::shared_ptr<TextRaster> raster_;
};

}  // namespace Platform
