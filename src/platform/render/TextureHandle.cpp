/*
 * Gives each new handle the next serial, and destroys its texture at the end only while its
 * renderer's token still lives.
 */
#include "platform/render/TextureHandle.h"

#include <SDL.h>

namespace Platform {

namespace {
// Incremented before use, so serials start at 1 and 0 can mean no texture.
std::uint64_t lastSerial = 0;
}

TextureHandle::TextureHandle(SDL_Texture* texture, std::weak_ptr<void> renderer, int width,
                             int height, bool opaque)
    : texture_(texture),
      renderer_(std::move(renderer)),
      width_(width),
      height_(height),
      opaque_(opaque),
      serial_(++lastSerial) {}

TextureHandle::~TextureHandle() {
    if (texture_ && !renderer_.expired()) SDL_DestroyTexture(texture_);
}

}  // namespace Platform
