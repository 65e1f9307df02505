#pragma once

#include <cstdint>

// A small random generator whose output is fixed by its definition (the standard distributions
// are not), so letter pools stay the same across compilers and library versions.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next();
    // Uniform in [0, bound) without modulo bias; bound must not be 0.
    std::uint64_t Below(std::uint64_t bound);

  private:
    std::uint64_t state_;
};
