#include "platform/render/DrawnCopies.h"

#include <SDL.h>

namespace Platform {

DrawnCopies::~DrawnCopies() {
    Clear();
}

std::size_t DrawnCopies::Hash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>()(k.serial);
    for (const int v :
         {k.sx, k.sy, k.sw, k.sh, k.w, k.h, (k.r << 24) | (k.g << 16) | (k.b << 8) | k.a}) {
        h ^= std::hash<int>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

SDL_Texture* DrawnCopies::Find(const Key& key, SDL_Texture* texture, bool opaque) {
    auto found = entries_.try_emplace(key);
    Entry& entry = found.first->second;
    entry.frame = frame_;
    // A new entry is a first asking; one already there was asked for in the frame before (the
    // others are gone) or earlier in this one.
    if (!found.second && !entry.copy) entry.copy = Make(key, texture, opaque);
    return entry.copy;
}

void DrawnCopies::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.frame == frame_) {
            ++it;
            continue;
        }
        if (it->second.copy) SDL_DestroyTexture(it->second.copy);
        it = entries_.erase(it);
    }
    ++frame_;
}

void DrawnCopies::Clear() {
    for (auto& entry : entries_) {
        if (entry.second.copy) SDL_DestroyTexture(entry.second.copy);
    }
    entries_.clear();
}

SDL_Texture* DrawnCopies::Make(const Key& key, SDL_Texture* texture, bool opaque) {
    if (key.w <= 0 || key.h <= 0) return nullptr;
    // An opaque copy in the output's own format is blitted as a plain copy of rows.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (opaque && key.a == 255) {
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
            if (SDL_Surface* surface = SDL_GetWindowSurface(window))
                format = surface->format->format;
        }
    }
    SDL_Texture* copy =
        SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, key.w, key.h);
    if (!copy && format != SDL_PIXELFORMAT_ARGB8888)
        copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 key.w, key.h);
    if (!copy) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, copy) != 0) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    // The texture's pixels, scaled, tinted and faded as the draw would, replace the copy's.
    SDL_SetTextureColorMod(texture, key.r, key.g, key.b);
    SDL_SetTextureAlphaMod(texture, key.a);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    const SDL_Rect source{key.sx, key.sy, key.sw, key.sh};
    const int drawn = SDL_RenderCopy(renderer_, texture, key.sw > 0 ? &source : nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target);
    if (drawn != 0) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    ++made_;
    return copy;
}

}  // namespace Platform
