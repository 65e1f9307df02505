#pragma once
// One day cell of the daily reward pop-up: the day's amount, its collected mark and the place the
// coin burst starts from.
#include "platform/scene/Behaviour.h"

namespace Platform {
class CanvasGroup;
class GameObject;
class Text;
}  // namespace Platform

namespace QuizView {

class RewardDay : public Platform::Behaviour {
  public:
    // Dimmed, but not so far that its texts stop reading (4.5:1): the mark says it is taken.
    static constexpr float CollectedAlpha = 0.85f;

    // Scene values.
    Platform::CanvasGroup* canvasGroup = nullptr;
    Platform::GameObject* collectedMark = nullptr;
    // Shown on the day the pop-up offers now, so the player sees which reward is today's.
    Platform::GameObject* todayMark = nullptr;
    Platform::Text* coinValueTxt = nullptr;
    int rewardCoins = 0;
    Platform::GameObject* coinImage = nullptr;

    void OnDestroy() override;

    // Keeps the amount and shows it as " +" and the digits.
    void SetCoinValue(int value);
    // Dimmed, with the mark.
    void CollectReward();
    // Not collected: full colour, no mark.
    void ClearReward();
    void CurrentDay();
    // Marks this cell as the day offered now, or not.
    void SetOffered(bool offered);
    void CheckMarkStampEffect();
};

}  // namespace QuizView
