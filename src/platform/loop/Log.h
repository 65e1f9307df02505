#pragma once
// The game's log: plain text lines at two levels, written to stderr and to a file (the game's is
// marlowen.log in $XDG_STATE_HOME/marlowen). The file is rotated when it passes its size limit:
// marlowen.log becomes marlowen.log.1, .1 becomes .2 and so on, and the oldest beyond the kept
// number goes. Tests attach a capture to read back exactly what was logged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class LogLevel { Info, Error };

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    static constexpr std::uint64_t DefaultMaxBytes = 1 << 20;
    static constexpr int DefaultKeep = 3;

    // $XDG_STATE_HOME/marlowen (absolute only, as the XDG rules say), else
    // ~/.local/state/marlowen.
    static std::filesystem::path DefaultDir();

    // Opens (appending) the log file; until then lines go to stderr and the sinks only. A file
    // already at maxBytes is rotated first; one that reaches it while open is rotated before the
    // line that would pass it, so no line is split between two files. keep: rotated files kept.
    static void OpenFile(const std::string& path, std::uint64_t maxBytes = DefaultMaxBytes,
                         int keep = DefaultKeep);
    static void CloseFile();
    // The log's rotation, for other files kept the same way: path becomes path.1, .1 becomes
    // .2 and so on up to `keep`; the oldest beyond it goes. keep 0 deletes path.
    static void RotateFiles(const std::string& path, int keep = DefaultKeep);
    // Silences stderr (the file and sinks still receive every line); tests use it to keep output
    // short.
    static void SetEchoToStderr(bool on);

    // Sinks see every line after it is written; the handle removes it again.
    static int AddSink(Sink sink);
    static void RemoveSink(int handle);
};

// Records every line logged while it lives; the usual way for a test to read the log.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return lines_; }
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;  // some line equals text exactly
    void Clear() { lines_.clear(); }

  private:
    int handle_;
    std::vector<Line> lines_;
};

}  // namespace Platform
