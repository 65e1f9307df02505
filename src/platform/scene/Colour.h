#pragma once
// A colour with alpha, channels 0..1 so that tweens and alpha products stay exact enough.
#include <cstdint>

namespace Platform {

struct Colour {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    // 0xRRGGBB, the way designers hand colours over.
    static constexpr Colour Hex(std::uint32_t rgb, float alpha = 1) {
        return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
    }
    static constexpr Colour White() { return {1, 1, 1, 1}; }
    static constexpr Colour Black() { return {0, 0, 0, 1}; }
    static constexpr Colour Clear() { return {0, 0, 0, 0}; }

    constexpr Colour WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    friend bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace Platform
