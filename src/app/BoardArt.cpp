#include "app/BoardArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "app/ArtBook.h"

namespace App {

using Platform::Colour;
using Platform::Picture;

namespace {

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb FromColour(Colour c) {
    return {c.r * 255.0, c.g * 255.0, c.b * 255.0};
}

// Signed distance to a rounded box centred at the origin (negative inside).
double RoundedBox(double x, double y, double halfW, double halfH, double radius) {
    const double qx = std::abs(x) - halfW + radius, qy = std::abs(y) - halfH + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
}

double Capsule(double x, double y, double ax, double ay, double bx, double by, double radius) {
    const double px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const double h = std::clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - vx * h, py - vy * h) - radius;
}

// A question mark in a unit square (0..1 each way, y down): a hook open at the lower left, its
// stem and its dot.
double QuestionMark(double x, double y) {
    constexpr double cx = 0.5, cy = 0.36, r = 0.15, half = 0.055;
    const double toRadians = std::numbers::pi / 180;
    const double dx = x - cx, dy = y - cy;
    const double angle = std::atan2(dy, dx) / toRadians;  // 0 right, 90 down
    const double ex = cx - r, ey = cy;                    // the hook's left end
    const double sx = cx + r * std::cos(70 * toRadians), sy = cy + r * std::sin(70 * toRadians);
    double hook = std::abs(std::hypot(dx, dy) - r) - half;
    if (angle > 70 && angle < 180) {
        hook = std::min(std::hypot(x - ex, y - ey), std::hypot(x - sx, y - sy)) - half;
    }
    const double stem = Capsule(x, y, sx, sy, 0.5, 0.62, half);
    const double dot = std::hypot(x - 0.5, y - 0.78) - 0.068;
    return std::min({hook, stem, dot});
}

// Coverage of a shape from its distance in pixels, one pixel of soft edge.
double Cover(double distancePixels) {
    return std::clamp(0.5 - distancePixels, 0.0, 1.0);
}

void Put(std::vector<std::uint8_t>& rgba, std::size_t at, Rgb c, double alpha = 1.0) {
    rgba[at] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
    rgba[at + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
    rgba[at + 2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
    rgba[at + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
}

// A card with a question mark: the top colour fading to the bottom one, light diagonal stripes,
// a bevel `inset` pixels in, and the mark in white with a soft drop shadow.
Picture Card(int pixels, Rgb top, Rgb bottom, double inset, double cornerOutside) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * pixels * 4, 0);
    const double n = pixels;
    const double half = n / 2;
    const Rgb white{255, 255, 255};
    for (int py = 0; py < pixels; ++py) {
        for (int px = 0; px < pixels; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            const double v = y / n;
            Rgb c = Mix(top, bottom, v);
            // Stripes, faint enough to read as texture rather than pattern.
            const double stripe = std::fmod((x + y) / (n / 9.0), 1.0);
            if (stripe < 0.5) c = Mix(c, white, 0.06);
            // The bevel: a lighter edge and a shadowed edge just inside the card.
            const double inner =
                RoundedBox(x - half, y - half, half - inset, half - inset, n * 0.09);
            if (inner > -n * 0.018 && inner < 0) {
                // Lit from above: the rim fades from a highlight at the top to a shade at the
                // bottom.
                c = Mix(Mix(c, white, 0.3 * (1 - v)), Rgb{0, 0, 0}, 0.12 * v);
            }
            if (inner >= 0) c = Mix(c, Rgb{0, 0, 0}, 0.08);
            // The mark and its shadow.
            const double shadow = QuestionMark(x / n - 0.012, y / n - 0.02) * n;
            c = Mix(c, Mix(c, Rgb{0, 0, 0}, 0.35), Cover(shadow) * 0.6);
            const double mark = QuestionMark(x / n, y / n) * n;
            c = Mix(c, white, Cover(mark) * 0.95);
            double alpha = 1;
            if (cornerOutside > 0)
                alpha = Cover(RoundedBox(x - half, y - half, half, half, cornerOutside));
            Put(rgba, (static_cast<std::size_t>(py) * pixels + px) * 4, c, alpha);
        }
    }
    return *Picture::FromRgba(pixels, pixels, rgba);
}

}  // namespace

Colour BoardArt::RevealColour(int tile) {
    static constexpr Colour colours[4] = {Colour::Hex(0x9D8CF0), Colour::Hex(0xFF9BB3),
                                          Colour::Hex(0x6FD3C1), Colour::Hex(0xFFC56E)};
    return colours[((tile % 4) + 4) % 4];
}

namespace {

Picture DrawRevealTile(int tile, int pixels) {
    const Rgb top = FromColour(BoardArt::RevealColour(tile));
    const Rgb bottom = Mix(top, Rgb{40, 20, 90}, 0.18);
    return Card(pixels, top, bottom, pixels * 0.035, 0);
}

Picture DrawSkippedPicture(int pixels) {
    return Card(pixels, Rgb{0xE4, 0xDD, 0xFF}, Rgb{0xC9, 0xBE, 0xF5}, pixels * 0.03, 0);
}

// A white shape on clear from a distance function over the unit square (y down).
template <typename Shape>
Picture Symbol(int pixels, Shape shape) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * pixels * 4, 255);
    for (int py = 0; py < pixels; ++py) {
        for (int px = 0; px < pixels; ++px) {
            const double d = shape((px + 0.5) / pixels, (py + 0.5) / pixels) * pixels;
            rgba[(static_cast<std::size_t>(py) * pixels + px) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(Cover(d) * 255));
        }
    }
    return *Picture::FromRgba(pixels, pixels, rgba);
}

// Distance to a triangle pointing right (its back edge at `left`, its tip at `right`, centred on
// y = 0.5); the largest edge distance, which is exact enough for a one-pixel soft edge.
double Triangle(double x, double y, double left, double right, double halfHeight, double round) {
    const double w = right - left, len = std::hypot(w, halfHeight);
    const double back = left - x;
    const double top = (halfHeight * (x - left) - w * (y - (0.5 - halfHeight))) / len;
    const double bottom = (halfHeight * (x - left) + w * (y - (0.5 + halfHeight))) / len;
    return std::max({back, top, bottom}) - round;
}

Picture DrawPlayIcon(int pixels) {
    return Symbol(pixels, [](double x, double y) {
        const double ring = std::abs(std::hypot(x - 0.5, y - 0.5) - 0.42) - 0.045;
        const double play = Triangle(x, y, 0.38, 0.72, 0.2, 0.02);
        return std::min(ring, play);
    });
}

Picture DrawSkipIcon(int pixels) {
    return Symbol(pixels, [](double x, double y) {
        const auto chevron = [&](double at) {
            return std::min(Capsule(x, y, at, 0.26, at + 0.2, 0.5, 0.07),
                            Capsule(x, y, at + 0.2, 0.5, at, 0.74, 0.07));
        };
        return std::min(chevron(0.2), chevron(0.48));
    });
}

Picture DrawCoin(int pixels) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * pixels * 4, 0);
    const double n = pixels;
    const Rgb rim{0xE0, 0x9A, 0x12}, face{0xFF, 0xC9, 0x3C}, light{0xFF, 0xE8, 0x9A};
    const Rgb stamp{0xD9, 0x8C, 0x0A};
    // A five-pointed star, point up: its distance folded into one wedge of the star (the
    // exact distance of a regular star polygon).
    const auto star = [](double x, double y) {
        const double k1x = 0.809016994375, k1y = -0.587785252292;
        const double k2x = -k1x, k2y = k1y;
        double px = std::abs(x - 0.5), py = 0.5 - y;
        double d = std::max(k1x * px + k1y * py, 0.0);
        px -= 2 * d * k1x;
        py -= 2 * d * k1y;
        d = std::max(k2x * px + k2y * py, 0.0);
        px -= 2 * d * k2x;
        py -= 2 * d * k2y;
        px = std::abs(px);
        const double r = 0.23, inner = 0.45;
        py -= r;
        const double bax = inner * -k1y, bay = inner * k1x - 1;
        const double h = std::clamp((px * bax + py * bay) / (bax * bax + bay * bay), 0.0, r);
        const double dx = px - bax * h, dy = py - bay * h;
        return std::hypot(dx, dy) * ((py * bax - px * bay) < 0 ? -1.0 : 1.0);
    };
    for (int py = 0; py < pixels; ++py) {
        for (int px = 0; px < pixels; ++px) {
            const double x = (px + 0.5) / n, y = (py + 0.5) / n;
            const double r = std::hypot(x - 0.5, y - 0.5);
            const double outer = (r - 0.48) * n;
            if (outer > 1) continue;
            Rgb c = r > 0.4 ? rim : Mix(light, face, std::clamp((x + y) * 0.9 - 0.2, 0.0, 1.0));
            c = Mix(c, stamp, Cover(star(x, y) * n) * 0.9);
            Put(rgba, (static_cast<std::size_t>(py) * pixels + px) * 4, c, Cover(outer));
        }
    }
    return *Picture::FromRgba(pixels, pixels, rgba);
}

}  // namespace

// The page names carry the size, so a screen that wants another size gets a picture of its own.
namespace {
std::string PageName(const std::string& what, int pixels) {
    return what + "-" + std::to_string(pixels);
}
std::string RevealName(int tile, int pixels) {
    return PageName("reveal" + std::to_string(((tile % 4) + 4) % 4), pixels);
}
}  // namespace

Picture BoardArt::RevealTile(int tile, int pixels) {
    return ArtBook::Get(RevealName(tile, pixels), [=] { return DrawRevealTile(tile, pixels); });
}

Picture BoardArt::SkippedPicture(int pixels) {
    return ArtBook::Get(PageName("skipped", pixels), [=] { return DrawSkippedPicture(pixels); });
}

Picture BoardArt::PlayIcon(int pixels) {
    return ArtBook::Get(PageName("play", pixels), [=] { return DrawPlayIcon(pixels); });
}

Picture BoardArt::SkipIcon(int pixels) {
    return ArtBook::Get(PageName("skip", pixels), [=] { return DrawSkipIcon(pixels); });
}

Picture BoardArt::Coin(int pixels) {
    return ArtBook::Get(PageName("coin", pixels), [=] { return DrawCoin(pixels); });
}

std::vector<ArtBook::Page> BoardArt::Pages() {
    std::vector<ArtBook::Page> pages;
    for (int tile = 0; tile < 4; ++tile)
        pages.push_back({RevealName(tile, 256), [=] { return DrawRevealTile(tile, 256); }});
    // The quiz of the day's tile on the pack list.
    pages.push_back({RevealName(0, 128), [] { return DrawRevealTile(0, 128); }});
    // The picture frame after a skip, and the tutorial's pack picture.
    pages.push_back({PageName("skipped", 512), [] { return DrawSkippedPicture(512); }});
    pages.push_back({PageName("skipped", 256), [] { return DrawSkippedPicture(256); }});
    pages.push_back({PageName("play", 128), [] { return DrawPlayIcon(128); }});
    pages.push_back({PageName("skip", 128), [] { return DrawSkipIcon(128); }});
    pages.push_back({PageName("coin", 128), [] { return DrawCoin(128); }});
    return pages;
}

}  // namespace App
