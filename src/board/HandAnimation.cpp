/*
 * Plays one press of the pointing hand using two delayed scale tweens and a timer that hides it.
 * Each new position first drops the tweens and timer of the last one, so the pulse starts from the
 * beginning.
 */
#include "board/HandAnimation.h"

#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"

namespace QuizView {

void HandAnimation::OnDestroy() {
    Platform::CancelInvoke(this);
}

void HandAnimation::SetHandPosition(Platform::Vec3 objPosition) {
    Platform::GameObject& hand = gameObject();
    Platform::KillTweens(&hand);
    // A timer left from the previous position would hide the hand in the middle of this pulse.
    Platform::CancelInvoke(this, "Hide");
    hand.SetWorldPosition(objPosition);
    hand.localScale = {1, 1, 1};
    hand.SetActive(true);
    // Both tweens are queued now and kept apart by their delays: shrink from 1.0 to 1.35 s, grow
    // back from 2.0 to 2.35 s, hide at 2.85 s.
    Platform::SceneTweens::Scale(hand, PressScale, PressTime)
        .SetDelay(PressDelay)
        .SetEase(Platform::Ease::Linear);
    Platform::SceneTweens::Scale(hand, 1.0f, PressTime)
        .SetDelay(PressDelay + ReleaseDelay)
        .SetEase(Platform::Ease::Linear);
    Platform::Invoke(this, "Hide", VisibleTime, [this] { Hide(); });
}

void HandAnimation::Hide() {
    Platform::CancelInvoke(this, "Hide");
    Platform::KillTweens(&gameObject());
    gameObject().SetActive(false);
}

}  // namespace QuizView
