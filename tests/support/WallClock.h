#pragma once
// Steps a loop on the wall clock, as the game runs against a real server: a frame every 1/60 s of
// real time, each with its measured length (at most 0.25 s, the loop's own cap), so transfers,
// time-outs and invokes meet as they do in play.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/loop/Loop.h"

namespace Testing {

class WallClock {
  public:
    explicit WallClock(Platform::Loop& loop) : loop_(loop), last_(Clock::now()) {}

    // Until done() or the time is up (false then); eachFrame runs after every frame.
    bool RunUntil(const std::function<bool()>& done, double seconds,
                  const std::function<void()>& eachFrame = {}) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            const auto now = Clock::now();
            if (now > end) return false;
            const double measured = std::chrono::duration<double>(now - last_).count();
            last_ = now;
            loop_.StepBy(
                std::max<Platform::Ticks>(1, Platform::SecondsToTicks(std::min(measured, 0.25))));
            if (eachFrame) eachFrame();
            std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
        }
        return true;
    }

  private:
    using Clock = std::chrono::steady_clock;
    Platform::Loop& loop_;
    Clock::time_point last_;
};

}  // namespace Testing
