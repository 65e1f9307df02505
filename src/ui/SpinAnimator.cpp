#include "ui/SpinAnimator.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Loop.h"

namespace UIToolkit::UI {

bool SpinAnimator::GetBool(const std::string& name) const {
    auto it = parameters_.find(name);
    return it != parameters_.end() && it->second;
}

void SpinAnimator::Update() {
    if (!GetBool("spinning")) return;
    Platform::GameObject& o = gameObject();
    // Kept within one turn so a spinner left running for hours does not lose float precision.
    const double turned =
        o.localRotation - degreesPerSecond * Platform::Loop::Current().DeltaTime();
    o.localRotation = static_cast<float>(std::fmod(turned, 360.0));
}

}  // namespace UIToolkit::UI
