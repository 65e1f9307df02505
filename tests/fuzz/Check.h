#pragma once
// What the fuzz targets share: the input as text, and the check of a property every input must
// keep, whose failure makes libFuzzer save the input as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void Check(bool kept, const char* property) {
    if (kept) return;
    std::fprintf(stderr, "fuzz: broken: %s\n", property);
    std::abort();
}

}  // namespace Fuzz
