#pragma once
// Easing curves as exact formulas of progress p in [0, 1].
namespace Platform {

enum class Ease {
    Linear,
    OutExpo,  // 1 - 2^(-10 p); the default of every tween
    InCubic,
    OutCubic,
    InOutCubic,
    InOutQuart,
    OutBack,
};

double Evaluate(Ease ease, double p);

}  // namespace Platform
