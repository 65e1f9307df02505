/*
 * Flies a single coin to the counter with a delayed tween and plays its sound just before it
 * arrives. SetTotalCoins starts both timers, and MoveComplete ends the flight by paying if this
 * coin is the last, then hiding the coin.
 */
#include "engage/DailyRewardCoinAnimation.h"

#include "engage/AudioController.h"
#include "engage/DailyRewardView.h"
#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "play/GameplayController.h"

namespace QuizView {

using QuizController::GameplayController;

void DailyRewardCoinAnimation::OnDestroy() {
    Platform::CancelInvoke(this);
}

void DailyRewardCoinAnimation::SetTotalCoins(int totalCoins, float delayAnim, int soundIndex) {
    earnCoins = totalCoins;
    delayTime = delayAnim;
    soundBeatIndex = soundIndex;
    Platform::GameObject& coin = gameObject();
    // hasTarget_ is set only once a position has been read, so a flight without a counter object
    // leaves the lookup to the next one.
    if (!hasTarget_ && dailyRewardView && dailyRewardView->coinButtonObj) {
        targetPosition = dailyRewardView->coinButtonObj->WorldPosition();
        hasTarget_ = true;
    }
    coin.SetActive(true);
    Platform::KillTweens(&coin);
    Platform::SceneTweens::Move(coin, targetPosition, FlightTime)
        .SetDelay(delayTime)
        .SetEase(Platform::Ease::InOutCubic)
        .OnComplete([this] { MoveComplete(); });
    // The old timer goes first, so a restarted coin sounds once. With a delay of 1.4 s the sound
    // comes at 1.78 s and the landing at 1.8 s.
    Platform::CancelInvoke(this, "SoundPlay");
    Platform::Invoke(this, "SoundPlay", delayTime + SoundLead, [this] { SoundPlay(); });
}

void DailyRewardCoinAnimation::SoundPlay() {
    if (AudioController::instance) AudioController::instance->AddCoinsBeatSound(soundBeatIndex);
}

void DailyRewardCoinAnimation::MoveComplete() {
    if (isLast) {
        if (GameplayController* play = GameplayController::instance) {
            play->UpdateCoins(earnCoins);
            play->PostGameCoins();
        }
    }
    gameObject().SetActive(false);
}

}  // namespace QuizView
