#include "platform/loop/StaticState.h"

#include <vector>

namespace Platform {

namespace {
// A function-local list: registrations run during static initialisation, in any order of the
// translation units, and must find the list already built.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

StaticState::Reset::Reset(std::function<void()> reset, Start start) {
    if (start == Start::ByReset) reset();
    Resets().push_back(std::move(reset));
}

void StaticState::ResetAll() {
    for (auto& reset : Resets()) reset();
}

}  // namespace Platform
