#pragma once
// Tweens of a scene object's placement and alpha, on the current loop. Each tween's target is the
// object itself, so KillTweens(&object) ends them, and destroying the object does too.
// The start value is read from the object when the tween starts (after its delay), so a tween
// that waits picks up where earlier tweens left the object. The default ease is the loop's
// (exponential ease-out). With the loop's reduced motion on (Tweens::SetReducedMotion), moves,
// turns and size changes are shown as fades: same frames, same callbacks, same end values.
#include "platform/scene/Colour.h"
#include "platform/scene/SceneTweenRef.h"
#include "platform/scene/Vec3.h"

namespace Platform {

class GameObject;

class SceneTweens {
  public:
    static SceneTweenRef MoveLocalX(GameObject& object, float to, double seconds);
    static SceneTweenRef MoveLocalY(GameObject& object, float to, double seconds);
    static SceneTweenRef MoveLocal(GameObject& object, Vec3 to, double seconds);
    // In world (screen) units; the path is straight in the parent's frame.
    static SceneTweenRef Move(GameObject& object, Vec3 worldTo, double seconds);
    static SceneTweenRef Scale(GameObject& object, Vec3 to, double seconds);
    static SceneTweenRef Scale(GameObject& object, float uniform, double seconds);
    static SceneTweenRef Rotate(GameObject& object, float degrees, double seconds);
    // The object's CanvasGroup alpha, else its Image's colour alpha, else its Text's.
    static SceneTweenRef Alpha(GameObject& object, float to, double seconds);
    // The colour (alpha included) of the object's Image.
    static SceneTweenRef ImageColour(GameObject& object, Colour to, double seconds);
};

}  // namespace Platform
