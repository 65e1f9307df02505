#pragma once
// Hosts a Scene on a Loop: opens the window (or the headless surface) and the sound player, and
// hooks the loop: at the PlatformEvents step it reads window, key and pointer events (a closed
// window quits the loop, focus changes reach the behaviours, keys and typed text go to the
// keyboard focus unless a text field has the keyboard (Escape or the Android back key that the
// focus leaves raises the input dispatcher's onBack), F11 toggles full screen, pointer presses
// and releases become taps); at the Render
// step, after the scene's layout, it draws and presents the frame, and keeps the loop awake when
// the frame came out different from the last. In a window the loop rests in SDL's event wait, so
// input ends a rest at once. The scene itself runs its behaviours and its queued destruction.
//
// Lifetime: create after the Scene, destroy before it.
#include <filesystem>
#include <memory>

#include "platform/render/HostOptions.h"
#include "platform/scene/Vec2.h"

union SDL_Event;

namespace Platform {

class KeyboardFocus;
class Loop;
class Renderer;
class Scene;
class SoundPlayer;
class Window;

class Host {
  public:
    Host(Loop& loop, Scene& scene, HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostOptions& options() const { return options_; }
    // Null with VideoMode::None, or when the window could not be made.
    Window* window() const { return window_.get(); }
    Renderer* renderer() const { return renderer_.get(); }
    SoundPlayer& sound() const { return *sound_; }
    // Where keys and typed text go; null drops them (the back key still raises onBack).
    void SetKeyboard(KeyboardFocus* keyboard) { keyboard_ = keyboard; }

    // What the hooks run; public for tests that step by hand.
    void PollEvents();
    void HandleEvent(const SDL_Event& event);
    void RenderFrame();
    // The scene as it is now, drawn and written as PNG at the output's size (768 x 1024
    // headless by default); false without a renderer. Beside it, NAME.texts.json records every
    // text of the picture (its box, its colour), so scripts/contrast can measure it.
    bool SaveScreenshot(const std::filesystem::path& path) const;
    static std::filesystem::path TextsPathOf(const std::filesystem::path& picture);
    // Window coordinates to screen units; none on the letterbox bars.
    bool WindowToScreen(Vec2 window, Vec2& screen) const;

  private:
    void HandleKey(const SDL_Event& event);

    Loop& loop_;
    Scene& scene_;
    HostOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SoundPlayer> sound_;
    KeyboardFocus* keyboard_ = nullptr;
    bool resterSet_ = false;
    int eventsHook_ = 0;
    int renderHook_ = 0;
};

}  // namespace Platform
