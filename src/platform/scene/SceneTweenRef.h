#pragma once
// The TweenRef of a tween that writes a scene object. Its OnUpdate adds to the write instead of
// replacing it, and the chained setters keep this type so that OnUpdate stays the added one.
#include <functional>
#include <memory>
#include <utility>

#include "platform/loop/Tween.h"

namespace Platform {

class SceneTweenRef : public TweenRef {
  public:
    SceneTweenRef(TweenRef ref, std::shared_ptr<std::function<void(double)>> extra)
        : TweenRef(ref), extra_(std::move(extra)) {}

    SceneTweenRef& SetDelay(double seconds) {
        TweenRef::SetDelay(seconds);
        return *this;
    }
    SceneTweenRef& SetEase(Ease ease) {
        TweenRef::SetEase(ease);
        return *this;
    }
    SceneTweenRef& OnComplete(std::function<void()> complete) {
        TweenRef::OnComplete(std::move(complete));
        return *this;
    }
    // Runs after each write, with the eased progress (0 at the start, 1 at the end).
    SceneTweenRef& OnUpdate(std::function<void(double)> update) {
        if (extra_) *extra_ = std::move(update);
        return *this;
    }

  private:
    std::shared_ptr<std::function<void(double)>> extra_;
};

}  // namespace Platform
