/*
 * Formats log lines and writes them to stderr, whatever that descriptor currently points at.
 * Configure sets toJournal, Format reads it to choose between a priority prefix and a timestamp
 * with level, and Write sends the result. Reopen puts a file in place of stderr and clears the
 * flag, so later lines take the timestamp form.
 */
#include "http/ServerLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Atomic because Reopen may clear it while other threads are formatting lines.
std::atomic<bool> toJournal{false};

// The journal's stream sets JOURNAL_STREAM to "device:inode" of the stream it hands over; a
// stderr redirected elsewhere since is no longer the journal's.
bool StderrIsJournal() {
    // Having the variable is not enough, since a child process inherits it even when its stderr
    // goes elsewhere; device and inode must both match.
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

const char* Name(ServerLog::Level level) {
    switch (level) {
        case ServerLog::Level::Info:
            return "info";
        case ServerLog::Level::Warning:
            return "warning";
        case ServerLog::Level::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

// syslog's priorities, as the journal reads them from the start of a line.
const char* Priority(ServerLog::Level level) {
    switch (level) {
        case ServerLog::Level::Info:
            return "<6>";
        case ServerLog::Level::Warning:
            return "<4>";
        case ServerLog::Level::Error:
            return "<3>";
    }
    return "<6>";
}

}  // namespace

void ServerLog::Configure() {
    toJournal = StderrIsJournal();
}

std::string ServerLog::Format(Level level, std::string_view text) {
    // Removes one newline at most, so a text ending in two still leaves an empty line behind it.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string line;
    // Room for the longest prefix: 25 characters of timestamp, 8 for "warning " and the final
    // newline make 34.
    line.reserve(text.size() + 40);
    if (toJournal) {
        line += Priority(level);
    } else {
        const auto now = std::chrono::system_clock::now();
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
        std::tm utc{};
        // The _r form fills a local struct; gmtime shares one static buffer between threads.
        gmtime_r(&seconds, &utc);
        char stamp[40];
        const int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ",
                                    utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                    utc.tm_min, utc.tm_sec, static_cast<int>(millis % 1000));
        line.append(stamp, static_cast<std::size_t>(n));
        line += Name(level);
        line += ' ';
    }
    line += text;
    line += '\n';
    return line;
}

void ServerLog::Write(Level level, std::string_view text) {
    // The line is completed first, so that it normally goes out in a single write and does not mix
    // with lines of other threads.
    const std::string line = Format(level, text);
    std::size_t at = 0;
    while (at < line.size()) {
        // A write may take only part of the line; the loop continues from the first byte not yet
        // written, and an interrupted call is repeated.
        const auto written = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a log that cannot be written must not stop the server
        at += static_cast<std::size_t>(written);
    }
}

bool ServerLog::Reopen(const std::string& path, std::string& error) {
    // Opened before stderr is touched, so a failure here leaves logging as it was. O_CLOEXEC
    // applies to this descriptor only: dup2 does not pass it on to stderr.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) {
        error = "cannot open the log " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool swapped = ::dup2(fd, STDERR_FILENO) == STDERR_FILENO;
    // The message is built before close, which could overwrite errno.
    if (!swapped) error = "cannot write the log to " + path + ": " + std::strerror(errno);
    ::close(fd);
    // A log file is never the journal's stream, whatever the environment says.
    if (swapped) toJournal = false;
    return swapped;
}
