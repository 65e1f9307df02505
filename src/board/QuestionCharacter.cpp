/*
 * Runs one letter tile of the pool, from receiving a letter to handing it to the play controller
 * and getting it back. Two flags steer it: isClick blocks taps while the letter is placed, and
 * isHintUse keeps the tile from returning after a wrong answer. Taking and returning are shown by
 * scale alone, and each scale change cancels the opposite one still waiting. The tile hears of
 * resets and judged answers through two static events, which it must leave before it dies.
 */
#include "board/QuestionCharacter.h"

#include "engage/AudioController.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "play/GameplayController.h"

namespace QuizView {

using QuizController::GameplayController;

// The event handles are left out on purpose: with the same handles, destroying the copy would
// remove the original tile's subscriptions.
QuestionCharacter::QuestionCharacter(const QuestionCharacter& other)
    : Behaviour(other),
      questionSlot(other.questionSlot),
      index(other.index),
      currentChar(other.currentChar),
      isHintUse(other.isHintUse),
      questionButton(other.questionButton),
      isClick(other.isClick) {}

QuestionCharacter::~QuestionCharacter() {
    Unsubscribe();
}

void QuestionCharacter::Awake() {
    if (questionButton) questionButton->onClick.Add([this] { ClickOnSlot(false); });
    // A hidden tile takes no part in the question, so it lets the broadcasts pass.
    resetHandle_ = GameplayController::resetGame.Add([this] {
        if (shown()) Reset();
    });
    updateHandle_ = GameplayController::updateAns.Add([this](bool value) {
        if (shown()) UpdateAnswer(value);
    });
}

void QuestionCharacter::OnDestroy() {
    Unsubscribe();
}

// Called from both OnDestroy and the destructor; zeroing the handles makes the second call do
// nothing.
void QuestionCharacter::Unsubscribe() {
    if (resetHandle_) GameplayController::resetGame.Remove(resetHandle_);
    if (updateHandle_) GameplayController::updateAns.Remove(updateHandle_);
    resetHandle_ = updateHandle_ = 0;
}

// After cloning, these pointers still name the source tile's parts until the map translates them.
void QuestionCharacter::RemapReferences(const Platform::CloneMap& map) {
    questionSlot = map(questionSlot);
    questionButton = map(questionButton);
}

// A tile shrunk to scale 0 still counts as shown, because scaling does not deactivate its object.
// Taken tiles therefore still receive the broadcasts.
bool QuestionCharacter::shown() const {
    return gameObject().activeSelf();
}

void QuestionCharacter::SetCharacter(const std::string& str) {
    if (questionSlot) questionSlot->text = str;
    currentChar = str;
    isClick = false;
    if (str != "?") {
        isHintUse = false;
        // The 0.22 s wait is longer than the 0.2 s shrink, so a shrink started just before can
        // finish before the tile grows with its new letter.
        Platform::Invoke(this, "ScaleUpAnimation", GrowDelay, [this] { ScaleUpAnimation(); });
    } else {
        ScaleDownAnimation();
        isHintUse = true;
    }
}

void QuestionCharacter::ClickOnSlot(bool hint) {
    if (isClick) return;
    // Set before AnswerClick, because the judge may call Reset or UpdateAnswer within it and clear
    // the flag; setting it afterwards would leave a returned tile deaf to taps.
    isClick = true;
    ScaleDownAnimation();
    // The judge may empty this tile (resetGame) before the call returns, so hand over a copy.
    const std::string letter = currentChar;
    if (GameplayController::instance)
        GameplayController::instance->AnswerClick(letter, index, hint);
    if (!hint) {
        if (AudioController::instance) AudioController::instance->TapLetterSound();
    } else {
        isHintUse = true;
    }
}

void QuestionCharacter::FillCharacter() {
    if (questionSlot) questionSlot->text = currentChar;
    ScaleUpAnimation();
    isClick = false;
}

// Retires the tile without animating it: isClick stops taps and isHintUse stops
// UpdateAnswer(false) from bringing it back.
void QuestionCharacter::FillWord() {
    isHintUse = true;
    isClick = true;
}

// isHintUse keeps its value here; the next SetCharacter sets it anew.
void QuestionCharacter::Reset() {
    if (questionSlot) questionSlot->text = "";
    currentChar = "";
    ScaleDownAnimation();
    isClick = false;
}

void QuestionCharacter::UpdateAnswer(bool value) {
    if (questionSlot) questionSlot->text = currentChar;
    // True leaves the tile as it is. False gives the letter back and makes it tappable again,
    // except on a tile used up by a hint.
    if (value) return;
    if (!isHintUse) {
        ScaleUpAnimation();
        isClick = false;
    }
}

void QuestionCharacter::SetAsHintUse(bool value) {
    isHintUse = value;
}

void QuestionCharacter::ScaleUpAnimation() {
    Platform::CancelInvoke(this, "ScaleDownAnimation");
    // The newer scale animation replaces a running one rather than fighting it frame by frame.
    Platform::KillTweens(&gameObject());
    Platform::SceneTweens::Scale(gameObject(), 1.0f, ScaleTime).SetEase(Platform::Ease::Linear);
}

void QuestionCharacter::ScaleDownAnimation() {
    // A tile taken within 0.22 s of SetCharacter still has its growth waiting, which would bring
    // it back after this shrink.
    Platform::CancelInvoke(this, "ScaleUpAnimation");
    Platform::KillTweens(&gameObject());
    Platform::SceneTweens::Scale(gameObject(), 0.0f, ScaleTime).SetEase(Platform::Ease::Linear);
}

}  // namespace QuizView
