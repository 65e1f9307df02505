/*
 * Keeps one answer slot's label, flags, background and marks in step as it moves between free,
 * placed, fixed and blank. The controller's broadcast arrives through the handler that Awake adds
 * and ends in WrongAnswer, while a tap on the slot's button ends in ClickOnSlot. The state changes
 * finish with RefreshMarks, which derives both marks from the label and flags, so those have to be
 * set before it runs.
 */
#include "board/AnswerCharacters.h"

#include "engage/AudioController.h"
#include "platform/scene/Button.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "play/GameplayController.h"

namespace QuizView {

using QuizController::GameplayController;

// updateHandle_ is left out on purpose: with a copied handle, destroying the copy would remove the
// original's subscription. The pointers still lead to the source's objects until RemapReferences
// passes them through the map.
AnswerCharacters::AnswerCharacters(const AnswerCharacters& other)
    : Behaviour(other),
      answerSlot(other.answerSlot),
      backgroundImage(other.backgroundImage),
      index(other.index),
      isFillCharacter(other.isFillCharacter),
      currentChar(other.currentChar),
      questionIndex(other.questionIndex),
      isSpace(other.isSpace),
      isLock(other.isLock),
      isWord(other.isWord),
      answerButton(other.answerButton),
      wrongMark(other.wrongMark),
      lockMark(other.lockMark),
      imageColor(other.imageColor),
      markedWrong_(other.markedWrong_) {}

// The handler captures this, so it must leave the static event before the object is gone, even if
// OnDestroy never ran.
AnswerCharacters::~AnswerCharacters() {
    Unsubscribe();
}

void AnswerCharacters::Awake() {
    if (answerButton) answerButton->onClick.Add([this] { ClickOnSlot(); });
    // A hidden slot takes no part in the question, so it lets the broadcast pass.
    updateHandle_ = GameplayController::updateAns.Add([this](bool value) {
        if (shown()) WrongAnswer(value);
    });
}

void AnswerCharacters::OnDestroy() {
    Unsubscribe();
}

void AnswerCharacters::Unsubscribe() {
    if (updateHandle_) GameplayController::updateAns.Remove(updateHandle_);
    // A zero handle means not subscribed, so OnDestroy followed by the destructor removes the
    // handler only once.
    updateHandle_ = 0;
}

void AnswerCharacters::RemapReferences(const Platform::CloneMap& map) {
    answerSlot = map(answerSlot);
    backgroundImage = map(backgroundImage);
    answerButton = map(answerButton);
    wrongMark = map(wrongMark);
    lockMark = map(lockMark);
}

void AnswerCharacters::MarkWrong() {
    markedWrong_ = true;
    RefreshMarks();
}

void AnswerCharacters::RefreshMarks() {
    if (wrongMark) wrongMark->SetActive(markedWrong_);
    // A blank or an apostrophe is part of the answer's shape, not a letter the player could move.
    const std::string shownText = GetCharacter();
    const bool fixedLetter = isLock && !isSpace && !shownText.empty() && shownText != "'";
    if (lockMark) lockMark->SetActive(fixedLetter);
}

bool AnswerCharacters::shown() const {
    return gameObject().activeSelf();
}

void AnswerCharacters::SetColour(int which) {
    // The cast turns a negative index into a huge one, so a single comparison guards both ends:
    // with three colours, 0 to 2 are applied and -1 leaves the background as it is.
    if (backgroundImage && static_cast<std::size_t>(which) < imageColor.size()) {
        backgroundImage->colour = imageColor[static_cast<std::size_t>(which)];
    }
}

void AnswerCharacters::SetCharacter(const std::string& str) {
    if (answerSlot) answerSlot->text = str;
    currentChar = str;
    SetColour(FreeColour);
    if (!str.empty()) {
        isFillCharacter = true;
        isLock = true;
        if (str == "'") {
            // Set directly, so an apostrophe stands on white whatever colours imageColor holds.
            if (backgroundImage) backgroundImage->colour = Platform::Colour::White();
        } else {
            SetColour(FixedColour);
        }
    } else {
        isFillCharacter = false;
        isLock = false;
        SetColour(FreeColour);
    }
    isWord = false;
    markedWrong_ = false;
    RefreshMarks();
}

void AnswerCharacters::SetSpaceCharacter() {
    // Assigned from a string rather than a literal: g++ 12 warns falsely (-Wrestrict) on the
    // literal.
    static const std::string blank(1, ' ');
    currentChar = blank;
    if (answerSlot) answerSlot->text = blank;
    if (backgroundImage) backgroundImage->enabled = false;
    // A blank counts as occupied, so no letter goes into it. WrongAnswer(true) undoes this state
    // and shows the background again.
    isFillCharacter = true;
    isSpace = true;
    markedWrong_ = false;
    RefreshMarks();
}

// currentChar is not updated here, so a placed letter has to be read through GetCharacter.
void AnswerCharacters::SetAnswer(const std::string& str, int no, bool isHint) {
    if (answerSlot) answerSlot->text = str;
    questionIndex = no;
    isFillCharacter = true;
    if (isHint) {
        isLock = true;
        SetColour(FixedColour);
    } else {
        SetColour(PlacedColour);
    }
    markedWrong_ = false;
    RefreshMarks();
}

void AnswerCharacters::ClickOnSlot() {
    // -1 covers slots with no tile behind them, such as empty or preset ones. The lock covers
    // hints, which have a tile number but must stay.
    if (questionIndex == -1 || isLock) return;
    isFillCharacter = false;
    if (answerSlot) answerSlot->text = "";
    // RemoveSlot needs the tile number, so questionIndex is reset only afterwards.
    if (GameplayController::instance) GameplayController::instance->RemoveSlot(questionIndex);
    questionIndex = -1;
    if (AudioController* audio = AudioController::instance) {
        audio->PlaySoundEffect(audio->tapResetLetter);
    }
    SetColour(FreeColour);
    markedWrong_ = false;
    RefreshMarks();
}

void AnswerCharacters::SetWord() {
    isFillCharacter = true;
    isWord = true;
    isLock = true;
    SetColour(FixedColour);
    markedWrong_ = false;
    RefreshMarks();
    // A preset letter came from no tile, so there is nothing to report to the controller for it.
    if (questionIndex != -1 && GameplayController::instance) {
        GameplayController::instance->FillQuestionSlot(questionIndex);
    }
}

void AnswerCharacters::FillTrueColor() {
    SetColour(FixedColour);
}

std::string AnswerCharacters::GetCharacter() const {
    return answerSlot ? answerSlot->text : "";
}

void AnswerCharacters::WrongAnswer(bool value) {
    if (!value) {
        // Locked letters and letters without a tile survive this pass; value true empties those as
        // well.
        if (questionIndex != -1 && !isLock) {
            isFillCharacter = false;
            if (answerSlot) answerSlot->text = "";
            questionIndex = -1;
            SetColour(FreeColour);
        }
        // The wrong mark stays on the emptied slot: the letters are gone, the mistake is shown.
        RefreshMarks();
        return;
    }
    isFillCharacter = false;
    if (answerSlot) answerSlot->text = "";
    questionIndex = -1;
    if (backgroundImage) backgroundImage->enabled = true;
    isSpace = false;
    isWord = false;
    markedWrong_ = false;
    RefreshMarks();
}

}  // namespace QuizView
