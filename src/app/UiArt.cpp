#include "app/UiArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "app/ArtBook.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

namespace App {

using namespace Platform;

namespace {

// assets/art pictures by path, decoded once however many screens show them.
std::map<std::filesystem::path, Picture>& Loaded() {
    static std::map<std::filesystem::path, Picture> loaded;
    return loaded;
}

const Platform::StaticState::Reset registered{[] { Loaded().clear(); }};

Picture DrawSpinnerRing(int pixels) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * pixels * 4, 255);
    const double outer = pixels * 0.5, inner = outer * 0.72, middle = (outer + inner) / 2;
    const double halfWidth = (outer - inner) / 2;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const double dx = x + 0.5 - outer, dy = y + 0.5 - outer;
            const double r = std::hypot(dx, dy);
            // One pixel of soft edge keeps the ring round at any scale.
            double coverage = std::clamp(halfWidth - std::abs(r - middle) + 0.5, 0.0, 1.0);
            // The head points up; the ring turns clockwise, so the tail trails anticlockwise.
            double turn = std::atan2(dx, -dy) / (2 * std::numbers::pi);
            if (turn < 0) turn += 1;
            const double tail = std::pow(turn, 1.6);
            // The head ends in a rounded cap rather than a hard cut.
            const double capX = 0, capY = -middle;
            const double cap =
                std::clamp(halfWidth - std::hypot(dx - capX, dy - capY) + 0.5, 0.0, 1.0);
            const double alpha = std::max(coverage * (0.08 + 0.92 * tail), cap);
            rgba[(static_cast<std::size_t>(y) * pixels + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return *Picture::FromRgba(pixels, pixels, rgba);
}

std::string SpinnerName(int pixels) {
    return "spinner-" + std::to_string(pixels);
}

}  // namespace

Picture UiArt::SpinnerRing(int pixels) {
    return ArtBook::Get(SpinnerName(pixels), [=] { return DrawSpinnerRing(pixels); });
}

std::vector<ArtBook::Page> UiArt::Pages() {
    // The splash's spinner and the busy indicator's.
    std::vector<ArtBook::Page> pages;
    for (int pixels : {180, 220})
        pages.push_back({SpinnerName(pixels), [=] { return DrawSpinnerRing(pixels); }});
    return pages;
}

Picture UiArt::Art(const std::string& name) {
    const auto path = Files::AssetsDir() / "art" / (name + ".png");
    auto& loaded = Loaded();
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    auto picture = Picture::Load(path);
    // A missing file is not remembered: it may be put in place later in the run.
    if (!picture) return {};
    loaded.emplace(path, *picture);
    return *picture;
}

}  // namespace App
