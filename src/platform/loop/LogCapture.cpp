#include <algorithm>

#include "platform/loop/Log.h"

namespace Platform {

// Registered in the body, not the initialiser list: lines_ must exist before the first line can
// arrive from another thread.
LogCapture::LogCapture() : handle_(0) {
    handle_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(handle_);
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const Line& line : lines_) texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [text](const Line& line) { return line.text == text; });
}

}  // namespace Platform
