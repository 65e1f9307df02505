#pragma once
// How a segue animates its change. The values are stored with the scene, so they never move.
namespace UIToolkit::UI {

enum class AnimatedTransitionType : int {
    pushLeft = 0,
    pushRight = 1,
    fade = 2,
    pushDown = 3,
    pushUp = 4,
};

}  // namespace UIToolkit::UI
