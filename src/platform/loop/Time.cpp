#include "platform/loop/Time.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/loop/Log.h"

namespace Platform {

namespace {

// True when the double holds exactly a float's value, as one converted from a float does.
bool IsFloatValue(double seconds) {
    return std::fabs(seconds) <= std::numeric_limits<float>::max() &&
           static_cast<double>(static_cast<float>(seconds)) == seconds;
}

// The decimal the float was written as: the shortest text that reads back as the same float.
double FloatAsWritten(float value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double decimal = value;
    if (written.ec == std::errc{}) std::from_chars(text, written.ptr, decimal);
    return decimal;
}

}  // namespace

Ticks SecondsToTicks(double seconds) {
    if (std::isnan(seconds)) {
        Log::Error("A time of NaN seconds never comes");
        return NeverTicks;
    }
    if (IsFloatValue(seconds)) seconds = FloatAsWritten(static_cast<float>(seconds));
    const double ticks = seconds * static_cast<double>(TicksPerSecond);
    // NeverTicks as a double rounds up to 2^63, so anything at or past it does not fit.
    if (ticks >= static_cast<double>(NeverTicks)) return NeverTicks;
    if (ticks <= -static_cast<double>(NeverTicks)) return -NeverTicks;
    return static_cast<Ticks>(std::llround(ticks));
}

}  // namespace Platform
