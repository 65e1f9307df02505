#pragma once
// The local analytics service: every event becomes one JSON line appended to analytics.jsonl in the
// data directory, {"event":<name>,"parameters":{<name>:<value>,...}}, parameters in the order given
// and numbers kept apart from integers (1.0 and 1). A line is written whole with one append, so a
// crash loses at most the event being written, never an earlier one.
#include <string>
#include <string_view>
#include <vector>

#include "engage/AnalyticsParameter.h"
#include "platform/Files.h"

class AnalyticsSink {
  public:
    AnalyticsSink() = delete;

    static constexpr std::string_view FileName = "analytics.jsonl";

    // False (and one log line) when the file could not be appended to.
    static bool LogEvent(const std::string& eventName,
                         const std::vector<AnalyticsParameter>& parameters);
    // The JSON text of one line, without its line break.
    static std::string Line(const std::string& eventName,
                            const std::vector<AnalyticsParameter>& parameters);
    static Platform::Files::Path FilePath();
};
