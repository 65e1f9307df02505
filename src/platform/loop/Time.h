#pragma once
// Game time is an integer count of ticks so that "0.5 s later" lands on exactly the same frame
// however the delay was summed. 60,000,000 ticks a second makes a 1/60 s frame a whole number.
#include <cmath>
#include <cstdint>
#include <limits>

namespace Platform {

using Ticks = std::int64_t;

inline constexpr Ticks TicksPerSecond = 60'000'000;

// A time that never comes: due times and durations saturate here instead of wrapping round.
inline constexpr Ticks NeverTicks = std::numeric_limits<Ticks>::max();

// a + b, held within [-NeverTicks, NeverTicks].
inline constexpr Ticks AddTicks(Ticks a, Ticks b) {
    if (b > 0 && a > NeverTicks - b) return NeverTicks;
    if (b < 0 && a < -NeverTicks - b) return -NeverTicks;
    return a + b;
}

// Every wait of the loop turns its seconds into ticks here. A time given as a float is read as
// the shortest decimal that float stands for (0.3f as 0.3, not 0.30000001), so float and double
// seconds land on the same tick and in the same frame. Infinite or huge times saturate to
// NeverTicks (a wait that never ends); NaN does too, and is logged.
Ticks SecondsToTicks(double seconds);

inline constexpr double TicksToSeconds(Ticks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(TicksPerSecond);
}

// What one frame of the loop knows about time; owned by the loop, read by its parts.
struct FrameClock {
    Ticks now = 0;           // time of the current frame
    std::int64_t frame = 0;  // frames stepped so far; the first frame is 1
    int step = 0;            // the step of the frame being run (1..9), 0 between frames
};

}  // namespace Platform
