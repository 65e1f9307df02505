#pragma once
// The installed-style game binary in a real window: an X server of its own (Xvfb on a display it
// picks itself, its screen mapped to a file), the reference server on a fresh database, and the
// `marlowen` program started with its own XDG directories and data directory. Input goes in as
// real X events through xdotool; what the game shows is read from its log (the screens it logs
// and, with MARLOWEN_LOG_CONTROLS, the controls a tap could reach) and from the X screen.
//
// One object per test; nothing is shared with another test, so ctest may run them side by side.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

namespace Testing {

class DesktopSession {
  public:
    using Clock = std::chrono::steady_clock;

    // A reachable control: its path in the scene and its centre in canvas pixels.
    struct Control {
        std::string path;
        int x = 0;
        int y = 0;
    };

    // Why the session cannot run here (no Xvfb or no xdotool), or "" when it can.
    static std::string Missing();
    // The repository ($MARLOWEN_SOURCE_DIR, else the working directory).
    static std::filesystem::path SourceDir();

    struct Options {
        // The game to run; empty: the build's.
        std::filesystem::path game;
        // The session's own server on a fresh database, named with --server, and a data
        // directory named with --data-dir. False: neither, so the game starts its own server and
        // keeps its data in the fresh $XDG_DATA_HOME, as an installed game does.
        bool server = true;
    };

    // Why the session cannot run here (no Xvfb or no xdotool), or "" when it can.
    static std::string Missing(const Options& options);

    // Starts Xvfb and the server; throws std::runtime_error when either does not come up.
    DesktopSession() : DesktopSession(Options{}) {}
    explicit DesktopSession(Options options);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the game (again); its log of this run is read from the start. `serverOrigin`: where
    // the game finds its server (a proxy in front of it, say); empty: the session's server.
    void Launch(const std::string& serverOrigin = {});
    // SIGKILL, and waits for the process to be gone.
    void Kill();
    // Sends a signal (SIGTERM: as a desktop session that ends asks the game to quit).
    void Signal(int signal);
    // The directory the session's XDG variables point into.
    const std::filesystem::path& home() const { return home_; }
    // The exit status once the game has ended by itself within `seconds`; nothing otherwise.
    std::optional<int> WaitExit(double seconds);
    bool Running();
    int launches() const { return launches_; }

    // --- what the game said (this run) -----------------------------------------------------------
    // Reads what the game has written since the last call.
    void Poll();
    // Log texts of this run, without the level and the time stamp.
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Said(const std::string& text) const;
    // Waits until some line of this run starts with `prefix` (from line index `from` on); the
    // index of that line, or -1 when none came in time.
    int WaitLine(const std::string& prefix, double seconds, std::size_t from = 0);
    // The last "question: ID" of this run, or "".
    std::string CurrentQuestion() const;
    // What a tap could reach as last logged, and how long ago that was logged.
    const std::vector<Control>& Controls() const { return controls_; }
    double ControlsAge() const;
    // The index in Lines() of the last "controls:" line; -1 before the first.
    int ControlsLine() const { return controlsLine_; }
    // The index of the last "question: ID" line; -1 before the first.
    int QuestionLine() const;
    // The control whose path ends with `suffix` (a whole path segment or more), if reachable.
    std::optional<Control> Find(const std::string& suffix) const;
    // The first reachable control whose path holds `part` anywhere.
    std::optional<Control> FindContaining(const std::string& part) const;
    // Waits until the control is reachable and has stood still for a moment (no slide under way).
    std::optional<Control> WaitControl(const std::string& suffix, double seconds);
    // Waits until the reachable controls have not changed for `still` seconds and are not none;
    // false when that did not happen within `seconds`.
    bool WaitSettled(double seconds, double still = 0.25);
    // The last lines of the game's output, for a failure message.
    std::string Tail(std::size_t lines = 40) const;

    // --- input, as real X events -----------------------------------------------------------------
    // Clicks the control at its centre once it is reachable; false when it never was.
    bool Click(const std::string& suffix, double seconds = 20);
    void Key(const std::string& keysym);
    // Types text key by key (xdotool's type).
    void Type(const std::string& text);

    // --- what is on the screen -------------------------------------------------------------------
    // The X screen as PNG; false when the framebuffer cannot be read.
    bool Screenshot(const std::filesystem::path& png) const;
    // True once most of the screen is drawn (a window that has presented a frame).
    bool ScreenDrawn() const;

    // --- files -----------------------------------------------------------------------------------
    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path serverDatabase() const { return work_.path() / "server.db"; }
    const std::filesystem::path& workDir() const { return work_.path(); }
    ServerProcess& server() { return *server_; }
    bool HasServer() const { return server_ != nullptr; }

  private:
    void FindWindow();
    bool RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) const;
    std::vector<char> Framebuffer() const;

    Options options_;
    TempDir work_;
    std::filesystem::path dataDir_;
    std::filesystem::path home_;
    std::optional<XvfbDisplay> xvfb_;
    std::unique_ptr<ServerProcess> server_;
    pid_t game_ = -1;
    int launches_ = 0;
    std::string window_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::filesystem::path logPath_;
    std::size_t logOffset_ = 0;
    std::string partial_;
    std::vector<std::string> lines_;
    std::vector<Control> controls_;
    Clock::time_point controlsAt_{};
    int controlsLine_ = -1;
};

}  // namespace Testing
