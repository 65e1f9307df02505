/*
 * Runs the game as a child process on a private X screen and lets a test drive and watch it. The
 * constructor prepares directories, X server and, unless turned off, the game's server; Launch
 * then starts the game with its output going to a log file. Poll turns that file into lines_ and
 * controls_; the waits for lines and controls call it in a loop, while Said and Find see only what
 * was polled last. Click maps a control's canvas position into the window for xdotool. game_ holds
 * the child's pid until a method has reaped it, and Launch refuses to run before that.
 */
#include "e2e/desktop/DesktopSession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/render/Picture.h"

extern char** environ;

namespace Testing {

namespace fs = std::filesystem;

namespace {

// The X screen: 3:4, so the game's window (the largest 3:4 size the screen holds) fills it.
constexpr int ScreenWidth = 600;
constexpr int ScreenHeight = 800;
// Control positions in the log are in these canvas pixels. The canvas is 3:4 like the screen, so a
// window of 600x800 shows it at a scale of 0.390625 with no borders.
constexpr double CanvasWidth = 1536;
constexpr double CanvasHeight = 2048;

bool Executable(const char* path) {
    return access(path, X_OK) == 0;
}

// Looks in fixed directories, not in $PATH, and gives a full path because RunTool starts programs
// without a path search. "" when no directory has the tool.
std::string FindTool(const char* name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (Executable(path.c_str())) return path;
    }
    return "";
}

fs::path GameExecutable() {
    if (const char* dir = std::getenv("MARLOWEN_BINARY_DIR")) return fs::path(dir) / "marlowen";
    // The test programs live in <build>/tests, the game in <build>.
    std::error_code ec;
    // Two steps up from the running test: /b/tests/e2e gives /b/marlowen.
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "marlowen";
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The pointers lead into the strings of `args`, so `args` must outlive the result and stay
// unchanged while it is used. The null at the end is what exec and posix_spawn stop at.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Reads four bytes, highest first: 00 00 02 58 gives 600. The caller makes sure that at + 4 is
// within `bytes`. Without the cast to unsigned char a byte from 0x80 up would be sign-extended and
// overwrite the higher bits.
std::uint32_t Word(const std::vector<char>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The number of zero bits below the mask's lowest set bit: 0xff0000 gives 16. A mask of 0 gives 0;
// without that test the loop would not end.
int MaskShift(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Starts a program whose output goes to `output` (stdin from /dev/null) and which dies with the
// test (PR_SET_PDEATHSIG): a test ended by its timeout leaves no game behind. -1 when it could
// not be started.
pid_t SpawnTied(std::vector<std::string> args, std::vector<std::string> env,
                const std::string& output) {
    // Both arrays are built before the fork: allocating in the child could hang if another thread
    // held the heap's lock at that moment.
    std::vector<char*> argv = Argv(args);
    std::vector<char*> envp = Argv(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come. A changed
    // parent pid shows this, and the child gives up.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. _exit rather than exit, so that the child does not run the
    // test's exit handlers or flush its copied stdio buffers.
    _exit(127);
}

}  // namespace

fs::path DesktopSession::SourceDir() {
    if (const char* dir = std::getenv("MARLOWEN_SOURCE_DIR")) return dir;
    return fs::current_path();
}

std::string DesktopSession::Missing() {
    return Missing(Options{});
}

// Gives the first obstacle found, a game that is not built included, so a test can skip with a
// reason before it constructs a session.
std::string DesktopSession::Missing(const Options& options) {
    if (XvfbDisplay::Executable().empty()) return "Xvfb is not installed (Debian package xvfb)";
    if (FindTool("xdotool").empty()) return "xdotool is not installed (Debian package xdotool)";
    const fs::path game = options.game.empty() ? GameExecutable() : options.game;
    if (!fs::exists(game)) return game.string() + " is not built";
    return "";
}

DesktopSession::DesktopSession(Options options) : options_(std::move(options)) {
    if (options_.game.empty()) options_.game = GameExecutable();
    home_ = work_.path() / "home";
    // Without a server the game picks its own place under $XDG_DATA_HOME, which Launch sets to
    // home_/share; dataDir_ names that place but it is not created here.
    dataDir_ = options_.server ? work_.path() / "data" : home_ / "share" / "marlowen";
    for (const char* dir : {"config", "state", "share", "cache"})
        fs::create_directories(home_ / dir);
    if (options_.server) fs::create_directories(dataDir_);
    fs::create_directories(work_.path() / "fb");
    XvfbDisplay::Options screen;
    screen.geometry = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    // The directory has to exist before Xvfb starts, as the screen file goes into it.
    screen.framebufferDir = work_.path() / "fb";
    xvfb_.emplace(screen);
    if (options_.server)
        server_ =
            std::make_unique<ServerProcess>(serverDatabase(), SourceDir() / "content" / "build");
}

DesktopSession::~DesktopSession() {
    // The game goes first because it uses both the server and the display. All three are gone
    // before work_, declared ahead of them, is destroyed with the directory.
    if (game_ > 0) Kill();
    server_.reset();
    xvfb_.reset();
}

void DesktopSession::Launch(const std::string& serverOrigin) {
    // A game that ended by itself still counts as running here until WaitExit, Running or Kill has
    // reaped it.
    if (game_ > 0) throw std::logic_error("the game is running already");
    ++launches_;
    // Each launch has its own log, game-1.log, game-2.log and so on, so reading restarts at offset
    // 0 and the earlier logs stay in the work directory. Everything known from the previous run is
    // dropped, the window id too, since the new process opens a new window.
    logPath_ = work_.path() / ("game-" + std::to_string(launches_) + ".log");
    logOffset_ = 0;
    partial_.clear();
    lines_.clear();
    controls_.clear();
    controlsAt_ = {};
    controlsLine_ = -1;
    window_.clear();

    std::vector<std::string> env;
    const std::vector<std::string> ours = {
        "DISPLAY",         "SDL_VIDEODRIVER",       "SDL_AUDIODRIVER", "HOME",
        "XDG_CONFIG_HOME", "XDG_STATE_HOME",        "XDG_DATA_HOME",   "XDG_CACHE_HOME",
        "ASAN_OPTIONS",    "MARLOWEN_LOG_CONTROLS", "MARLOWEN_SERVER"};
    // The variables set below are first taken out of the inherited environment, so none occurs
    // twice. MARLOWEN_SERVER is taken out and not set again: a value from the caller's shell does
    // not reach the game.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (std::find(ours.begin(), ours.end(), key) == ours.end()) env.push_back(entry);
    }
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The X and D-Bus libraries the window loads keep allocations for the life of the process
    // (and unload before the leak check names them); our own leaks are the unit tests' to find.
    asan += std::string(asan.empty() ? "" : ":") + "detect_leaks=0";
    env.insert(env.end(),
               {"DISPLAY=" + xvfb_->name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "XDG_STATE_HOME=" + (home_ / "state").string(),
                "XDG_DATA_HOME=" + (home_ / "share").string(),
                "XDG_CACHE_HOME=" + (home_ / "cache").string(), "ASAN_OPTIONS=" + asan,
                "MARLOWEN_LOG_CONTROLS=1"});
    std::vector<std::string> args = {options_.game.string()};
    // Without the session's own server neither option is passed, and `serverOrigin` has no effect.
    if (server_) {
        args.insert(args.end(), {"--data-dir", dataDir_.string(), "--server",
                                 serverOrigin.empty() ? server_->Origin() : serverOrigin});
    }
    game_ = SpawnTied(args, env, logPath_.string());
    // Only a failed fork shows up here. When the game cannot be executed the child ends with 127,
    // which WaitExit reports. errno is copied at once, as building the message could change it.
    const int spawned = game_ > 0 ? 0 : errno;
    if (spawned != 0) {
        game_ = -1;
        throw std::runtime_error("could not start " + args[0] + ": " + std::strerror(spawned));
    }
}

// Does not wait or reap: game_ stays set, and WaitExit collects the end that the signal leads to.
void DesktopSession::Signal(int signal) {
    if (game_ > 0) kill(game_, signal);
}

void DesktopSession::Kill() {
    if (game_ <= 0) return;
    kill(game_, SIGKILL);
    // Reaping frees the pid, so game_ is cleared right after it: a later kill could otherwise hit
    // an unrelated process that got the same number.
    waitpid(game_, nullptr, 0);
    game_ = -1;
    // With the process gone its log is complete, so this reads its last lines.
    Poll();
}

// Checks the child before the clock, so even 0 seconds looks once. Nothing is returned on a
// timeout, and also when no game is running or its end was already noted elsewhere.
std::optional<int> DesktopSession::WaitExit(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (game_ > 0) {
        int status = 0;
        if (waitpid(game_, &status, WNOHANG) == game_) {
            game_ = -1;
            Poll();
            // Death by a signal is told apart as in a shell, by 128 plus its number: SIGKILL (9)
            // gives 137, SIGTERM (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > end) return std::nullopt;
        Sleep(0.02);
    }
    return std::nullopt;
}

// Noticing the end reaps the child and drops its status, so a test that needs the exit status
// calls WaitExit before this, WaitControl or WaitSettled. The log is not read here; Poll still
// can.
bool DesktopSession::Running() {
    if (game_ <= 0) return false;
    int status = 0;
    if (waitpid(game_, &status, WNOHANG) == game_) {
        game_ = -1;
        return false;
    }
    return true;
}

// --- the log
// ---------------------------------------------------------------------------------------

void DesktopSession::Poll() {
    std::ifstream in(logPath_, std::ios::binary);
    if (!in) return;
    // Only bytes past logOffset_ are read. A line whose newline has not been written yet waits in
    // partial_ and is completed by a later call.
    in.seekg(static_cast<std::streamoff>(logOffset_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    logOffset_ += chunk.size();
    partial_ += chunk;
    std::size_t start = 0;
    for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = partial_.substr(start, nl - start);
        // "I 2026-01-01 12:00:00.000 text": the level, the day and the time go.
        if (line.size() > 26 && (line[0] == 'I' || line[0] == 'E') && line[1] == ' ' &&
            line[12] == ' ' && line[25] == ' ')
            line = line.substr(26);
        // Fields are parted by tabs, each "path @x,y": "menu/ok @100,200" gives the path menu/ok,
        // 100 and 200, the first stoi stopping at the comma. Searching from the right lets a path
        // hold " @" or a comma itself. A field without both marks in that order is skipped.
        if (line.rfind("controls:", 0) == 0) {
            std::vector<Control> fresh;
            std::istringstream fields(line.substr(9));
            std::string field;
            while (std::getline(fields, field, '\t')) {
                const auto at = field.rfind(" @");
                const auto comma = field.rfind(',');
                if (at == std::string::npos || comma == std::string::npos || comma < at) continue;
                fresh.push_back({field.substr(0, at), std::stoi(field.substr(at + 2)),
                                 std::stoi(field.substr(comma + 1))});
            }
            // A control a unit or two off where it was is where it was: a layout that rounds
            // back and forth is no slide under way.
            const bool same = fresh.size() == controls_.size() &&
                              std::equal(fresh.begin(), fresh.end(), controls_.begin(),
                                         [](const Control& a, const Control& b) {
                                             return a.path == b.path && std::abs(a.x - b.x) <= 2 &&
                                                    std::abs(a.y - b.y) <= 2;
                                         });
            controls_ = std::move(fresh);
            // A repeated layout updates the positions but not the time or the index, so both tell
            // of the last real change. The test for -1 is for a first line that lists no controls:
            // it equals the empty controls_ and would otherwise leave no time. The time is that of
            // the reading, not of the game's writing.
            if (!same || controlsLine_ < 0) {
                controlsAt_ = Clock::now();
                controlsLine_ = static_cast<int>(lines_.size());
            }
        }
        // Pushed last, so that lines_.size() above was already this line's index.
        lines_.push_back(std::move(line));
    }
    partial_.erase(0, start);
}

bool DesktopSession::Said(const std::string& text) const {
    return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
}

// Lines already there count too, so a caller that wants a new one passes the line count from
// before its action as `from`. The end of the game does not cut the wait short.
int DesktopSession::WaitLine(const std::string& prefix, double seconds, std::size_t from) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Poll();
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        if (Clock::now() > end) return -1;
        Sleep(0.02);
    }
}

std::string DesktopSession::CurrentQuestion() const {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->rfind("question: ", 0) == 0) return it->substr(10);
    return "";
}

int DesktopSession::QuestionLine() const {
    for (std::size_t i = lines_.size(); i-- > 0;)
        if (lines_[i].rfind("question: ", 0) == 0) return static_cast<int>(i);
    return -1;
}

// 0 before the first "controls:" line, so that nothing looks settled yet.
double DesktopSession::ControlsAge() const {
    if (controlsAt_ == Clock::time_point{}) return 0;
    return std::chrono::duration<double>(Clock::now() - controlsAt_).count();
}

// "ok" finds menu/ok but not menu/book: the character before the match must be a slash, unless the
// suffix is the whole path. The first match in logged order wins.
std::optional<DesktopSession::Control> DesktopSession::Find(const std::string& suffix) const {
    for (const Control& c : controls_) {
        const std::string& p = c.path;
        if (p.size() >= suffix.size() &&
            p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            (p.size() == suffix.size() || p[p.size() - suffix.size() - 1] == '/'))
            return c;
    }
    return std::nullopt;
}

std::optional<DesktopSession::Control> DesktopSession::FindContaining(
    const std::string& part) const {
    for (const Control& c : controls_)
        if (c.path.find(part) != std::string::npos) return c;
    return std::nullopt;
}

std::optional<DesktopSession::Control> DesktopSession::WaitControl(const std::string& suffix,
                                                                   double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Poll();
        // Still for a moment: a control seen mid-slide would be clicked where it no longer is.
        if (auto c = Find(suffix); c && ControlsAge() > 0.15) return c;
        // Gives up early when the game has ended, since no control can appear any more.
        if (Clock::now() > end || !Running()) return std::nullopt;
        Sleep(0.02);
    }
}

bool DesktopSession::WaitSettled(double seconds, double still) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Poll();
        if (!controls_.empty() && ControlsAge() > still) return true;
        if (Clock::now() > end || !Running()) return false;
        Sleep(0.02);
    }
}

// Each line is cut to 400 characters, which keeps a long "controls:" line from flooding the
// message. With fewer than `count` lines all are given.
std::string DesktopSession::Tail(std::size_t count) const {
    std::string tail;
    const std::size_t from = lines_.size() > count ? lines_.size() - count : 0;
    for (std::size_t i = from; i < lines_.size(); ++i)
        tail += "  | " + lines_[i].substr(0, 400) + "\n";
    return tail;
}

// --- input
// -------------------------------------------------------------------------------------------

bool DesktopSession::RunTool(const std::vector<std::string>& argvIn, std::string* out) const {
    std::vector<std::string> args = argvIn;
    std::vector<char*> argv = Argv(args);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + xvfb_->name());
    std::vector<char*> envp = Argv(env);
    const std::string output = (work_.path() / "tool.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Added after the open, so stderr follows stdout into the file and `out` holds the tool's
    // error text as well.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) {
        std::ifstream in(output);
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Finds the window once per launch and keeps its id and size; a later resize is not noticed. The
// search makes up to 250 tries with 0.02 s between failed ones, so about 5 s plus the time xdotool
// itself takes.
void DesktopSession::FindWindow() {
    if (!window_.empty()) return;
    std::string out;
    const std::string xdotool = FindTool("xdotool");
    for (int i = 0; i < 250 && window_.empty(); ++i) {
        if (RunTool({xdotool, "search", "--name", "^Marlowen$"}, &out)) {
            // The search may list several windows, one id per line; the first is taken.
            window_ = out.substr(0, out.find('\n'));
        } else {
            Sleep(0.02);
        }
    }
    if (window_.empty()) throw std::runtime_error("the game's window never showed");
    if (!RunTool({xdotool, "getwindowgeometry", "--shell", window_}, &out))
        throw std::runtime_error("no geometry of the game's window: " + out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) windowWidth_ = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) windowHeight_ = std::stoi(line.substr(7));
    }
    // No window manager: the keyboard goes where the X focus is, so it is put on the window.
    RunTool({xdotool, "windowfocus", "--sync", window_});
}

// True means that xdotool sent the click, not that the game reacted to it.
bool DesktopSession::Click(const std::string& suffix, double seconds) {
    const std::optional<Control> c = WaitControl(suffix, seconds);
    if (!c) return false;
    FindWindow();
    // The canvas letterboxed into the window, as the game fits it.
    const double scale = std::min(windowWidth_ / CanvasWidth, windowHeight_ / CanvasHeight);
    // The space left over is split evenly on both sides. In a window of 800x800 the scale is
    // 0.390625 and offX is (800 - 600) / 2 = 100, so a control at canvas x 768 is clicked at 400.
    const double offX = (windowWidth_ - CanvasWidth * scale) / 2;
    const double offY = (windowHeight_ - CanvasHeight * scale) / 2;
    const long x = std::lround(offX + c->x * scale), y = std::lround(offY + c->y * scale);
    return RunTool({FindTool("xdotool"), "mousemove", "--window", window_, std::to_string(x),
                    std::to_string(y), "click", "1"});
}

void DesktopSession::Key(const std::string& keysym) {
    FindWindow();
    // --clearmodifiers lifts modifier keys that are held down, so they do not change the key sent.
    RunTool({FindTool("xdotool"), "key", "--clearmodifiers", keysym});
}

void DesktopSession::Type(const std::string& text) {
    FindWindow();
    // 40 ms between keys, so a long text takes a while: 50 characters need about 2 s.
    RunTool({FindTool("xdotool"), "type", "--delay", "40", text});
}

// --- the screen
// --------------------------------------------------------------------------------------

std::vector<char> DesktopSession::Framebuffer() const {
    std::ifstream in(xvfb_->framebuffer(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DesktopSession::Screenshot(const fs::path& png) const {
    // XWD: a header of big-endian words, a colour map of 12-byte entries, then the pixels.
    const std::vector<char> xwd = Framebuffer();
    if (xwd.size() < 100) return false;
    const std::uint32_t header = Word(xwd, 0), width = Word(xwd, 16), height = Word(xwd, 20);
    const std::uint32_t byteOrder = Word(xwd, 28), bpp = Word(xwd, 44), stride = Word(xwd, 48);
    const std::uint32_t red = Word(xwd, 56), green = Word(xwd, 60), blue = Word(xwd, 64);
    const std::uint32_t colours = Word(xwd, 76);
    // The header's own size comes from its first word. With a header of 160 bytes and 256 colours
    // the pixels start at 160 + 3072 = 3232.
    const std::size_t pixels = header + std::size_t{colours} * 12;
    // Only 32-bit pixels are handled, and the rows must fit in the file, as the loops below do not
    // check again. Rows are stepped by `stride`, which may be more than width * 4.
    if (bpp != 32 || pixels + std::size_t{stride} * height > xwd.size()) return false;
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(xwd.data() + pixels + y * stride + x * 4);
            // The top byte is widened to unsigned before the shift by 24, as a value from 0x80 up
            // would not fit a signed int.
            const std::uint32_t v =
                byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24)
                               : (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            std::uint8_t* o = &rgba[(std::size_t{y} * width + x) * 4];
            // The masks say where each channel lies: 0x336699 with a red mask of 0xff0000 gives
            // 0x33. The channels are taken to be 8 bits wide, as on the 24-bit screen the
            // constructor asks for.
            o[0] = static_cast<std::uint8_t>((v & red) >> MaskShift(red));
            o[1] = static_cast<std::uint8_t>((v & green) >> MaskShift(green));
            o[2] = static_cast<std::uint8_t>((v & blue) >> MaskShift(blue));
            // The screen carries no transparency, so the picture is made opaque.
            o[3] = 255;
        }
    }
    const auto picture =
        Platform::Picture::FromRgba(static_cast<int>(width), static_cast<int>(height), rgba);
    return picture && picture->SavePng(png);
}

bool DesktopSession::ScreenDrawn() const {
    const std::vector<char> xwd = Framebuffer();
    if (xwd.size() < 100) return false;
    const std::size_t pixels = Word(xwd, 0) + std::size_t{Word(xwd, 76)} * 12;
    std::size_t drawn = 0, seen = 0;
    // Samples every 97th pixel. 97 does not divide the row of 600, so the samples move across the
    // columns instead of hitting the same few in each row.
    for (std::size_t at = pixels; at + 4 <= xwd.size(); at += 4 * 97, ++seen) {
        if (xwd[at] || xwd[at + 1] || xwd[at + 2]) ++drawn;
    }
    // More than nine tenths must be other than black, in whole numbers: of 4949 samples at least
    // 4455. A screen that is mostly black by design would not count as drawn.
    return seen > 0 && drawn * 10 > seen * 9;
}

}  // namespace Testing
