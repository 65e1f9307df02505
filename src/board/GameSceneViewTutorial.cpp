#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "core/UserGameData.h"
#include "platform/Button.h"
#include "platform/Loop.h"

namespace QuizView {

using QuizCore::UserGameData;

void GameSceneView::CheckTutorialIndex() {
    // Completed by the first-run tutorial: which tile opens next, the wrong-letter freeze and the
    // pointing hand.
}

void GameSceneView::ActiveTutorialQuestion() {
    Platform::Invoke(this, "ActiveButtons", 0.4, [this] { ActiveButtons(); });
}

void GameSceneView::ActiveButtons() {
    if (UserGameData::tutorialIndex != 1) return;
    tutorialQuestionSlotNo = 0;
    for (QuestionCharacter* tile : questionCharacters) {
        if (tile->questionButton) tile->questionButton->interactable = true;
    }
}

}  // namespace QuizView
