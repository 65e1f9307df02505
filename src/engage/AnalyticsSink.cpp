/*
 * Turns an event into one JSON line and appends it to a file. LogEvent builds the line first
 * because its length decides whether the file is rotated, and opens the path only afterwards, so
 * the line goes to the fresh file. No descriptor stays open between calls.
 */
#include "engage/AnalyticsSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/loop/Log.h"

Platform::Files::Path AnalyticsSink::FilePath() {
    return Platform::Files::DataDir() / FileName;
}

std::string AnalyticsSink::Line(const std::string& eventName,
                                const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json line;
    line["event"] = eventName;
    // An explicit object makes an event without parameters print {} and not null; a repeated name
    // keeps its last value.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const AnalyticsParameter& p : parameters) {
        std::visit([&](const auto& v) { values[p.name] = v; }, p.value);
    }
    line["parameters"] = std::move(values);
    // Invalid UTF-8 is replaced, where the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool AnalyticsSink::LogEvent(const std::string& eventName,
                             const std::vector<AnalyticsParameter>& parameters) {
    const std::string text = Line(eventName, parameters) + "\n";
    const std::string path = FilePath().string();
    struct stat info {};
    // A line that ends exactly at MaxBytes still fits, and an empty file is not rotated even for a
    // longer line.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) + text.size() > MaxBytes)
        Platform::Log::RotateFiles(path, Keep);
    // O_APPEND with one write() keeps each line whole even if the process dies mid-run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Platform::Log::Error("analytics: cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        // write may take only part of the text, so the loop continues after the bytes already
        // written.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Platform::Log::Error("analytics: cannot write " + path + ": " + std::strerror(errno));
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}
