#include "support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace Testing {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// True once the child is reaped, within `seconds`.
bool Reap(pid_t pid, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno == ECHILD)) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A server that ignores SIGTERM (stopped, or stuck in a driver) must not hang the test.
void End(pid_t pid) {
    kill(pid, SIGTERM);
    if (Reap(pid, 5)) return;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The display number Xvfb writes once it accepts connections, or "" when it ended, wrote something
// else, or took longer than `seconds`.
std::string ReadNumber(int fd, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return "";
        pollfd readable{fd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return "";
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        if (c == '\n') break;
        if (!std::isdigit(static_cast<unsigned char>(c)) || line.size() > 8) return "";
        line += c;
    }
    return line;
}

}  // namespace

fs::path XvfbDisplay::Executable() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path path = fs::path(dir) / "Xvfb";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

XvfbDisplay::XvfbDisplay(const Options& options) : framebufferDir_(options.framebufferDir) {
    std::string said;
    const int attempts = std::max(options.attempts, 1);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Another test's server may have taken the number this one was binding; a moment later
        // the next free one is found.
        if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        std::string why;
        if (Start(options, why)) return;
        said += "attempt " + std::to_string(attempt) + ": " + why;
        if (why.empty() || why.back() != '\n') said += '\n';
    }
    throw std::runtime_error("Xvfb did not start:\n" + said);
}

bool XvfbDisplay::Start(const Options& options, std::string& why) {
    const fs::path program = Executable();
    if (program.empty()) {
        why = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    const int output = memfd_create("xvfb-output", MFD_CLOEXEC);
    if (output < 0) {
        why = std::string("no memory file for its output: ") + std::strerror(errno);
        return false;
    }
    // Both ends close on exec, so a program another thread starts meanwhile holds neither (the
    // pipe would never see its end); the child opens its own end for Xvfb alone.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        close(output);
        return false;
    }
    std::vector<std::string> args = {program.string(), "-displayfd", std::to_string(fds[1]),
                                     "-screen",        "0",          options.geometry};
    if (!options.framebufferDir.empty())
        args.insert(args.end(), {"-fbdir", options.framebufferDir.string()});
    // No reset when the last client goes: a server resetting drops the connection a client opens
    // meanwhile, so a test that closes its display and opens it again (or starts a tool after the
    // game ended) would now and then find no display at all.
    args.insert(args.end(), {"-noreset", "-nolisten", "tcp"});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    const int forkError = errno;
    if (pid == 0) {
        // The child: only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        // A process group of its own: what is sent to the test's group is not the server's (the
        // hang-up and continue the kernel sends a group that is left orphaned, when one of its
        // processes ends, would wake a server a test stopped). It ends with the test all the same,
        // by the signal above.
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
            dup2(output, STDERR_FILENO) < 0 || fcntl(fds[1], F_SETFD, 0) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        why = std::string("fork failed: ") + std::strerror(forkError);
        close(fds[0]);
        close(output);
        return false;
    }
    const std::string number = ReadNumber(fds[0], options.startSeconds);
    close(fds[0]);
    if (number.empty()) {
        End(pid);
        why = ReadAll(output);
        if (why.empty()) why = "(it printed nothing)";
        close(output);
        return false;
    }
    pid_ = pid;
    number_ = std::stoi(number);
    name_ = ":" + number;
    output_ = output;
    return true;
}

XvfbDisplay::~XvfbDisplay() {
    Stop();
    if (output_ >= 0) close(output_);
}

XvfbDisplay::XvfbDisplay(XvfbDisplay&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      number_(std::exchange(other.number_, -1)),
      name_(std::move(other.name_)),
      output_(std::exchange(other.output_, -1)),
      framebufferDir_(std::move(other.framebufferDir_)) {
    other.name_.clear();
}

XvfbDisplay& XvfbDisplay::operator=(XvfbDisplay&& other) noexcept {
    if (this == &other) return *this;
    Stop();
    if (output_ >= 0) close(output_);
    pid_ = std::exchange(other.pid_, -1);
    number_ = std::exchange(other.number_, -1);
    name_ = std::move(other.name_);
    other.name_.clear();
    output_ = std::exchange(other.output_, -1);
    framebufferDir_ = std::move(other.framebufferDir_);
    return *this;
}

fs::path XvfbDisplay::framebuffer() const {
    if (framebufferDir_.empty()) return {};
    return framebufferDir_ / "Xvfb_screen0";
}

std::string XvfbDisplay::Output() const {
    return output_ >= 0 ? ReadAll(output_) : "";
}

void XvfbDisplay::Stop() {
    if (pid_ <= 0) return;
    End(pid_);
    pid_ = -1;
}

}  // namespace Testing
