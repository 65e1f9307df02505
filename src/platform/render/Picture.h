#pragma once
// A decoded picture: RGBA pixels on the CPU, plus the texture a renderer made of them (made on
// first draw, dropped with the picture or the renderer). Copies share the pixels; a picture is
// never changed after it is made. An empty Picture shows nothing. A picture read from a file
// keeps one copy of its pixels: once a texture is made of them they are let go, and read from
// the file again only if something asks for them (a new renderer, PixelAt, encoding).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Colour.h"

struct SDL_Surface;

namespace Platform {

class TextureHandle;

class Picture {
  public:
    Picture() = default;

    // PNG or JPEG bytes (detected from the content, not a name); nothing for any other format or
    // for broken data.
    static std::optional<Picture> Decode(std::string_view bytes);
    static std::optional<Picture> Load(const std::filesystem::path& path);
    static Picture Solid(int width, int height, Colour colour);
    // Row-major RGBA, 4 bytes a pixel; nothing when the size does not match.
    static std::optional<Picture> FromRgba(int width, int height,
                                           const std::vector<std::uint8_t>& rgba);

    // Baseline JPEG; alpha is dropped. Empty on failure (an empty picture included).
    std::string EncodeJpeg(int quality = 75) const;
    std::string EncodePng() const;
    bool SavePng(const std::filesystem::path& path) const;

    int width() const;
    int height() const;
    bool empty() const { return !data_; }
    explicit operator bool() const { return static_cast<bool>(data_); }
    // RGBA of one pixel; {0, 0, 0, 0} outside the picture.
    std::array<std::uint8_t, 4> PixelAt(int x, int y) const;

    // Edges in pixels that a sliced Image keeps unstretched (9-slice). Belongs to this handle only.
    void SetBorder(int left, int right, int top, int bottom) {
        border_ = {left, right, top, bottom};
    }
    const std::array<int, 4>& border() const { return border_; }
    bool HasBorder() const { return border_[0] || border_[1] || border_[2] || border_[3]; }

    friend bool operator==(const Picture& a, const Picture& b) { return a.data_ == b.data_; }

    // For the renderer. surface() is null for an empty picture, or when a let-go picture's file
    // no longer reads as a picture of its size.
    SDL_Surface* surface() const;
    // Lets the pixels go when the picture was read from a file (Load); otherwise keeps them.
    void ReleasePixels() const;
    bool HoldsPixels() const;
    std::unique_ptr<TextureHandle>& textureSlot() const;

  private:
    struct Data;
    explicit Picture(std::shared_ptr<Data> data) : data_(std::move(data)) {}
    static std::optional<Picture> FromSurface(SDL_Surface* surface);  // takes ownership

    std::shared_ptr<Data> data_;
    std::array<int, 4> border_{};
};

}  // namespace Platform
