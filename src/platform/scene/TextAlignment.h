#pragma once
// Where a text sits in its rectangle, and how its lines line up.

namespace Platform {

enum class TextAlignment {
    UpperLeft,
    UpperCentre,
    UpperRight,
    MiddleLeft,
    MiddleCentre,
    MiddleRight,
    LowerLeft,
    LowerCentre,
    LowerRight,
};

}  // namespace Platform
