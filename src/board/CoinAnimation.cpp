/*
 * Flies one coin to the coin counter and pays its amount on landing. SetTotalCoins stores the
 * amount and timing and starts StartAnimaion, which waits, schedules the sound and starts the move
 * and shrink tweens. The end of the move calls BoomComplete, which credits the coins, saves and
 * hides the object. The target comes from Awake, so that has to run before the flight begins.
 */
#include "board/CoinAnimation.h"

#include "board/GameSceneView.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "engage/AudioController.h"
#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "play/GameplayController.h"

namespace QuizView {

using QuizController::GameplayController;

void CoinAnimation::Awake() {
    if (!gameSceneView || !gameSceneView->coinsTxt) return;
    if (Platform::GameObject* counter = gameSceneView->coinsTxt->gameObject().parent()) {
        targetPosition = counter->WorldPosition();
    }
}

// The waiting routine and the scheduled sound both use this object, so neither may outlive it.
void CoinAnimation::OnDestroy() {
    Platform::StopRoutines(this);
    Platform::CancelInvoke(this);
}

void CoinAnimation::SetTotalCoins(int totalCoins, float delayAnim, int soundIndex) {
    Platform::GameObject& coin = gameObject();
    coin.localRotation = 0;
    delayTime = delayAnim;
    earnCoins = totalCoins;
    soundBeatIndex = soundIndex;
    // The last coin starts transparent and is faded in by StartAnimaion.
    if (isLast && coinImage) coinImage->colour = Platform::Colour::White().WithAlpha(0);
    coin.SetActive(true);
    if (!isGameOverCoin) coin.localScale = {FlightScale, FlightScale, FlightScale};
    Platform::StartRoutine(this, StartAnimaion(), "StartAnimaion");
}

Platform::Routine CoinAnimation::StartAnimaion() {
    double soundAfter = 0;
    if (isLast) {
        co_await Platform::WaitForSeconds(0.7);
        if (coinImage) {
            Platform::SceneTweens::ImageColour(coinImage->gameObject(), Platform::Colour::White(),
                                               0.28)
                .SetDelay(delayTime)
                .SetEase(Platform::Ease::InOutCubic);
        }
        co_await Platform::WaitForSeconds(0.3);
        soundAfter = 0.5;
    } else {
        co_await Platform::WaitForSeconds(1.0);
        soundAfter = 0.45;
    }
    // Both branches wait 1.0 s in all, so only the sound differs: with a delay of 0.2 it plays 1.7
    // s after the start for the last coin and 1.65 s for the others.
    Platform::Invoke(this, "SoundPlay", delayTime + soundAfter, [this] { SoundPlay(); });
    Platform::GameObject& coin = gameObject();
    Platform::SceneTweens::Move(coin, targetPosition, FlightTime)
        .SetDelay(delayTime)
        .SetEase(Platform::Ease::InOutCubic)
        .OnComplete([this] { BoomComplete(); });
    Platform::SceneTweens::Scale(coin, LandingScale, ShrinkTime)
        .SetDelay(delayTime)
        .SetEase(Platform::Ease::InOutCubic);
}

void CoinAnimation::SoundPlay() {
    if (AudioController::instance) AudioController::instance->AddCoinsBeatSound(soundBeatIndex);
}

void CoinAnimation::BoomComplete() {
    if (GameplayController* play = GameplayController::instance) {
        play->UpdateCoins(earnCoins);
        // Saved as they land: coins that no post follows (the tutorial's) must survive a kill.
        QuizCore::RunReader("BoomComplete", [] { SaveFile::SaveUserData(); });
        if (isGameOverCoin) {
            play->PackCompletionPaid();
            play->PostGameCoins();
        }
    }
    // Stops the shrink if it is still running, so it does not go on scaling a hidden coin that may
    // be used again.
    Platform::KillTweens(&gameObject());
    gameObject().SetActive(false);
}

}  // namespace QuizView
