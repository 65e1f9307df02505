#pragma once
// A 2D affine map [a c tx; b d ty]: the chain of an object's anchor offset, position, rotation and
// scale. Kept as floats in doubles so that deep chains of small scales do not drift visibly.
#include <cmath>
#include <optional>

#include "platform/scene/Vec2.h"

namespace Platform {

struct Affine2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine2D Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up frame.
    static Affine2D Rotate(double degrees) {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // this ∘ o: first o, then this.
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 Apply(Vec2 p) const {
        return {static_cast<float>(a * p.x + c * p.y + tx),
                static_cast<float>(b * p.x + d * p.y + ty)};
    }
    double Determinant() const { return a * d - b * c; }
    // None when the map collapses an axis (a scale of zero somewhere in the chain).
    std::optional<Affine2D> Inverse() const {
        const double det = Determinant();
        if (std::abs(det) < 1e-12) return std::nullopt;
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return Affine2D{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace Platform
