/*
 * Turns progress into an eased value, one stateless formula per curve, with progress outside 0 to
 * 1 clamped first.
 */
#include "platform/loop/Ease.h"

#include <algorithm>
#include <cmath>

namespace Platform {

double Evaluate(Ease ease, double p) {
    p = std::clamp(p, 0.0, 1.0);
    switch (ease) {
        case Ease::Linear:
            return p;
        case Ease::OutExpo:
            // The plain formula stops at 1 - 2^-10 at p = 1; a tween must land on its end value.
            return p >= 1.0 ? 1.0 : 1.0 - std::exp2(-10.0 * p);
        case Ease::InCubic:
            return p * p * p;
        case Ease::OutCubic:
            return 1.0 - std::pow(1.0 - p, 3.0);
        case Ease::InOutCubic:
            // The halves meet at 0.5: p = 0.25 gives 0.0625 and p = 0.75 gives 0.9375.
            return p < 0.5 ? 4.0 * p * p * p : 1.0 - std::pow(-2.0 * p + 2.0, 3.0) / 2.0;
        case Ease::InOutQuart:
            return p < 0.5 ? 8.0 * p * p * p * p : 1.0 - std::pow(-2.0 * p + 2.0, 4.0) / 2.0;
        case Ease::OutBack: {
            constexpr double c1 = 1.70158;
            constexpr double c3 = c1 + 1.0;
            // Overshoots before settling: p = 0.5 gives about 1.088, so callers must accept
            // results above 1.
            return 1.0 + c3 * std::pow(p - 1.0, 3.0) + c1 * std::pow(p - 1.0, 2.0);
        }
    }
    return p;
}

}  // namespace Platform
