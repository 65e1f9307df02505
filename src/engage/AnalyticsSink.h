#pragma once
// The local analytics service: every event becomes one JSON line appended to analytics.jsonl in the
// data directory, {"event":<name>,"parameters":{<name>:<value>,...}}, parameters in the order given
// and numbers kept apart from integers (1.0 and 1). A line is written whole with one append, so a
// crash loses at most the event being written, never an earlier one. The file is rotated as the
// log is: a line that would take it past MaxBytes goes to a fresh file, the full one becomes
// analytics.jsonl.1 (and so on, Keep of them kept), so no line is split between two files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engage/AnalyticsParameter.h"
#include "platform/loop/Log.h"
#include "platform/store/Files.h"

class AnalyticsSink {
  public:
    AnalyticsSink() = delete;

    static constexpr std::string_view FileName = "analytics.jsonl";
    static constexpr std::uint64_t MaxBytes = Platform::Log::DefaultMaxBytes;
    static constexpr int Keep = Platform::Log::DefaultKeep;

    // False (and one log line) when the file could not be appended to.
    static bool LogEvent(const std::string& eventName,
                         const std::vector<AnalyticsParameter>& parameters);
    // The JSON text of one line, without its line break.
    static std::string Line(const std::string& eventName,
                            const std::vector<AnalyticsParameter>& parameters);
    static Platform::Files::Path FilePath();
};
