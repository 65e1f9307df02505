/*
 * Formats the present moment as local time, read from a replaceable clock that falls back to the
 * system clock when empty.
 */
#include "core/CurrentTimeConstant.h"

#include <array>
#include <ctime>

#include "platform/loop/StaticState.h"

CurrentTimeConstant::Clock CurrentTimeConstant::clock;
const Platform::StaticState::Reset CurrentTimeConstant::registered{
    [] { CurrentTimeConstant::clock = nullptr; }};

std::string CurrentTimeConstant::CurrentTime() {
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    // A four-digit year gives 19 characters, which fit the 32 bytes; strftime returns 0 when they
    // do not, giving an empty text.
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text.data(), length);
}

void CurrentTimeConstant::SetClock(Clock newClock) {
    clock = std::move(newClock);
}
