// The desktop window on a real X server (Xvfb, started for the test on a display of its own):
// the size it opens at, the size it remembers, and full screen.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Prefs.h"
#include "platform/Window.h"
#include "support/GameTest.h"

extern char** environ;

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
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        // A display server that fails to come up (a display number raced for by another test's
        // server, say) is tried again; its own words are printed if it never does.
        std::string number, said;
        for (int attempt = 0; attempt < 3 && number.empty(); ++attempt) number = StartXvfb(said);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start:\n" << said;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // The test run asks for the offscreen driver everywhere; this test wants the real one.
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) savedDriver_ = driver;
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // Starts Xvfb and returns the display number it wrote to the pipe (so no number is guessed),
    // or "" with what it printed in `said`.
    std::string StartXvfb(std::string& said) {
        int fds[2];
        if (pipe(fds) != 0) return "";
        const std::string fd = std::to_string(fds[1]);
        const std::string errors = (dataDir() / "xvfb.log").string();
        std::string program = "/usr/bin/Xvfb", displayfd = "-displayfd", screen = "-screen",
                    zero = "0", geometry = "1600x1000x24", nolisten = "-nolisten", tcp = "tcp";
        std::array<char*, 9> argv = {
            program.data(),  displayfd.data(), const_cast<char*>(fd.c_str()),
            screen.data(),   zero.data(),      geometry.data(),
            nolisten.data(), tcp.data(),       nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawned =
            posix_spawn(&xvfb_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            if (spawned == 0) waitpid(xvfb_, nullptr, 0);
            xvfb_ = 0;
            std::ifstream in(errors);
            said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return number;
    }
    void TearDown() override {
        SDL_Quit();
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        unsetenv("DISPLAY");
        if (savedDriver_.empty())
            unsetenv("SDL_VIDEODRIVER");
        else
            setenv("SDL_VIDEODRIVER", savedDriver_.c_str(), 1);
        GameTest::TearDown();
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
        return seen;
    }

    pid_t xvfb_ = 0;
    std::string savedDriver_;
};

TEST_F(WindowDisplayTest, OpensAtTheLargestPortraitSizeOrTheRememberedOne) {
    ASSERT_TRUE(Prefs::IsOpen());
    {
        Window window("Marlowen", 0, 0, false);
        ASSERT_TRUE(window.ok()) << Seen();
        EXPECT_EQ(SizeOf(window), (Size{750, 1000})) << Seen();
    }
    Prefs::SetInt(Window::WidthKey, 600);
    Prefs::SetInt(Window::HeightKey, 820);
    {
        Window window("Marlowen", 0, 0, false);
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

}  // namespace
}  // namespace Platform
