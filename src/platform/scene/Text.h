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
    // The game's own text in its source language when `text` is its translation, so that a
    // change of language can translate the label again; empty for a text composed at run time.
    std::string sourceText;
    // A file name under assets/fonts without ".ttf".
    std::string font = "DejaVuSans";
    float fontSize = 48;  // layout units
    // When above 0, a text that would run out of the rectangle at fontSize is drawn smaller, as
    // large as fits but no smaller than this: a translation longer than the words the screen
    // was laid out for still stays in its box.
    float minFontSize = 0;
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
