#pragma once
// The tutorial's pointing hand: shown at a point, it pulses once (a press) and hides itself about
// 2.85 s later.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec3.h"

namespace QuizView {

class HandAnimation : public Platform::Behaviour {
  public:
    static constexpr double PressDelay = 1.0;
    static constexpr double PressTime = 0.35;
    static constexpr float PressScale = 0.75f;
    // From the start of the press to the start of the release.
    static constexpr double ReleaseDelay = 1.0;
    static constexpr double HideAfterRelease = 0.5;
    // Shown to hidden: 1 + 1 + 0.35 + 0.5 s.
    static constexpr double VisibleTime = PressDelay + ReleaseDelay + PressTime + HideAfterRelease;

    void OnDestroy() override;

    // Moves the hand's point to `objPosition` (world units) and shows it, starting its pulse.
    void SetHandPosition(Platform::Vec3 objPosition);
    void Hide();
};

}  // namespace QuizView
