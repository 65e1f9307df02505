/*
 * Opens one SDL window and holds a reference on SDL's video subsystem while it lives. A failure in
 * the constructor is logged and leaves window_ null, after which the sizes and the id read as 0
 * and Resize does nothing.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"

namespace Platform {

Window::Window(const std::string& title, int width, int height, bool headless)
    : headless_(headless) {
    // The driver can only be chosen before video starts; an already running driver is kept and
    // the window is merely hidden.
    if (headless && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("video unavailable: ") + SDL_GetError());
        return;
    }
    videoReady_ = true;
    // One size of 0 or less replaces both. A usable height of 1080 gives min(1024, 972) = 972 high
    // and 972 * 3 / 4 = 729 wide.
    if (width <= 0 || height <= 0) {
        width = 768;
        height = 1024;
        SDL_Rect usable;
        if (!headless && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
            height = std::min(1024, usable.h * 9 / 10);
            width = height * 3 / 4;
        }
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) Log::Error(std::string("window cannot be made: ") + SDL_GetError());
}

Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
    // SDL counts the users of a subsystem, so only a start that succeeded is given back, and after
    // the window that needs it.
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return h;
}

std::uint32_t Window::id() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void Window::Resize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, width, height);
}

}  // namespace Platform
