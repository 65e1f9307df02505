/*
 * Sets the look of one reward cell from calls made by its owner; it decides nothing about which
 * day is due.
 */
#include "engage/RewardDay.h"

#include <string>

#include "platform/loop/Loop.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"

namespace QuizView {

void RewardDay::OnDestroy() {
    // The stamp tween runs on the mark, a separate object, so it is stopped here.
    if (collectedMark) Platform::KillTweens(collectedMark);
}

void RewardDay::SetCoinValue(int value) {
    rewardCoins = value;
    if (coinValueTxt) coinValueTxt->text = " +" + std::to_string(value);
}

void RewardDay::CollectReward() {
    if (canvasGroup) canvasGroup->alpha = CollectedAlpha;
    if (collectedMark) collectedMark->SetActive(true);
}

void RewardDay::ClearReward() {
    if (canvasGroup) canvasGroup->alpha = 1;
    if (collectedMark) collectedMark->SetActive(false);
}

// Shows the mark without dimming the cell, unlike CollectReward.
void RewardDay::CurrentDay() {
    if (collectedMark) collectedMark->SetActive(true);
}

void RewardDay::SetOffered(bool offered) {
    if (todayMark) todayMark->SetActive(offered);
}

void RewardDay::CheckMarkStampEffect() {
    if (!collectedMark) return;
    collectedMark->SetActive(true);
    // Starts from nothing, waits 0.5 s, then grows for 0.3 s to a scale of 0.9, so the stamp ends
    // after 0.8 s.
    collectedMark->localScale = {0, 0, 0};
    Platform::SceneTweens::Scale(*collectedMark, 0.9f, 0.3)
        .SetDelay(0.5)
        .SetEase(Platform::Ease::OutBack);
}

}  // namespace QuizView
