#pragma once
// The timestamp text of the records: the device's local date and time as yyyy-MM-ddTHH:mm:ss
// (e.g. 2020-03-07T18:05:09), no fraction and no zone.
#include <chrono>
#include <functional>
#include <string>

#include "platform/loop/StaticState.h"

class CurrentTimeConstant {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    CurrentTimeConstant() = delete;

    static std::string CurrentTime();

    // Tests pin the moment that CurrentTime reads; an empty clock is the system clock again,
    // and the static-state reset restores it too.
    static void SetClock(Clock clock);

  private:
    static Clock clock;
    static const Platform::StaticState::Reset registered;
};
