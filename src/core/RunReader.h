#pragma once
// The boundary of a reply or file handler: runs it, and when it stops at a read or write fault
// logs "<what>: <fault>" as an error and returns false. Whatever the handler did before the fault
// stays done; nothing after it runs. Faults that are not about data (a logic error, no memory)
// pass through.
#include <functional>
#include <string_view>

namespace QuizCore {

bool RunReader(std::string_view what, const std::function<void()>& handler);

}  // namespace QuizCore
