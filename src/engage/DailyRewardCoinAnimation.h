#pragma once
// One coin of the daily reward's burst: it flies from the day's cell to the coin counter; the
// one coin marked isLast pays the day's amount when it lands.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec3.h"

namespace QuizView {

class DailyRewardView;

class DailyRewardCoinAnimation : public Platform::Behaviour {
  public:
    static constexpr double FlightTime = 0.4;
    static constexpr double SoundLead = 0.38;

    // Scene values.
    DailyRewardView* dailyRewardView = nullptr;
    int soundBeatIndex = 0;
    bool isLast = false;

    // World position of the coin counter, taken when the coin first flies.
    Platform::Vec3 targetPosition{};
    float delayTime = 0;
    int earnCoins = 0;

    void OnDestroy() override;

    void SetTotalCoins(int totalCoins, float delayAnim, int soundIndex);
    void SoundPlay();
    void MoveComplete();

  private:
    bool hasTarget_ = false;
};

}  // namespace QuizView
