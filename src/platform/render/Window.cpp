/*
 * Opens an SDL window at a size that suits the screen, reports its size in units and in pixels,
 * and switches it in and out of full screen. Construction can stop early with no window; the size
 * getters and id then answer 0, and the actions do nothing. RememberSize stores the windowed size
 * in Prefs, and a later construction without a given size reads it back through OpeningSize.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/loop/Log.h"
#include "platform/store/Prefs.h"

namespace Platform {

// The largest 3:4 size inside the area. The width is rounded down to a multiple of 3 so that the
// height comes out whole: 1920 by 1001 gives width 750 and height 1000, and 500 by 1000 is limited
// by its width to 498 by 664. Negative sides count as 0.
Size Window::FitPortrait(Size area) {
    int height = std::max(area.height, 0);
    int width = height * 3 / 4;
    if (width > area.width) {
        width = std::max(area.width, 0) / 3 * 3;
        height = width * 4 / 3;
    } else {
        width = width / 3 * 3;
        height = width * 4 / 3;
    }
    return {width, height};
}

Size Window::OpeningSize(Size usable, Size remembered) {
    // The window manager's title bar is not known before the window shows; room is left for one.
    const Size area{usable.width, usable.height - TitleBarAllowance};
    const Size fit = FitPortrait(area);
    // A remembered size below either minimum, such as one never stored, is dropped for the fitted
    // one. The minimum wins even where the area is smaller.
    if (remembered.width < MinWidth || remembered.height < MinHeight)
        return {std::max(fit.width, MinWidth), std::max(fit.height, MinHeight)};
    // Each side is cut to the area by itself, so a remembered shape need not be 3:4.
    return {std::min(remembered.width, std::max(area.width, MinWidth)),
            std::min(remembered.height, std::max(area.height, MinHeight))};
}

// A width or height of 0 or less asks for a size to be chosen here. Density counts only in
// headless runs: 300 by 400 at density 2 makes a window of 600 by 800, while width() still answers
// 300.
Window::Window(const std::string& title, int width, int height, bool headless, int density)
    : headless_(headless), density_(headless ? std::max(density, 1) : 1) {
    // The driver can only be chosen before video starts; an already running driver is kept and
    // the window is merely hidden.
    if (headless && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("video unavailable: ") + SDL_GetError());
        return;
    }
    // Set as soon as video has started, so the destructor balances the start even if a later step
    // returns without a window.
    videoReady_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    // With no display SDL falls back to a driver that shows nothing; a window there would run
    // the game unseen, so a desktop run stops instead.
    if (!headless && (driverName == "offscreen" || driverName == "dummy" || driverName.empty())) {
        Log::Error("no display: SDL found only its \"" + driverName + "\" video driver");
        return;
    }
    SDL_Rect usable{0, 0, 0, 0};
    // False in headless runs and when the display gives no usable bounds; the size then falls back
    // to the headless one, and no minimum or border check is applied.
    const bool hasArea =
        !headless && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (width <= 0 || height <= 0) {
        width = HeadlessWidth;
        height = HeadlessHeight;
        if (hasArea) {
            Size remembered;
            if (Prefs::IsOpen()) remembered = {Prefs::GetInt(WidthKey), Prefs::GetInt(HeightKey)};
            const Size size = OpeningSize({usable.w, usable.h}, remembered);
            width = size.width;
            height = size.height;
        }
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width * density_, height * density_, flags);
    if (!window_) {
        Log::Error(std::string("window cannot be made: ") + SDL_GetError());
        return;
    }
    if (hasArea) {
        SDL_SetWindowMinimumSize(window_, MinWidth, MinHeight);
        // The usable area counts the title bar, which the window's size does not.
        int top = 0, left = 0, bottom = 0, right = 0;
        // Borders are known only once the window exists. If the framed window would stick out of
        // the usable area, it is fitted again inside them and centred: 1920 by 1040 with a 40
        // pixel title bar leaves 1000 in height, so 750 by 1000. A size given by the caller is cut
        // this way too.
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
            (height + top + bottom > usable.h || width + left + right > usable.w)) {
            const Size inner = FitPortrait({usable.w - left - right, usable.h - top - bottom});
            SDL_SetWindowSize(window_, std::max(inner.width, MinWidth),
                              std::max(inner.height, MinHeight));
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
}

Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return w / density_;
}

int Window::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return h / density_;
}

int Window::pixelWidth() const {
    int w = 0, h = 0;
    if (!window_) return 0;
    // The renderer's own output size comes first, as that is what is drawn to; the window's pixel
    // size serves until there is a renderer.
    if (SDL_Renderer* renderer = SDL_GetRenderer(window_);
        renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0)
        return w;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return w;
}

int Window::pixelHeight() const {
    int w = 0, h = 0;
    if (!window_) return 0;
    if (SDL_Renderer* renderer = SDL_GetRenderer(window_);
        renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0)
        return h;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return h;
}

std::uint32_t Window::id() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void Window::Resize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, width * density_, height * density_);
}

// Full screen in either way: by SDL's flag, or by covering the display as ToggleFullScreen does,
// which SDL does not report.
bool Window::fullScreen() const {
    return window_ &&
           (covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

bool Window::Framed() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    // Borders the driver cannot tell are left to the window manager it then has.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return true;
    return top + left + bottom + right > 0;
}

void Window::ToggleFullScreen() {
    if (!window_ || headless_) return;
    // Must be tested first: SDL holds no full-screen state for a covering window, so only the
    // saved place and size can bring it back.
    if (covering_) {
        covering_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
        return;
    }
    SDL_Rect display{0, 0, 0, 0};
    // fullScreen() is asked before Framed(), since a window in SDL's full screen may have no
    // borders either and must leave by SDL's request below.
    if (!fullScreen() && !Framed() &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
        // No window manager: SDL's request would only resize what it draws, leaving the window
        // where it stood and cropping the picture; the window covers the display itself.
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        // Saved before the border, place and size change, or leaving would restore the covering
        // size.
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        covering_ = true;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        return;
    }
    // covering_ is false here, so fullScreen() tells SDL's own state and the request flips it.
    if (SDL_SetWindowFullscreen(window_, fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Error(std::string("full screen refused: ") + SDL_GetError());
}

// Stores only a size the user could want again in a window: full-screen, maximised and minimised
// sizes are passed over, and so are those below the minimum, which OpeningSize would drop. The
// window must still exist when this is called.
void Window::RememberSize() const {
    if (!window_ || headless_ || fullScreen() || !Prefs::IsOpen()) return;
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w < MinWidth || h < MinHeight) return;
    Prefs::SetInt(WidthKey, w);
    Prefs::SetInt(HeightKey, h);
}

}  // namespace Platform
