/*
 * Each call starts one eased alpha tween on the overlay, which runs on after the call returns.
 */
#include "ui/DarkOverlay.h"

#include "platform/scene/SceneTweens.h"

namespace UIToolkit::UI {

using namespace Platform;

void DarkOverlay::FadeIn(GameObject& overlay, float seconds) {
    SceneTweens::Alpha(overlay, ShownAlpha, seconds).SetEase(Ease::InOutCubic);
}

// Only the alpha changes; nothing here deactivates the overlay.
void DarkOverlay::FadeOut(GameObject& overlay, float seconds) {
    SceneTweens::Alpha(overlay, 0, seconds).SetEase(Ease::InOutCubic);
}

}  // namespace UIToolkit::UI
