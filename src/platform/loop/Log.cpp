/*
 * Writes timestamped lines to stderr and to an append-mode file, then hands the bare line, without
 * prefix or newline, to the registered sinks. Write locks one process-wide state and calls Emit,
 * which rotates the file first if the line would not fit. Sinks run with that lock still held, so
 * a sink may log but must not add or remove sinks, open or close the file, or change the echo.
 */
#include "platform/loop/Log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace Platform {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;  // ordered by handle, so sinks run in the order they were added
    int nextHandle = 1;
    int fileFd = -1;
    std::string path;
    // Length at opening plus the lines written since; what another process appends meanwhile is
    // not counted.
    std::uint64_t size = 0;
    std::uint64_t maxBytes = Log::DefaultMaxBytes;
    int keep = Log::DefaultKeep;
    bool echo = true;
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

// Set while this thread runs the sinks: a line a sink logs itself must neither wait for the lock
// this thread already holds nor reach the sinks again.
thread_local bool inSinks = false;

// "I 2025-03-01 14:05:09.042 " — local wall-clock time, so the file reads next to other logs.
std::string Prefix(LogLevel level) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%c %04d-%02d-%02d %02d:%02d:%02d.%03d ",
                  level == LogLevel::Error ? 'E' : 'I', local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

// One write() per line: with O_APPEND that keeps lines whole even when another process (a forked
// child, a second instance) appends to the same file.
void WriteFully(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before any byte was written, so the same remainder is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to report a failing log
        done += static_cast<size_t>(n);
    }
}

int OpenAppend(const std::string& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat info {};
    // A failed open or fstat counts as size 0, which RotateIfFull treats as nothing to rotate.
    size = fd >= 0 && ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return fd;
}

// marlowen.log.(keep-1) -> .keep, ..., marlowen.log -> .1; the oldest is overwritten by rename.
void Rotate(const std::string& path, int keep) {
    if (keep <= 0) {
        ::unlink(path.c_str());
        return;
    }
    // Counting down frees each name before the next file takes it: with keep 3, .2 moves to .3,
    // then .1 to .2. Counting up would overwrite .2 with .1 first. A number that does not exist
    // yet only makes its rename fail, which is ignored.
    for (int i = keep - 1; i >= 1; --i) {
        const std::string from = path + "." + std::to_string(i);
        const std::string to = path + "." + std::to_string(i + 1);
        ::rename(from.c_str(), to.c_str());
    }
    ::rename(path.c_str(), (path + ".1").c_str());
}

// Called with the lock held.
void RotateIfFull(LogState& state, std::uint64_t adding) {
    // With a limit of 100 and 90 bytes written, a 10-byte line still fits and an 11-byte one
    // rotates. An empty file is never rotated, so a line longer than the limit goes whole into a
    // fresh file.
    if (state.fileFd < 0 || state.size == 0 || state.size + adding <= state.maxBytes) return;
    ::close(state.fileFd);
    Rotate(state.path, state.keep);
    state.fileFd = OpenAppend(state.path, state.size);
}

void Emit(LogState& state, LogLevel level, std::string_view line) {
    std::string full = Prefix(level);
    full.append(line);
    full.push_back('\n');
    if (state.echo) WriteFully(STDERR_FILENO, full);
    if (state.fileFd >= 0) {
        RotateIfFull(state, full.size());
        WriteFully(state.fileFd, full);
        state.size += full.size();
    }
}

}  // namespace

void Log::Info(std::string_view line) {
    Write(LogLevel::Info, line);
}

void Log::Error(std::string_view line) {
    Write(LogLevel::Error, line);
}

void Log::Write(LogLevel level, std::string_view line) {
    LogState& state = State();
    if (inSinks) {
        Emit(state, level, line);
        return;
    }
    std::lock_guard lock(state.mutex);
    Emit(state, level, line);
    inSinks = true;
    // Clears the flag even when a sink throws; left set, it would make this thread skip the lock
    // and the sinks from then on.
    struct Reset {
        ~Reset() { inSinks = false; }
    } reset;
    for (auto& [handle, sink] : state.sinks) sink(level, line);
}

std::filesystem::path Log::DefaultDir() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "marlowen";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "marlowen";
    // With HOME unset or empty, the user database supplies the home directory; failing that, the
    // result is relative to the working directory.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return std::filesystem::path(user->pw_dir) / ".local" / "state" / "marlowen";
    return ".marlowen-state";
}

void Log::RotateFiles(const std::string& path, int keep) {
    Rotate(path, keep);
}

void Log::OpenFile(const std::string& path, std::uint64_t maxBytes, int keep) {
    LogState& state = State();
    std::uint64_t size = 0;
    int fd = OpenAppend(path, size);
    // The file has to be opened before its size is known, so a full one is closed, rotated and
    // opened anew. A maxBytes of 0 skips this check.
    if (fd >= 0 && size >= maxBytes && maxBytes > 0) {
        ::close(fd);
        Rotate(path, keep);
        fd = OpenAppend(path, size);
    }
    // Kept now because the calls that follow may overwrite errno before the message is built.
    const int openErrno = errno;
    {
        std::lock_guard lock(state.mutex);
        if (state.fileFd >= 0) ::close(state.fileFd);
        state.fileFd = fd;
        state.path = path;
        state.size = size;
        state.maxBytes = maxBytes;
        state.keep = keep;
    }
    // Logged after the block above has released the mutex, since Write locks it again. The failed
    // descriptor has already replaced the old one, so this line reaches only stderr and the sinks.
    if (fd < 0) Error("Log: cannot open " + path + ": " + std::strerror(openErrno));
}

void Log::CloseFile() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.fileFd >= 0) ::close(state.fileFd);
    // Marks the file as closed, so Emit skips it and a second CloseFile does nothing.
    state.fileFd = -1;
}

void Log::SetEchoToStderr(bool on) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.echo = on;
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Handles count up and are not reused, so removing a stale one cannot hit a newer sink.
    const int handle = state.nextHandle++;
    state.sinks.emplace(handle, std::move(sink));
    return handle;
}

void Log::RemoveSink(int handle) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.erase(handle);
}

}  // namespace Platform
