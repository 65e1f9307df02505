#include "board/GamePlayPopUp.h"

#include <utility>

#include "core/Translations.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "ui/ActionEvents.h"

namespace QuizView {

GamePlayPopUp* GamePlayPopUp::instance = nullptr;

namespace {
const Platform::StaticState::Reset registered{[] { GamePlayPopUp::instance = nullptr; }};
}  // namespace

GamePlayPopUp::~GamePlayPopUp() {
    Platform::StaticState::Release(instance, this);
}

void GamePlayPopUp::Awake() {
    Platform::StaticState::Claim(instance, this);
    gameObject().localScale = {0, 0, 0};
    if (blocker) blocker->SetActive(false);
}

void GamePlayPopUp::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void GamePlayPopUp::DisplayPopUp(const std::string& description, const std::string& actionTitle,
                                 const std::string& cancelTitle, std::function<void()> onAction) {
    if (blocker) blocker->SetActive(true);
    Platform::SceneTweens::Scale(gameObject(), 1.0f, ScaleTime).SetEase(Platform::Ease::OutCubic);
    action = std::move(onAction);
    QuizCore::Translations::Show(txtDescription, description);
    QuizCore::Translations::Show(txtAction, actionTitle);
    if (txtCancel) {
        QuizCore::Translations::Show(txtCancel, cancelTitle);
        // The button is the label's parent: the object that holds it.
        if (Platform::GameObject* button = txtCancel->gameObject().parent())
            button->SetActive(!cancelTitle.empty());
    }
}

void GamePlayPopUp::ActionClickEvent() {
    // The action may open the dialog again; it is copied so that it may replace itself.
    if (std::function<void()> run = action) run();
    Shrink();
}

void GamePlayPopUp::CancelClickEvent() {
    Shrink();
    // Cancel raises the fade-out event itself; the confirm path does not, so that is left to the
    // action.
    ActionEvents::FadeOutEvent(0.5f);
}

void GamePlayPopUp::Shrink() {
    // The blocker goes with the dialog, unless the dialog was shown again meanwhile.
    Platform::SceneTweens::Scale(gameObject(), 0.0f, ScaleTime)
        .SetEase(Platform::Ease::OutCubic)
        .OnComplete([this] {
            if (blocker && gameObject().localScale.x == 0) blocker->SetActive(false);
        });
}

}  // namespace QuizView
