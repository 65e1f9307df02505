#include "board/GameSceneView.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Loop.h"

namespace QuizView {

void GameSceneView::DisableHintsButtons() {
    Platform::CancelInvoke(this, "CheckRewardAdsLoadOrNot");
    if (hintCoinButton) hintCoinButton->interactable = false;
    if (adsButton) adsButton->interactable = false;
}

void GameSceneView::EnableHintButtons() {
    if (hintCoinButton) hintCoinButton->interactable = true;
    CheckRewardAdsLoadOrNot();
}

void GameSceneView::CheckRewardAdsLoadOrNot() {
    // Completed by the coin store's ads manager (GoolgeAdsManager::instance->isRewardLoad); with no
    // video network yet, no video is ever ready.
    const bool isRewardLoad = false;
    if (isRewardLoad) {
        if (adsImage) adsImage->colour = Platform::Colour::White();
        if (adsButton) adsButton->interactable = true;
        return;
    }
    if (adsImage) adsImage->colour = {214.0f / 255.0f, 214.0f / 255.0f, 214.0f / 255.0f, 1.0f};
    if (adsButton) adsButton->interactable = false;
    Platform::Invoke(this, "CheckRewardAdsLoadOrNot", 2.0, [this] { CheckRewardAdsLoadOrNot(); });
}

}  // namespace QuizView
