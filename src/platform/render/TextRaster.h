#pragma once
// A text as the renderer last rasterised it: what it was made from and the texture (white glyphs
// with alpha; the label's colour is applied when drawing). No texture for an empty text.
#include <memory>
#include <string>

#include "platform/render/TextureHandle.h"

namespace Platform {

class TextRaster {
  public:
    struct Key {
        std::string text;
        std::string font;
        int pixelSize = 0;
        int wrapPixels = 0;
        int lineAlign = 0;
        // The box a shrinking text must fit (pixels) and its smallest size; 0 when it never
        // shrinks.
        int fitWidth = 0, fitHeight = 0, minPixelSize = 0;
        int rowAlign = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Where the glyphs' ink lies in the texture, in its pixels (right and bottom exclusive).
    struct Ink {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    TextRaster(Key key, std::unique_ptr<TextureHandle> texture, Ink ink)
        : key_(std::move(key)), texture_(std::move(texture)), ink_(ink) {}

    const Key& key() const { return key_; }
    const TextureHandle* texture() const { return texture_.get(); }
    const Ink& ink() const { return ink_; }

  private:
    Key key_;
    std::unique_ptr<TextureHandle> texture_;
    Ink ink_;
};

}  // namespace Platform
