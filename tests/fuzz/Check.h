#pragma once
// What the fuzz targets share: the input as text, and the check of a property every input must
// keep, whose failure makes libFuzzer save the input as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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

// What the game keeps of an input it took must be taken again as the same thing: `store` gives
// the file the game would write of a text, or nothing when it refuses the text, and storing that
// file again must give it back unchanged.
template <class Store>
void CheckRoundTrip(std::string_view input, Store store, const char* file) {
    const std::optional<std::string> stored = store(input);
    if (!stored) return;
    const std::optional<std::string> again = store(*stored);
    if (again == stored) return;
    std::fprintf(stderr, "%s\n%s\n", stored->c_str(), again ? again->c_str() : "(refused)");
    std::fprintf(stderr, "fuzz: broken: %s reads back as what it was written of\n", file);
    std::abort();
}

}  // namespace Fuzz
