/*
 * Shows the end-of-pack dialog and, on its button, fades it, launches the completion coin and
 * leaves the screen. The steps form a chain: the tap starts the fade, the fade's value of 0 starts
 * the coin and a delayed call, and that call goes back and collapses the dialog. Each step starts
 * the next, so the exit depends on the fade reaching 0.
 */
#include "board/GameCompletePopUp.h"

#include "board/GameSceneView.h"
#include "core/Translations.h"
#include "engage/AudioController.h"
#include "platform/loop/Loop.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "ui/ActionEvents.h"

namespace QuizView {

void GameCompletePopUp::Start() {
    gameObject().localScale = {0, 0, 0};
    if (blocker) blocker->SetActive(false);
}

void GameCompletePopUp::OnDestroy() {
    // The delayed exit and the fade both hold this object in their callbacks, so neither may
    // outlive it.
    Platform::CancelInvoke(this);
    Platform::KillTweens(this);
}

void GameCompletePopUp::DisplayPopUp(const std::string& description) {
    closing_ = false;
    if (blocker) blocker->SetActive(true);
    if (AudioController* audio = AudioController::instance)
        audio->PlaySoundEffect(audio->packComplete);
    if (canvasGroup) canvasGroup->alpha = 1;
    QuizCore::Translations::Show(txtDescription, description);
    Platform::SceneTweens::Scale(gameObject(), 1.0f, GrowTime).SetEase(Platform::Ease::OutCubic);
}

void GameCompletePopUp::OkayClick() {
    if (closing_) return;
    closing_ = true;
    if (AudioController* audio = AudioController::instance) audio->PlaySoundEffect(audio->tapOpen);
    testAnim();
    ActionEvents::FadeOutEvent(0.5f);
}

void GameCompletePopUp::testAnim() {
    Platform::TweenValue(this, 1.0, 0.0, FadeTime)
        .SetEase(Platform::Ease::Linear)
        .OnUpdate([this](double value) { tweenOnUpdateCallBack(static_cast<float>(value)); });
}

void GameCompletePopUp::tweenOnUpdateCallBack(float newValue) {
    if (canvasGroup) canvasGroup->alpha = newValue;
    // Values above 0 only dim the card. The coin and the exit wait for the last one, when the card
    // can no longer be seen.
    if (newValue != 0.0f) return;
    if (gameSceneView) gameSceneView->GameOverCoinAnimation();
    Platform::Invoke(this, "BackToMainScreen", BackDelay, [this] { BackToMainScreen(); });
}

void GameCompletePopUp::BackToMainScreen() {
    if (gameSceneView) gameSceneView->Back();
    // Back to scale 0, so that the next showing grows from nothing; DisplayPopUp restores the
    // alpha that the fade left at 0.
    gameObject().localScale = {0, 0, 0};
    if (blocker) blocker->SetActive(false);
}

}  // namespace QuizView
