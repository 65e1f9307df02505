#pragma once
// The game's window: portrait and resizable on a desktop; hidden on SDL's offscreen video driver
// when headless. Owns the video subsystem for its lifetime.
//
// A desktop window opens at the size it had when the player last resized it (kept in the
// preference store while one is open), else at the largest 3:4 size that fits the display's
// usable area; either way never larger than that area.
#include <cstdint>
#include <string>

struct SDL_Window;

namespace Platform {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size, Size) = default;
};

class Window {
  public:
    // Preference keys of the remembered size.
    static constexpr const char* WidthKey = "window_width";
    static constexpr const char* HeightKey = "window_height";
    static constexpr int HeadlessWidth = 768;
    static constexpr int HeadlessHeight = 1024;
    // The smallest size a remembered or fitted window gets.
    static constexpr int MinWidth = 240;
    static constexpr int MinHeight = 320;

    // Sizes of 0 pick the size described above (headless: 768 x 1024). density: headless only,
    // pixels per window unit.
    Window(const std::string& title, int width, int height, bool headless, int density = 1);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The largest 3:4 (width:height) size inside an area, in whole units.
    static Size FitPortrait(Size area);
    // What a window opens at in the display's usable area, less TitleBarAllowance: the
    // remembered size cut to it, or the fit.
    static Size OpeningSize(Size usable, Size remembered);
    static constexpr int TitleBarAllowance = 40;

    // False when SDL could not make a window (the reason is in the log).
    bool ok() const { return window_ != nullptr; }
    bool headless() const { return headless_; }
    SDL_Window* sdl() const { return window_; }
    // In window coordinates (what pointer events use), not necessarily pixels.
    int width() const;
    int height() const;
    // What is drawn: on a HiDPI display (or with a density) more than width() x height().
    int pixelWidth() const;
    int pixelHeight() const;
    int density() const { return density_; }
    std::uint32_t id() const;
    void Resize(int width, int height);
    bool fullScreen() const;
    // Desktop full screen and back; the windowed size comes back with it.
    void ToggleFullScreen();
    // Keeps the windowed size for the next start (not a full-screen or headless one).
    void RememberSize() const;

  private:
    // Whether a window manager frames the window (false on a bare X server, where nothing would
    // answer a full-screen request).
    bool Framed() const;

    SDL_Window* window_ = nullptr;
    // Full screen by covering the display ourselves, with the windowed place to go back to.
    bool covering_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
    bool headless_;
    int density_ = 1;
    bool videoReady_ = false;
};

}  // namespace Platform
