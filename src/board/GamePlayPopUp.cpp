/*
 * Runs the scene's shared message dialog, reached through a static pointer that Awake sets.
 * DisplayPopUp stores the texts and the confirm action and scales the dialog up; both buttons end
 * in Shrink, which scales it away again. An empty cancel title hides the cancel button, so the
 * same dialog serves as a question or as a plain notice.
 */
#include "board/GamePlayPopUp.h"

#include <utility>

#include "platform/GameObject.h"
#include "platform/Loop.h"
#include "platform/SceneTweens.h"
#include "platform/StaticState.h"
#include "platform/Text.h"
#include "ui/ActionEvents.h"

namespace QuizView {

GamePlayPopUp* GamePlayPopUp::instance = nullptr;

namespace {
const bool registered = Platform::StaticState::Register([] { GamePlayPopUp::instance = nullptr; });
}  // namespace

GamePlayPopUp::~GamePlayPopUp() {
    if (instance == this) instance = nullptr;
}

void GamePlayPopUp::Awake() {
    instance = this;
    gameObject().localScale = {0, 0, 0};
}

void GamePlayPopUp::OnDestroy() {
    // Only the current instance clears the pointer: if a newer dialog has already taken it in
    // Awake, destroying the older one leaves it alone.
    if (instance == this) instance = nullptr;
}

void GamePlayPopUp::DisplayPopUp(const std::string& description, const std::string& actionTitle,
                                 const std::string& cancelTitle, std::function<void()> onAction) {
    Platform::SceneTweens::Scale(gameObject(), 1.0f, ScaleTime).SetEase(Platform::Ease::OutCubic);
    action = std::move(onAction);
    if (txtDescription) txtDescription->text = description;
    if (txtAction) txtAction->text = actionTitle;
    if (txtCancel) {
        txtCancel->text = cancelTitle;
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
    Platform::SceneTweens::Scale(gameObject(), 0.0f, ScaleTime).SetEase(Platform::Ease::OutCubic);
}

}  // namespace QuizView
