#pragma once
// Game time is an integer count of ticks so that "0.5 s later" lands on exactly the same frame
// however the delay was summed. 60,000,000 ticks a second makes a 1/60 s frame a whole number.
#include <cmath>
#include <cstdint>

namespace Platform {

using Ticks = std::int64_t;

inline constexpr Ticks TicksPerSecond = 60'000'000;

inline Ticks SecondsToTicks(double seconds) {
    return static_cast<Ticks>(std::llround(seconds * static_cast<double>(TicksPerSecond)));
}

inline constexpr double TicksToSeconds(Ticks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(TicksPerSecond);
}

// What one frame of the loop knows about time; owned by the loop, read by its parts.
struct FrameClock {
    Ticks now = 0;            // time of the current frame
    std::int64_t frame = 0;   // frames stepped so far; the first frame is 1
    int step = 0;             // the step of the frame being run (1..9), 0 between frames
};

}  // namespace Platform
