/*
 * Builds tweens that move one property of a game object towards a target value. Each kind hands
 * Make a pair of lambdas, one reading the property and one writing it; Make runs a plain 0-to-1
 * tween and turns its value into a blend between start and target. The start is read at the first
 * update, not at creation, and is then kept for the rest of the tween.
 */
#include "platform/SceneTweens.h"

#include <memory>
#include <optional>

#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Loop.h"
#include "platform/Text.h"

namespace Platform {

namespace {

// t is not clamped, so a value beyond 1 overshoots: from 10 to 20, 1.1 gives 21.
float Lerp(float a, float b, double t) {
    return static_cast<float>(a + (b - a) * t);
}
Vec3 Lerp(Vec3 a, Vec3 b, double t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
Colour Lerp(Colour a, Colour b, double t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The object outlives the tween: destroying it kills every tween whose target it is.
template <typename T, typename Read, typename Write>
SceneTweenRef Make(GameObject& object, T to, double seconds, Read read, Write write) {
    // Shared by the update lambda and the returned reference, so a function stored here after
    // creation is still called by later steps.
    auto extra = std::make_shared<std::function<void(double)>>();
    // Held by pointer so that the lambda can fill it without being mutable, and copies of the
    // lambda share one start.
    auto start = std::make_shared<std::optional<T>>();
    TweenRef ref = TweenValue(&object, 0, 1, seconds);
    ref.OnUpdate([&object, to, read, write, start, extra](double t) {
        // An object at x = 10 on creation but at 30 by the first update is tweened from 30.
        if (!*start) *start = read(object);
        write(object, Lerp(**start, to, t));
        // Runs after the write, so it sees the object's new value; it receives t, not the blended
        // value.
        if (*extra) (*extra)(t);
    });
    return SceneTweenRef(ref, extra);
}

}  // namespace

SceneTweenRef SceneTweens::MoveLocalX(GameObject& object, float to, double seconds) {
    return Make(
        object, to, seconds, [](GameObject& o) { return o.localPosition.x; },
        [](GameObject& o, float v) { o.localPosition.x = v; });
}

SceneTweenRef SceneTweens::MoveLocalY(GameObject& object, float to, double seconds) {
    return Make(
        object, to, seconds, [](GameObject& o) { return o.localPosition.y; },
        [](GameObject& o, float v) { o.localPosition.y = v; });
}

SceneTweenRef SceneTweens::MoveLocal(GameObject& object, Vec3 to, double seconds) {
    return Make(
        object, to, seconds, [](GameObject& o) { return o.localPosition; },
        [](GameObject& o, Vec3 v) { o.localPosition = v; });
}

// Both ends are world positions, unlike in MoveLocal.
SceneTweenRef SceneTweens::Move(GameObject& object, Vec3 worldTo, double seconds) {
    return Make(
        object, worldTo, seconds, [](GameObject& o) { return o.WorldPosition(); },
        [](GameObject& o, Vec3 v) { o.SetWorldPosition(v); });
}

SceneTweenRef SceneTweens::Scale(GameObject& object, Vec3 to, double seconds) {
    return Make(
        object, to, seconds, [](GameObject& o) { return o.localScale; },
        [](GameObject& o, Vec3 v) { o.localScale = v; });
}

SceneTweenRef SceneTweens::Scale(GameObject& object, float uniform, double seconds) {
    return Scale(object, Vec3{uniform, uniform, uniform}, seconds);
}

// Angles are blended as plain numbers, with no shorter way round: from 350 to 10 passes through
// 180 at the halfway point.
SceneTweenRef SceneTweens::Rotate(GameObject& object, float degrees, double seconds) {
    return Make(
        object, degrees, seconds, [](GameObject& o) { return o.localRotation; },
        [](GameObject& o, float v) { o.localRotation = v; });
}

SceneTweenRef SceneTweens::Alpha(GameObject& object, float to, double seconds) {
    // Looked up at every step: the component may come or go while the tween runs.
    return Make(
        object, to, seconds,
        [](GameObject& o) {
            // The order of lookup must match the write below, or the start would come from a
            // different component than the one changed. With a CanvasGroup and an Image present,
            // only the group fades.
            if (auto* g = o.GetComponent<CanvasGroup>()) return g->alpha;
            if (auto* i = o.GetComponent<Image>()) return i->colour.a;
            if (auto* t = o.GetComponent<Text>()) return t->colour.a;
            // With none of the three, the tween still runs but writes nothing. A component added
            // halfway through a fade to 0 is then set to 0.5.
            return 1.0f;
        },
        [](GameObject& o, float v) {
            if (auto* g = o.GetComponent<CanvasGroup>()) {
                g->alpha = v;
            } else if (auto* i = o.GetComponent<Image>()) {
                i->colour.a = v;
            } else if (auto* t = o.GetComponent<Text>()) {
                t->colour.a = v;
            }
        });
}

SceneTweenRef SceneTweens::ImageColour(GameObject& object, Colour to, double seconds) {
    return Make(
        object, to, seconds,
        [](GameObject& o) {
            auto* i = o.GetComponent<Image>();
            // Stands in as the start when there is no Image; one added later is blended from
            // white, not from its own colour.
            return i ? i->colour : Colour::White();
        },
        [](GameObject& o, Colour v) {
            // Writes all four channels, so the target's alpha applies too.
            if (auto* i = o.GetComponent<Image>()) i->colour = v;
        });
}

}  // namespace Platform
