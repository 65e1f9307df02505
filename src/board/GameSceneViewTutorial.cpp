// The first-run tutorial on the board: which tiles and slots may be tapped at each step, the
// checks after each letter, and the pointing hand.
#include <random>

#include "board/AnswerCharacters.h"
#include "board/GameSceneView.h"
#include "board/HandAnimation.h"
#include "board/QuestionCharacter.h"
#include "board/TutorialManager.h"
#include "core/BoardText.h"
#include "core/Translations.h"
#include "core/UserGameData.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Text.h"

namespace QuizView {

using Platform::GameObject;
using QuizCore::UserGameData;

namespace {

// A tile without a button is skipped, but the tile pointers themselves must not be null.
void SetTappable(const std::vector<QuestionCharacter*>& tiles, bool on) {
    for (QuestionCharacter* tile : tiles) {
        if (tile->questionButton) tile->questionButton->interactable = on;
    }
}

}  // namespace

// Prepares the board for the current tutorial step. Steps 0 and 1 are guided: no bottom container,
// and a hand that keeps pointing. Later steps get the bottom container and five columns, and no
// hand is started.
void GameSceneView::SetUpTutorialBoard() {
    // Step 0 uses this as the index of the next pool tile to unlock, step 1 as the number of
    // answer slots to check, so both must begin at zero.
    tutorialQuestionSlotNo = 0;
    Platform::Invoke(this, "SetRevealParts", RevealDelay, [this] { SetRevealParts(); });
    // A hand left pointing by the previous question stops with it.
    StopTutorialHand();
    const int step = UserGameData::tutorialIndex;
    if (step == 0 || step == 1) {
        if (step == 1 && questionGridLayout) questionGridLayout->columnCount = 7;
        if (bottomContainer) bottomContainer->SetActive(false);
        // Step 0 begins with the pool locked because a picture tile has to be uncovered first;
        // CheckTutorialIndex then unlocks letters one at a time. Step 1 opens them together.
        const bool on = step == 1;
        SetTappable(questionCharacters, on);
        // Only the slots the answer needs are switched; without a question the length is 0 and no
        // slot changes.
        const std::size_t letters =
            currentQuestionData ? BoardText::Length(currentQuestionData->answer) : std::size_t{0};
        for (std::size_t i = 0; i < letters && i < answerCharacters.size(); ++i) {
            if (answerCharacters[i]->answerButton)
                answerCharacters[i]->answerButton->interactable = on;
        }
        // The hand hides itself after each pulse, so it is the repeat that brings it back until
        // StopTutorialHand cancels it.
        Platform::InvokeRepeating(this, "SetHandPositions", HandFirstDelay, HandPeriod,
                                  [this] { SetHandPositions(); });
        return;
    }
    if (questionGridLayout) questionGridLayout->columnCount = 5;
    if (bottomContainer) bottomContainer->SetActive(true);
}

void GameSceneView::CheckTutorialIndex() {
    switch (UserGameData::tutorialIndex) {
        case 0: {
            // Pool tiles open in index order: with the counter at 0 the first reveal unlocks tile
            // 0, and a call with the counter at 2 unlocks tile 2. Past the end of the pool nothing
            // is unlocked.
            const int next = tutorialQuestionSlotNo;
            if (next >= 0 && static_cast<std::size_t>(next) < questionCharacters.size()) {
                if (Platform::Button* button =
                        questionCharacters[static_cast<std::size_t>(next)]->questionButton)
                    button->interactable = true;
            }
            // The player has found the pool: the hand goes, and does not come back.
            if (tutorialQuestionSlotNo == 1) StopTutorialHand();
            break;
        }
        case 1: {
            StopTutorialHand();
            const TutorialManager* tutorial = TutorialManager::instance;
            // Entry 1 is read below, so the list needs at least two entries and that entry needs
            // its question.
            if (!tutorial || tutorial->tutorialQuestionList.size() < 2 ||
                !tutorial->tutorialQuestionList[1].questionData) {
                break;
            }
            const std::vector<std::string>& expected =
                tutorial->tutorialQuestionList[1].questionData->correct_answer;
            // Compares the slots filled so far from the left: with the counter at 3, slots 0, 1
            // and 2 are checked. The first mismatch locks the pool and shows the tip, and the
            // later slots are not looked at. The lock lasts until ActiveButtons lifts it.
            for (int i = 0; i < tutorialQuestionSlotNo; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (at >= answerCharacters.size()) break;
                // A slot beyond the expected letters has nothing to match, so a letter in it
                // counts as wrong.
                const std::string want = at < expected.size() ? expected[at] : std::string();
                if (answerCharacters[at]->GetCharacter() != want) {
                    SetTappable(questionCharacters, false);
                    ShowTutorialTip(true);
                    break;
                }
            }
            break;
        }
        default:
            break;
    }
}

// Runs on each repeat and decides afresh where to point: a random picture tile at step 0 until one
// is uncovered, then the first pool tile, which is also the target throughout step 1.
void GameSceneView::SetHandPositions() {
    if (!tutorialHand) return;
    const int step = UserGameData::tutorialIndex;
    if (step == 0 && !isTutorialRevel) {
        if (revealParts.empty()) return;
        // Both ends are included, so five tiles give 0 to 4. The empty check must come first,
        // since size() - 1 would wrap round on an empty list.
        std::uniform_int_distribution<std::size_t> pick(0, revealParts.size() - 1);
        if (GameObject* tile = revealParts[pick(handRandom_)])
            tutorialHand->SetHandPosition(tile->WorldPosition());
        return;
    }
    if ((step == 0 || step == 1) && !questionCharacters.empty()) {
        Platform::Vec3 at = questionCharacters.front()->gameObject().WorldPosition();
        at.y -= 0.06f;
        tutorialHand->SetHandPosition(at);
    }
}

void GameSceneView::StopTutorialHand() {
    // The repeat has to be cancelled too; hiding alone would last only until its next run showed
    // the hand again.
    Platform::CancelInvoke(this, "SetHandPositions");
    if (tutorialHand) tutorialHand->Hide();
}

void GameSceneView::ShowTutorialTip(bool on) {
    if (on && tutorialTipText) QuizCore::Translations::Show(tutorialTipText, WrongLetterTip);
    if (tutorialTip) tutorialTip->SetActive(on);
}

void GameSceneView::ActiveTutorialQuestion() {
    Platform::Invoke(this, "ActiveButtons", 0.4, [this] { ActiveButtons(); });
}

void GameSceneView::ActiveButtons() {
    // The step is tested when the delay has run out, not when it was started, so a tutorial that
    // has moved on meanwhile is left alone.
    if (UserGameData::tutorialIndex != 1) return;
    // Checking starts over from slot 0, together with undoing the lock and the tip that a wrong
    // letter set in CheckTutorialIndex.
    tutorialQuestionSlotNo = 0;
    SetTappable(questionCharacters, true);
    ShowTutorialTip(false);
}

}  // namespace QuizView
