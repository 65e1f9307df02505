#pragma once
// A GPU texture that remembers which renderer made it. A renderer frees all of its textures when
// it goes, so a handle that outlives its renderer must not free its texture again; it only tells
// the next renderer that it has to be made anew.
#include <cstdint>
#include <memory>

struct SDL_Texture;

namespace Platform {

class TextureHandle {
  public:
    TextureHandle(SDL_Texture* texture, std::weak_ptr<void> renderer, int width, int height,
                  bool opaque);
    ~TextureHandle();
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;

    SDL_Texture* get() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Every pixel fully opaque: drawn at full alpha it can skip blending.
    bool opaque() const { return opaque_; }
    // Unique for the process, unlike the texture's address.
    std::uint64_t serial() const { return serial_; }
    bool BelongsTo(const std::shared_ptr<void>& renderer) const {
        return !renderer_.expired() && renderer_.lock() == renderer;
    }

  private:
    SDL_Texture* texture_;
    std::weak_ptr<void> renderer_;
    int width_, height_;
    bool opaque_;
    std::uint64_t serial_;
};

}  // namespace Platform
