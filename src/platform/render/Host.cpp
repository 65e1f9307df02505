#include "platform/render/Host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/audio/SoundPlayer.h"
#include "platform/input/InputDispatcher.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/input/TextField.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"

namespace Platform {

Host::Host(Loop& loop, Scene& scene, HostOptions options)
    : loop_(loop), scene_(scene), options_(std::move(options)) {
    if (options_.video != VideoMode::None) {
        const bool headless = options_.video == VideoMode::Headless;
        window_ = std::make_unique<Window>(options_.title, options_.width, options_.height,
                                           headless, options_.pixelDensity);
        if (window_->ok()) {
            renderer_ = std::make_unique<Renderer>(*window_, headless);
            if (!renderer_->ok()) renderer_.reset();
        } else {
            window_.reset();
        }
    }
    // Typed letters arrive as text, so that a layout's own letters (and dead keys) work.
    if (window_) SDL_StartTextInput();
    // A window that could not be opened ends the game before a sound is played: the audio
    // device is not opened for it, so the driver's complaints do not bury the reason.
    const bool screenFailed = options_.video != VideoMode::None && !renderer_;
    sound_ = SoundPlayer::Open(options_.audio && !screenFailed);
    // A window rests in SDL's event wait, so that a key, a click or the window manager ends the
    // rest at once; work posted from other threads ends it with an event of its own.
    if (window_ && options_.video == VideoMode::Window) {
        const Uint32 wakeEvent = SDL_RegisterEvents(1);
        if (wakeEvent != static_cast<Uint32>(-1)) {
            loop_.SetRester(Loop::Rester{
                [](std::chrono::nanoseconds wait) {
                    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
                    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(
                                                      ms, std::numeric_limits<int>::max())));
                },
                [wakeEvent] {
                    SDL_Event wake{};
                    wake.type = wakeEvent;
                    SDL_PushEvent(&wake);
                }});
            resterSet_ = true;
        }
    }
    eventsHook_ = loop_.AddHook(LoopPhase::PlatformEvents, [this] { PollEvents(); });
    renderHook_ = loop_.AddHook(LoopPhase::Render, [this] { RenderFrame(); });
}

Host::~Host() {
    if (resterSet_) loop_.SetRester({});
    loop_.RemoveHook(eventsHook_);
    loop_.RemoveHook(renderHook_);
    sound_.reset();
    renderer_.reset();
    window_.reset();
}

void Host::PollEvents() {
    if (!window_) return;
    // A text field stops text input when it loses focus; the board's letters need it back.
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool Host::WindowToScreen(Vec2 point, Vec2& screen) const {
    if (!window_) return false;
    const auto mapped = Letterbox(window_->width(), window_->height()).ToScreen(point);
    if (!mapped) return false;
    screen = *mapped;
    return true;
}

void Host::HandleEvent(const SDL_Event& event) {
    InputDispatcher& input = scene_.Input();
    Vec2 at;
    switch (event.type) {
        case SDL_QUIT:
            loop_.Quit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                scene_.SendApplicationFocus(true);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                scene_.SendApplicationFocus(false);
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) loop_.Quit();
            if (window_ && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                window_->RememberSize();
            if (renderer_ && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                              event.window.event == SDL_WINDOWEVENT_RESTORED))
                renderer_->Invalidate();
            break;
        case SDL_KEYDOWN:
            HandleKey(event);
            break;
        case SDL_TEXTINPUT:
            // A focused text field takes what is typed (it watches the events itself).
            if (keyboard_ && !TextField::Focused()) keyboard_->TypeText(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events too; their mouse echoes would tap twice.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            if (keyboard_ && event.type == SDL_MOUSEBUTTONDOWN) keyboard_->PointerUsed();
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                if (WindowToScreen(
                        {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                        at))
                    input.Press(at, InputDispatcher::Mouse);
            } else {
                // A release on the bars still ends the press.
                if (!WindowToScreen(
                        {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                        at))
                    at = {1e9f, 1e9f};
                input.Release(at, InputDispatcher::Mouse);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK))
                break;
            if (WindowToScreen(
                    {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}, at))
                input.Move(at, InputDispatcher::Mouse);
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            float notches = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (WindowToScreen({static_cast<float>(x), static_cast<float>(y)}, at))
                input.Wheel(at, notches);
            break;
        }
        case SDL_FINGERMOTION: {
            if (!window_) break;
            const Vec2 point{event.tfinger.x * static_cast<float>(window_->width()),
                             event.tfinger.y * static_cast<float>(window_->height())};
            if (WindowToScreen(point, at))
                input.Move(at, static_cast<std::int64_t>(event.tfinger.fingerId));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            if (!window_) break;
            const Vec2 point{event.tfinger.x * static_cast<float>(window_->width()),
                             event.tfinger.y * static_cast<float>(window_->height())};
            const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
            if (keyboard_ && event.type == SDL_FINGERDOWN) keyboard_->PointerUsed();
            if (event.type == SDL_FINGERDOWN) {
                if (WindowToScreen(point, at)) input.Press(at, finger);
            } else {
                if (!WindowToScreen(point, at)) at = {1e9f, 1e9f};
                input.Release(at, finger);
            }
            break;
        }
        default:
            break;
    }
}

void Host::HandleKey(const SDL_Event& event) {
    using Key = KeyboardFocus::Key;
    const SDL_Keycode sym = event.key.keysym.sym;
    const bool repeat = event.key.repeat != 0;
    if (sym == SDLK_F11) {
        if (!repeat && window_) window_->ToggleFullScreen();
        return;
    }
    if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
        if (repeat) return;
        if (!keyboard_ || !keyboard_->PressKey(Key::Back)) scene_.Input().PressBack();
        return;
    }
    if (!keyboard_ || TextField::Focused()) return;
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Held down, Enter would confirm the next dialog as soon as it opens.
            if (!repeat) keyboard_->PressKey(Key::Enter);
            break;
        case SDLK_BACKSPACE:
            keyboard_->PressKey(Key::Backspace);
            break;
        case SDLK_LEFT:
            keyboard_->PressKey(Key::Left);
            break;
        case SDLK_RIGHT:
            keyboard_->PressKey(Key::Right);
            break;
        case SDLK_UP:
            keyboard_->PressKey(Key::Up);
            break;
        case SDLK_DOWN:
            keyboard_->PressKey(Key::Down);
            break;
        default:
            break;
    }
}

void Host::RenderFrame() {
    if (!renderer_) return;
    renderer_->Render(scene_);
    renderer_->Present();
    // Something drew differently: it may go on moving without a tween or a timer (a scroll's
    // fling, a spinner), so the loop does not rest after this frame.
    if (!renderer_->lastFrameSkipped()) loop_.KeepAwake();
}

bool Host::SaveScreenshot(const std::filesystem::path& path) const {
    if (!renderer_) return false;
    // Drawn afresh: an accelerated renderer's output is undefined once presented.
    renderer_->Invalidate();
    renderer_->Render(scene_);
    return renderer_->SaveFrame(path) &&
           Files::WriteAtomic(TextsPathOf(path), renderer_->DrawnTextsJson());
}

std::filesystem::path Host::TextsPathOf(const std::filesystem::path& picture) {
    std::filesystem::path texts = picture;
    texts.replace_extension(".texts.json");
    return texts;
}

}  // namespace Platform
