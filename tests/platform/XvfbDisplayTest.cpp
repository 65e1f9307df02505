// The X server the window tests start for themselves: the display it reports is the one it
// serves, at the size asked; it outlives a client that leaves; a server that cannot start says
// why; and it is gone when the object goes, even one that does not act on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class XvfbDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (XvfbDisplay::Executable().empty()) GTEST_SKIP() << "no Xvfb";
    }
    static XvfbDisplay::Options Geometry(const std::string& geometry) {
        XvfbDisplay::Options options;
        options.geometry = geometry;
        return options;
    }
    // The client connections the server holds: its open sockets beyond the listening ones.
    static int Sockets(pid_t pid) {
        int sockets = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(entry.path(), ec).string().rfind("socket:", 0) == 0) ++sockets;
        return sockets;
    }
    static bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

    TempDir temp_;
};

TEST_F(XvfbDisplayTest, TwoServersSideBySideEachServeTheDisplayTheyReportAtTheirSize) {
    XvfbDisplay wide(Geometry("1600x1000x24")), small(Geometry("640x480x24"));
    EXPECT_NE(wide.number(), small.number());
    EXPECT_EQ(wide.name(), ":" + std::to_string(wide.number()));
    struct Case {
        const XvfbDisplay& server;
        int width, height;
    } cases[] = {{wide, 1600, 1000}, {small, 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.name());
        Display* display = XOpenDisplay(c.server.name().c_str());
        ASSERT_NE(display, nullptr) << c.server.Output();
        EXPECT_EQ(DisplayWidth(display, 0), c.width);
        EXPECT_EQ(DisplayHeight(display, 0), c.height);
        XCloseDisplay(display);
    }
}

// A server that resets when its last client leaves drops whatever connects meanwhile: a test
// that closed its display and opened it again found none, now and then. A reset also clears the
// root window, so what a client left there shows whether one happened.
TEST_F(XvfbDisplayTest, OutlivesItsLastClientWithoutAReset) {
    XvfbDisplay server(Geometry("640x480x24"));
    const int listening = Sockets(server.pid());
    Display* first = XOpenDisplay(server.name().c_str());
    ASSERT_NE(first, nullptr) << server.Output();
    const Atom mark = XInternAtom(first, "MARLOWEN_TEST_MARK", False);
    const unsigned char text[] = "left here";
    XChangeProperty(first, DefaultRootWindow(first), mark, XA_STRING, 8, PropModeReplace, text,
                    sizeof text - 1);
    XSync(first, False);
    EXPECT_EQ(Sockets(server.pid()), listening + 1);
    XCloseDisplay(first);
    // Until the server has closed its end of the connection, it has not decided on a reset.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Sockets(server.pid()) > listening && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Sockets(server.pid()), listening);

    Display* second = XOpenDisplay(server.name().c_str());
    ASSERT_NE(second, nullptr) << server.Output();
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    ASSERT_EQ(XGetWindowProperty(second, DefaultRootWindow(second),
                                 XInternAtom(second, "MARLOWEN_TEST_MARK", False), 0, 64, False,
                                 XA_STRING, &type, &format, &items, &after, &value),
              Success);
    EXPECT_EQ(type, XA_STRING) << "the root window was cleared: the server reset";
    EXPECT_EQ(std::string(value ? reinterpret_cast<const char*>(value) : "", items), "left here");
    if (value) XFree(value);
    XCloseDisplay(second);
}

TEST_F(XvfbDisplayTest, MapsItsScreenToAFileWhenGivenADirectory) {
    XvfbDisplay::Options options = Geometry("320x240x24");
    options.framebufferDir = temp_.path();
    const XvfbDisplay server(options);
    ASSERT_EQ(server.framebuffer(), temp_.path() / "Xvfb_screen0");
    std::ifstream in(server.framebuffer(), std::ios::binary);
    const std::string xwd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(xwd.size(), 24u);
    // An XWD header: big-endian words, the width and height the sixth and seventh.
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(xwd[at + i]);
        return v;
    };
    EXPECT_EQ(word(16), 320u);
    EXPECT_EQ(word(20), 240u);
}

TEST_F(XvfbDisplayTest, AServerThatNeverComesUpIsTriedAgainAndItsWordsKept) {
    XvfbDisplay::Options options = Geometry("320x240x24");
    options.framebufferDir = temp_.path() / "missing";
    options.attempts = 2;
    try {
        XvfbDisplay server(options);
        FAIL() << "started on " << server.name();
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("Xvfb did not start:\nattempt 1: ", 0), 0u) << what;
        EXPECT_NE(what.find("\nattempt 2: "), std::string::npos) << what;
        EXPECT_EQ(what.find("attempt 3"), std::string::npos) << what;
        EXPECT_NE(what.find((temp_.path() / "missing" / "Xvfb_screen0").string()),
                  std::string::npos)
            << what;
    }
}

TEST_F(XvfbDisplayTest, IsGoneWithTheObjectAndAMovedOneStaysUp) {
    pid_t pid = -1;
    {
        XvfbDisplay first(Geometry("320x240x24"));
        pid = first.pid();
        XvfbDisplay moved(std::move(first));
        // What a move leaves behind: an object that owns no server.
        EXPECT_FALSE(first.running());
        EXPECT_TRUE(first.name().empty());
        EXPECT_EQ(moved.pid(), pid);
        {
            XvfbDisplay gone(std::move(moved));
            moved = std::move(gone);
        }
        ASSERT_FALSE(Reaped(pid)) << "a moved-from object ended the server";
        Display* display = XOpenDisplay(moved.name().c_str());
        ASSERT_NE(display, nullptr);
        XCloseDisplay(display);
    }
    EXPECT_TRUE(Reaped(pid));
}

TEST_F(XvfbDisplayTest, AServerDeafToSigtermIsKilledWithinAFewSeconds) {
    XvfbDisplay server(Geometry("320x240x24"));
    const pid_t pid = server.pid();
    // A stopped process leaves SIGTERM pending; only SIGKILL ends it.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    const auto start = Clock::now();
    server.Stop();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(Reaped(pid));
    EXPECT_FALSE(server.running());
    EXPECT_GE(took, 4.5);
    EXPECT_LT(took, 30);
}

}  // namespace
}  // namespace Testing
