/*
 * Keeps one process-wide list of reset functions and runs them in order of registration.
 */
#include "platform/StaticState.h"

#include <vector>

namespace Platform {

namespace {
std::vector<std::function<void()>>& Resets() {
    // Local to the function, so it is constructed on first use, whichever static initialiser
    // registers first.
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

bool StaticState::Register(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
    return true;
}

void StaticState::ResetAll() {
    for (auto& reset : Resets()) reset();
}

}  // namespace Platform
