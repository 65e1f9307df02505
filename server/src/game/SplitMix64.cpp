/*
 * Steps a 64-bit state and scrambles each value; Below redraws until the remainder is fair.
 */
#include "game/SplitMix64.h"

std::uint64_t SplitMix64::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t SplitMix64::Below(std::uint64_t bound) {
    // Largest multiple of bound up to UINT64_MAX.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do {
        value = Next();
    } while (value >= limit);
    return value % bound;
}
