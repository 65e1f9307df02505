// The desktop window on a real X server (Xvfb, started for the test on a display of its own):
// the size it opens at, the size it remembers, and full screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/audio/NullSoundPlayer.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Scene.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"
#include "support/XvfbDisplay.h"

// libdbus, which SDL's X11 driver opens, keeps a buffer for the life of the process; it is no
// leak of ours, and only this binary's leak check is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace Platform {
namespace {

class WindowDisplayTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        if (Testing::XvfbDisplay::Executable().empty()) GTEST_SKIP() << "no Xvfb";
        if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) savedDriver_ = driver;
        Testing::XvfbDisplay::Options options;
        options.geometry = "1600x1000x24";
        try {
            xvfb_.emplace(options);
        } catch (const std::runtime_error& e) {
            FAIL() << e.what();
        }
        setenv("DISPLAY", xvfb_->name().c_str(), 1);
        // The test run asks for the offscreen driver everywhere; this test wants the real one.
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override {
        SDL_Quit();
        xvfb_.reset();
        Restore("DISPLAY", savedDisplay_);
        Restore("SDL_VIDEODRIVER", savedDriver_);
        GameTest::TearDown();
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    static Size SizeOf(const Window& w) { return {w.width(), w.height()}; }
    // What the window saw of the display, printed with a failed size so a run elsewhere tells why.
    std::string Seen() const {
        std::string seen = std::string("driver ") +
                           (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
        SDL_Rect usable{0, 0, 0, 0}, bounds{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && SDL_GetDisplayBounds(0, &bounds) == 0)
            seen += ", usable " + std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                    ", display " + std::to_string(bounds.w) + "x" + std::to_string(bounds.h);
        for (const std::string& line : log_->Texts()) seen += "\n  log: " + line;
        if (xvfb_) seen += "\n  Xvfb " + xvfb_->name() + " said: " + xvfb_->Output();
        return seen;
    }

    std::optional<Testing::XvfbDisplay> xvfb_;
    std::optional<std::string> savedDisplay_, savedDriver_;
};

TEST_F(WindowDisplayTest, OpensAtTheLargestPortraitSizeOrTheRememberedOne) {
    ASSERT_TRUE(Prefs::IsOpen());
    {
        Window window("Marlowen", 0, 0, false);
        ASSERT_TRUE(window.ok()) << Seen();
        // 1000 high less room for a title bar: 960.
        EXPECT_EQ(SizeOf(window), (Size{720, 960})) << Seen();
    }
    Prefs::SetInt(Window::WidthKey, 600);
    Prefs::SetInt(Window::HeightKey, 820);
    {
        Window window("Marlowen", 0, 0, false);
        ASSERT_TRUE(window.ok()) << Seen();
        EXPECT_EQ(SizeOf(window), (Size{600, 820})) << Seen();
    }
}

TEST_F(WindowDisplayTest, AResizedWindowIsRememberedButAFullScreenOneIsNot) {
    Window window("Marlowen", 0, 0, false);
    ASSERT_TRUE(window.ok());
    window.Resize(480, 640);
    SDL_PumpEvents();
    window.RememberSize();
    EXPECT_EQ(Prefs::GetInt(Window::WidthKey), 480);
    EXPECT_EQ(Prefs::GetInt(Window::HeightKey), 640);

    window.ToggleFullScreen();
    SDL_PumpEvents();
    EXPECT_TRUE(window.fullScreen());
    window.RememberSize();
    EXPECT_EQ(Prefs::GetInt(Window::WidthKey), 480) << "full screen is no size to come back to";
    window.ToggleFullScreen();
    SDL_PumpEvents();
    EXPECT_FALSE(window.fullScreen());
}

// SDL_RENDER_DRIVER=software draws into the window's own memory, as the game's own pick of that
// renderer does: not into a GL texture that SDL would otherwise put behind the window's surface
// (a GL context made for nothing but copying the frame, which slows the start and grows memory).
TEST_F(WindowDisplayTest, ASoftwareRendererChosenByThePlayerDrawsIntoTheWindowsMemory) {
    const char* saved = std::getenv("SDL_RENDER_DRIVER");
    const std::optional<std::string> savedDriver =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const char* driver : {"software", "Software"}) {
        setenv("SDL_RENDER_DRIVER", driver, 1);
        {
            Window window("Marlowen", 0, 0, false);
            ASSERT_TRUE(window.ok()) << Seen();
            Renderer renderer(window, false);
            ASSERT_TRUE(renderer.ok()) << Seen();
            SDL_RendererInfo info;
            ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window.sdl()), &info), 0);
            EXPECT_STREQ(info.name, "software") << driver;
            EXPECT_EQ(SDL_GetWindowFlags(window.sdl()) & SDL_WINDOW_OPENGL, 0u)
                << driver << ": the window was made a GL window behind the software renderer";
        }
        SDL_Quit();  // a fresh video driver each time: SDL decides on the window surface once
    }
    Restore("SDL_RENDER_DRIVER", savedDriver);
}

// With no display the game only says so and ends: the sound device is not opened first, whose
// driver would print its own complaints above that message.
TEST_F(WindowDisplayTest, NoDisplayOpensNoSoundDevice) {
    unsetenv("DISPLAY");
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> savedAudio =
        audio ? std::optional<std::string>(audio) : std::nullopt;
    // A device that always opens, so only the missing window can keep it shut.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        Loop loop(ClockKind::Virtual, 60);
        Scene scene(loop);
        HostOptions options;
        options.video = VideoMode::Window;
        options.audio = true;
        Host host(loop, scene, options);
        EXPECT_EQ(host.renderer(), nullptr);
        EXPECT_NE(dynamic_cast<NullSoundPlayer*>(&host.sound()), nullptr)
            << "the sound device was opened for a game that cannot show itself";
    }
    Restore("SDL_AUDIODRIVER", savedAudio);
}

// With no window manager to answer SDL's full-screen request, the window itself still covers the
// display from its corner (as the X server has it, not only as SDL believes), and goes back.
TEST_F(WindowDisplayTest, FullScreenWithoutAWindowManagerCoversTheDisplay) {
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
    };
    // Where the X server has the window: "x,y wxh", from xdotool.
    const auto placed = [this] {
        const std::string command = "DISPLAY=" + xvfb_->name() +
                                    " xdotool search --name '^Marlowen$' getwindowgeometry 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        int x = -1, y = -1, w = -1, h = -1;
        const auto at = out.find("Position: ");
        const auto size = out.find("Geometry: ");
        if (at != std::string::npos) std::sscanf(out.c_str() + at, "Position: %d,%d", &x, &y);
        if (size != std::string::npos) std::sscanf(out.c_str() + size, "Geometry: %dx%d", &w, &h);
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
               std::to_string(h);
    };
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    Window window("Marlowen", 0, 0, false);
    ASSERT_TRUE(window.ok()) << Seen();
    settle();
    const std::string windowed = placed();
    window.ToggleFullScreen();
    settle();
    EXPECT_TRUE(window.fullScreen());
    EXPECT_EQ(placed(), "0,0 1600x1000") << Seen();
    window.ToggleFullScreen();
    settle();
    EXPECT_FALSE(window.fullScreen());
    EXPECT_EQ(placed(), windowed) << "back where it stood";
}

}  // namespace
}  // namespace Platform
