#pragma once
// Tweens of plain values on the frame loop (step 7). Position, scale and alpha tweens of scene
// objects are value tweens whose update writes the object (see SceneTweens).
//
// A tween made at time T with delay d and duration D reports from + (to - from) * ease(p), with
// p = (now - T - d) / D clamped to [0, 1], once per frame from the first frame at or after T + d;
// the frame with p = 1 reports exactly `to`, then runs the completion once and the tween is gone.
// Callbacks may start or kill tweens, including their own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/loop/Ease.h"
#include "platform/loop/Owner.h"
#include "platform/loop/Time.h"

namespace Platform {

class Tweens;

// A light reference to a tween by id; calls on a tween that has ended do nothing.
class TweenRef {
  public:
    TweenRef() = default;
    TweenRef(Tweens* tweens, std::uint64_t id) : tweens_(tweens), id_(id) {}

    TweenRef& SetDelay(double seconds);  // a negative delay counts as none
    TweenRef& SetEase(Ease ease);
    TweenRef& OnUpdate(std::function<void(double)> update);
    TweenRef& OnComplete(std::function<void()> complete);
    bool IsActive() const;
    void Kill();
    std::uint64_t Id() const { return id_; }

  private:
    Tweens* tweens_ = nullptr;
    std::uint64_t id_ = 0;
};

class Tweens {
  public:
    explicit Tweens(const FrameClock& clock) : clock_(clock) {}

    // The target is the tween's owner: killing the target (or forgetting the owner) ends it.
    TweenRef Value(Owner target, double from, double to, double seconds);
    // Ends every tween of the target without running completions; with complete=true each first
    // jumps to its end value and runs its completion.
    void Kill(Owner target, bool complete = false);
    bool IsTweening(Owner target) const;
    std::size_t Count() const { return tweens_.size(); }

    void Advance();  // step 7
    void Clear() { tweens_.clear(); }

    // Reduced motion: scene tweens that move, scale or turn an object show the change as a fade
    // instead (see SceneTweens). The flag is read by each tween when it first writes; timings,
    // callbacks and end values stay exactly as they are without it.
    void SetReducedMotion(bool on) { reducedMotion_ = on; }
    bool ReducedMotion() const { return reducedMotion_; }
    // How far the tween is in time, 0 to 1, before its ease (1 for a tween that has ended).
    double ProgressOf(std::uint64_t id) const;
    // A see-through factor a reduced-motion tween lays over its target while it runs; the
    // renderer multiplies the target's alpha by FadeOf, the least factor of its running tweens.
    void SetFade(std::uint64_t id, float fade);
    float FadeOf(Owner target) const;

  private:
    friend class TweenRef;
    struct Entry {
        Owner target;
        double from, to;
        Ticks start, delay, duration;
        Ease ease = Ease::OutExpo;
        double progress = 0;
        float fade = 1;
        // Shared so a frame can hold on to the callback while it runs, even if it kills the tween.
        std::shared_ptr<std::function<void(double)>> update;
        std::function<void()> complete;
    };
    Entry* Find(std::uint64_t id);
    void Step(std::uint64_t id, bool forceEnd);

    const FrameClock& clock_;
    std::map<std::uint64_t, Entry> tweens_;
    std::vector<std::uint64_t> scratch_;
    std::uint64_t nextId_ = 0;
    bool reducedMotion_ = false;
    std::size_t fading_ = 0;  // entries whose fade is below 1, at most (counted again each frame)
};

}  // namespace Platform
