#include "core/RunReader.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/ReadError.h"
#include "core/WriteError.h"
#include "platform/loop/Log.h"

namespace QuizCore {

namespace {
void LogFault(std::string_view what, const char* fault) {
    Platform::Log::Error(std::string(what) + ": " + fault);
}
}  // namespace

bool RunReader(std::string_view what, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const ReadError& e) {
        LogFault(what, e.what());
    } catch (const WriteError& e) {
        LogFault(what, e.what());
    } catch (const nlohmann::json::exception& e) {
        // Only reachable if a handler reads the tree with nlohmann's own accessors.
        LogFault(what, e.what());
    }
    return false;
}

}  // namespace QuizCore
