#include "ui/SpinAnimator.h"

#include <cmath>
#include <numbers>

#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"

namespace UIToolkit::UI {

bool SpinAnimator::GetBool(const std::string& name) const {
    auto it = parameters_.find(name);
    return it != parameters_.end() && it->second;
}

void SpinAnimator::Update() {
    const bool spinning = GetBool("spinning");
    const bool reduced = spinning && Platform::Loop::Current().GetTweens().ReducedMotion();
    if (!reduced) EndPulse();
    if (!spinning) return;
    if (reduced) {
        Pulse();
        return;
    }
    Platform::GameObject& o = gameObject();
    // Kept within one turn so a spinner left running for hours does not lose float precision.
    const double turned =
        o.localRotation - degreesPerSecond * Platform::Loop::Current().DeltaTime();
    o.localRotation = static_cast<float>(std::fmod(turned, 360.0));
}

void SpinAnimator::Pulse() {
    auto* image = gameObject().GetComponent<Platform::Image>();
    if (!image || pulseSeconds <= 0) return;
    if (!restAlpha_) {
        restAlpha_ = image->colour.a;
        pulseTime_ = 0;
    }
    // Kept within one round, like the angle.
    pulseTime_ = std::fmod(pulseTime_ + Platform::Loop::Current().DeltaTime(), pulseSeconds);
    // 0 at the start and the end of a round, 1 halfway, with no jump where rounds meet.
    const double depth = (1 - std::cos(2 * std::numbers::pi * pulseTime_ / pulseSeconds)) / 2;
    image->colour.a = static_cast<float>(*restAlpha_ * (1 - (1 - PulseDim) * depth));
}

void SpinAnimator::EndPulse() {
    if (!restAlpha_) return;
    if (auto* image = gameObject().GetComponent<Platform::Image>()) image->colour.a = *restAlpha_;
    restAlpha_.reset();
}

}  // namespace UIToolkit::UI
