#include "platform/scene/SceneTweens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/loop/Loop.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"

namespace Platform {

namespace {

float Lerp(float a, float b, double t) {
    return static_cast<float>(a + (b - a) * t);
}
Vec3 Lerp(Vec3 a, Vec3 b, double t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
Colour Lerp(Colour a, Colour b, double t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// What a tween does to its object, for reduced motion: a change of alpha or colour stays as it
// is; travel, turning and resizing become fades.
enum class Motion { None, Travel, Turn, Resize };

// How deep a reduced-motion fade dips at its midpoint, where the value changes: a move fades out
// whole (the object never shows on its way), a turn or a pulse only dims.
constexpr float TravelDip = 0;
constexpr float PulseDip = 0.5f;
// Sizes below this are "nothing": growing from one fades in, shrinking to one fades out.
constexpr float NoSize = 0.05f;

template <typename T>
float Magnitude(const T& v) {
    if constexpr (std::is_same_v<T, Vec3>) {
        return std::max(std::abs(v.x), std::abs(v.y));
    } else if constexpr (std::is_same_v<T, float>) {
        return std::abs(v);
    } else {
        return 1.0f;  // a colour is never reduced: it has no size
    }
}

// The value a reduced-motion tween writes at time progress p, and the fade it lays over the
// object: the start value until the midpoint and the end value after it, seen through a dip in
// alpha; a growth from nothing shows at its end size at once and fades in, a shrink to nothing
// keeps its size and fades out, and both land on the end value on the last frame.
template <typename T>
std::pair<T, float> Reduced(Motion motion, const T& from, const T& to, double p) {
    if (p >= 1) return {to, 1.0f};
    const auto progress = static_cast<float>(p);
    if (motion == Motion::Resize && Magnitude(from) < NoSize) return {to, progress};
    if (motion == Motion::Resize && Magnitude(to) < NoSize) return {from, 1 - progress};
    const float dip = motion == Motion::Travel ? TravelDip : PulseDip;
    const float away = std::abs(2 * progress - 1);  // 1 at either end, 0 at the midpoint
    return {progress < 0.5f ? from : to, dip + (1 - dip) * away};
}

// The object outlives the tween: destroying it kills every tween whose target it is.
template <typename T, typename Read, typename Write>
SceneTweenRef Make(GameObject& object, T to, double seconds, Motion motion, Read read,
                   Write write) {
    auto extra = std::make_shared<std::function<void(double)>>();
    auto start = std::make_shared<std::optional<T>>();
    auto reduced = std::make_shared<bool>(false);
    TweenRef ref = TweenValue(&object, 0, 1, seconds);
    Tweens& tweens = Loop::Current().GetTweens();
    const std::uint64_t id = ref.Id();
    ref.OnUpdate([&object, to, read, write, start, extra, reduced, motion, &tweens, id](double t) {
        if (!*start) {
            *start = read(object);
            *reduced = motion != Motion::None && tweens.ReducedMotion();
        }
        if (*reduced) {
            const auto [value, fade] = Reduced(motion, **start, to, tweens.ProgressOf(id));
            write(object, value);
            tweens.SetFade(id, fade);
        } else {
            write(object, Lerp(**start, to, t));
        }
        if (*extra) (*extra)(t);
    });
    return SceneTweenRef(ref, extra);
}

}  // namespace

SceneTweenRef SceneTweens::MoveLocalX(GameObject& object, float to, double seconds) {
    return Make(
        object, to, seconds, Motion::Travel, [](GameObject& o) { return o.localPosition.x; },
        [](GameObject& o, float v) { o.localPosition.x = v; });
}

SceneTweenRef SceneTweens::MoveLocalY(GameObject& object, float to, double seconds) {
    return Make(
        object, to, seconds, Motion::Travel, [](GameObject& o) { return o.localPosition.y; },
        [](GameObject& o, float v) { o.localPosition.y = v; });
}

SceneTweenRef SceneTweens::MoveLocal(GameObject& object, Vec3 to, double seconds) {
    return Make(
        object, to, seconds, Motion::Travel, [](GameObject& o) { return o.localPosition; },
        [](GameObject& o, Vec3 v) { o.localPosition = v; });
}

SceneTweenRef SceneTweens::Move(GameObject& object, Vec3 worldTo, double seconds) {
    return Make(
        object, worldTo, seconds, Motion::Travel, [](GameObject& o) { return o.WorldPosition(); },
        [](GameObject& o, Vec3 v) { o.SetWorldPosition(v); });
}

SceneTweenRef SceneTweens::Scale(GameObject& object, Vec3 to, double seconds) {
    return Make(
        object, to, seconds, Motion::Resize, [](GameObject& o) { return o.localScale; },
        [](GameObject& o, Vec3 v) { o.localScale = v; });
}

SceneTweenRef SceneTweens::Scale(GameObject& object, float uniform, double seconds) {
    return Scale(object, Vec3{uniform, uniform, uniform}, seconds);
}

SceneTweenRef SceneTweens::Rotate(GameObject& object, float degrees, double seconds) {
    return Make(
        object, degrees, seconds, Motion::Turn, [](GameObject& o) { return o.localRotation; },
        [](GameObject& o, float v) { o.localRotation = v; });
}

SceneTweenRef SceneTweens::Alpha(GameObject& object, float to, double seconds) {
    // Looked up at every step: the component may come or go while the tween runs.
    return Make(
        object, to, seconds, Motion::None,
        [](GameObject& o) {
            if (auto* g = o.GetComponent<CanvasGroup>()) return g->alpha;
            if (auto* i = o.GetComponent<Image>()) return i->colour.a;
            if (auto* t = o.GetComponent<Text>()) return t->colour.a;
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
        object, to, seconds, Motion::None,
        [](GameObject& o) {
            auto* i = o.GetComponent<Image>();
            return i ? i->colour : Colour::White();
        },
        [](GameObject& o, Colour v) {
            if (auto* i = o.GetComponent<Image>()) i->colour = v;
        });
}

}  // namespace Platform
