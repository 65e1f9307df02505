#pragma once
// The game's window: portrait and resizable on a desktop; hidden on SDL's offscreen video driver
// when headless. Owns the video subsystem for its lifetime.
#include <cstdint>
#include <string>

struct SDL_Window;

namespace Platform {

class Window {
  public:
    // Sizes of 0 pick a default: 768 x 1024 headless, else a portrait window that fits the display.
    Window(const std::string& title, int width, int height, bool headless);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False when SDL could not make a window (the reason is in the log).
    bool ok() const { return window_ != nullptr; }
    bool headless() const { return headless_; }
    SDL_Window* sdl() const { return window_; }
    // In window coordinates (what pointer events use), not necessarily pixels.
    int width() const;
    int height() const;
    std::uint32_t id() const;
    void Resize(int width, int height);

  private:
    SDL_Window* window_ = nullptr;
    bool headless_;
    bool videoReady_ = false;
};

}  // namespace Platform
