/*
 * Moves numbers from one value to another over game time and reports them to callbacks. Tweens
 * live in a map by rising id, and a TweenRef holds only the id, looking the entry up on each use.
 * Advance steps the ids present when it starts, and Step computes the value, calls back and
 * removes a finished tween. Callbacks may change the map, so loops that run them walk copied ids.
 */
#include "platform/loop/Tween.h"

#include <algorithm>
#include <vector>

#include "platform/loop/Guarded.h"

namespace Platform {

TweenRef& TweenRef::SetDelay(double seconds) {
    if (auto* e = tweens_ ? tweens_->Find(id_) : nullptr)
        e->delay = std::max<Ticks>(SecondsToTicks(seconds), 0);
    return *this;
}

TweenRef& TweenRef::SetEase(Ease ease) {
    if (auto* e = tweens_ ? tweens_->Find(id_) : nullptr) e->ease = ease;
    return *this;
}

TweenRef& TweenRef::OnUpdate(std::function<void(double)> update) {
    if (auto* e = tweens_ ? tweens_->Find(id_) : nullptr)
        e->update = std::make_shared<std::function<void(double)>>(std::move(update));
    return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> complete) {
    if (auto* e = tweens_ ? tweens_->Find(id_) : nullptr) e->complete = std::move(complete);
    return *this;
}

bool TweenRef::IsActive() const {
    return tweens_ && tweens_->Find(id_) != nullptr;
}

void TweenRef::Kill() {
    if (tweens_) tweens_->tweens_.erase(id_);
}

Tweens::Entry* Tweens::Find(std::uint64_t id) {
    auto it = tweens_.find(id);
    return it == tweens_.end() ? nullptr : &it->second;
}

TweenRef Tweens::Value(Owner target, double from, double to, double seconds) {
    // Ids start at 1, so the id 0 of a default TweenRef matches no tween.
    const std::uint64_t id = ++nextId_;
    tweens_.emplace(id, Entry{target,
                              from,
                              to,
                              clock_.now,
                              0,
                              std::max<Ticks>(SecondsToTicks(seconds), 0),
                              Ease::OutExpo,
                              0,
                              1,
                              {},
                              {}});
    return TweenRef(this, id);
}

void Tweens::Kill(Owner target, bool complete) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, e] : tweens_) {
        if (e.target == target) ids.push_back(id);
    }
    // Tweens that a completion starts on the same target are not in `ids` and survive; one that a
    // callback has already removed is skipped by Step.
    for (std::uint64_t id : ids) {
        if (complete) {
            Step(id, true);
        } else {
            tweens_.erase(id);
        }
    }
}

bool Tweens::IsTweening(Owner target) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& kv) { return kv.second.target == target; });
}

void Tweens::Step(std::uint64_t id, bool forceEnd) {
    Entry* e = Find(id);
    if (!e) return;
    // With start 100, delay 20, duration 50 and now 145, elapsed is 25 and progress 0.5.
    const Ticks elapsed = clock_.now - e->start - e->delay;
    if (elapsed < 0 && !forceEnd) return;
    // A zero duration ends here at once, so the divisions below never see 0.
    const bool ends = forceEnd || elapsed >= e->duration;
    e->progress = ends ? 1.0 : static_cast<double>(elapsed) / static_cast<double>(e->duration);
    // The end reports `to` itself, free of the ease's rounding.
    const double value =
        ends
            ? e->to
            : e->from + (e->to - e->from) * Evaluate(e->ease, static_cast<double>(elapsed) /
                                                                  static_cast<double>(e->duration));
    if (!ends) {
        if (e->update) {
            auto update = e->update;  // the callback may kill this tween
            RunGuarded("Tween update", [&] { (*update)(value); });
        }
        return;
    }
    // Taken out first so a completion that starts a new tween on the same target is not touched.
    Entry done = std::move(*e);
    // From here the tween's ref is inactive, even inside its last update.
    tweens_.erase(id);
    if (done.update) RunGuarded("Tween update", [&] { (*done.update)(value); });
    if (done.complete) RunGuarded("Tween completion", done.complete);
}

double Tweens::ProgressOf(std::uint64_t id) const {
    const auto it = tweens_.find(id);
    return it == tweens_.end() ? 1.0 : it->second.progress;
}

void Tweens::SetFade(std::uint64_t id, float fade) {
    if (Entry* e = Find(id)) {
        // Counts only drops below 1; a fade raised again or a removed tween stays counted until
        // Advance recounts. The count may be too high but not too low, which the shortcut in
        // FadeOf relies on.
        if (fade < 1 && e->fade >= 1) ++fading_;
        e->fade = fade;
    }
}

float Tweens::FadeOf(Owner target) const {
    if (fading_ == 0) return 1;
    float fade = 1;
    for (const auto& [id, e] : tweens_) {
        if (e.target == target) fade = std::min(fade, e.fade);
    }
    return fade;
}

void Tweens::Advance() {
    if (tweens_.empty()) {
        fading_ = 0;
        return;
    }
    // A member scratch list, swapped out so a nested Advance (there is none today) stays correct.
    std::vector<std::uint64_t> ids;
    ids.swap(scratch_);
    ids.clear();
    // Tweens started by callbacks during this pass get their first step in the next one.
    for (const auto& kv : tweens_) ids.push_back(kv.first);
    for (std::uint64_t id : ids) Step(id, false);
    // Hands the buffer back so its capacity serves the next frame.
    scratch_.swap(ids);
    fading_ = static_cast<std::size_t>(std::count_if(
        tweens_.begin(), tweens_.end(), [](const auto& kv) { return kv.second.fade < 1; }));
}

}  // namespace Platform
