#pragma once

#include <string>
#include <string_view>

// The server's log lines: a level and a timestamp before every line ("2027-01-03T15:56:56.123Z
// error ..."), or, when stderr is the systemd journal's stream, the journal's priority prefix
// ("<3>...") instead, the journal stamping the time itself. Lines go to stderr, which is the log
// file when one is given (Reopen): every writer of the process, the request log among them,
// writes to the one descriptor.
namespace ServerLog {

enum class Level { Info, Warning, Error };

// Decides the form of the lines from the environment (JOURNAL_STREAM naming stderr). Call once
// before any thread logs.
void Configure();

// The line as it goes out: its prefix, the text, a newline (the text's own is not doubled).
std::string Format(Level level, std::string_view text);

// Writes one line at once, in one write.
void Write(Level level, std::string_view text);
inline void Info(std::string_view text) {
    Write(Level::Info, text);
}
inline void Warning(std::string_view text) {
    Write(Level::Warning, text);
}
inline void Error(std::string_view text) {
    Write(Level::Error, text);
}

// Points stderr at the file (appended to, made 0640 when new). Lines written meanwhile go whole
// to the old file or to the new one: the descriptor is swapped in one step. Returns false, with
// stderr unchanged, when the file cannot be opened.
bool Reopen(const std::string& path, std::string& error);

}  // namespace ServerLog
