#pragma once
// Copies of textures made at the size and in the tint they are drawn with, for SDL's software
// renderer: it blits a texture drawn at a size other than its own (a 512-pixel picture in a tile,
// the background art on a screen of another size, a text on a scaled tile) through a slow
// per-pixel path that allocates and fills two temporary surfaces on every draw, and a tinted or
// faded one through its slowest blender. A copy at the drawn size with the tint and fade already
// in its pixels is then blitted one to one through the fast blender.
//
// A copy is made only for a draw asked for in two frames running, so a size or tint that changes
// every frame (a tween) is drawn as before and makes nothing; a copy not asked for in a frame is
// freed at its end. Textures never change once made: a copy is found by its texture's serial
// (never reused), so a freed texture's copies are never found again and go with the next frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace Platform {

class DrawnCopies {
  public:
    // One draw: a texture's source rectangle (the whole of it when w is 0) at a whole-pixel size,
    // tinted r, g, b and faded to a.
    struct Key {
        std::uint64_t serial = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        int w = 0, h = 0;
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        friend bool operator==(const Key&, const Key&) = default;
    };

    explicit DrawnCopies(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~DrawnCopies();
    DrawnCopies(const DrawnCopies&) = delete;
    DrawnCopies& operator=(const DrawnCopies&) = delete;

    // The copy to blit one to one (blending, with no tint or fade of its own) instead of
    // `texture`, or null: draw the texture itself. `opaque`: every pixel of the texture is opaque.
    // Makes the copy the second frame running it is asked for; to be called between frames' draws
    // only as the frame's draws are made, with no render target set.
    SDL_Texture* Find(const Key& key, SDL_Texture* texture, bool opaque);
    // Frees the copies the frame now ending did not ask for.
    void EndFrame();
    void Clear();

    std::size_t size() const { return entries_.size(); }
    std::uint64_t made() const { return made_; }

  private:
    struct Hash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        SDL_Texture* copy = nullptr;  // none yet: asked for in one frame so far
        std::uint64_t frame = 0;      // the last frame that asked for it
    };
    SDL_Texture* Make(const Key& key, SDL_Texture* texture, bool opaque);

    SDL_Renderer* renderer_;
    std::unordered_map<Key, Entry, Hash> entries_;
    std::uint64_t frame_ = 1;
    std::uint64_t made_ = 0;
};

}  // namespace Platform
