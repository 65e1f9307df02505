/*
 * Builds the answer slots and pool tiles once, then lays each question out on them and carries
 * play from a placed letter to a verdict and a save. ManageCharacterSet resets the shared slot and
 * tile lists, fills them from the question and sizes the grids. After that, each letter enters
 * through FillCharacter, which fills the first free slot, has a full board judged and then looks
 * for a finished word. A word solved in a pack question is fixed and written back with the rest of
 * the board, so that a later layout can resume from it. SpawnObjects must have filled the lists
 * before the other methods have anything to work on.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "board/AnswerCharacters.h"
#include "board/BoardResume.h"
#include "board/BoardSizing.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "board/SlotLayout.h"
#include "core/BoardText.h"
#include "core/PrefKeys.h"
#include "core/UserGameData.h"
#include "engage/AudioController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/VerticalLayout.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"

namespace QuizView {

using Platform::GameObject;
using QuizController::GameplayController;
using QuizCore::UserGameData;

// Appends to the two lists without clearing them, so it is meant to run once per board. The index
// given to each tile and slot is its spawn position: RemoveAnswer and FillWordAnswer look tiles up
// by it, and SetDynamicLayout uses a slot's index to tell which row it stands in.
void GameSceneView::SpawnObjects() {
    if (!spawnQuestion || !spawnAnswer || !questionParent || !answerParent || !answerParent2) {
        Platform::Log::Error("SpawnObjects: the board's templates or rows are missing");
        return;
    }
    for (int i = 0; i < BoardSize; ++i) {
        GameObject& tile = Platform::Instantiate(*spawnQuestion, questionParent);
        tile.SetName("question" + std::to_string(i));
        if (auto* character = tile.GetComponent<QuestionCharacter>()) {
            character->index = i;
            questionCharacters.push_back(character);
        }
        GameObject& slot = Platform::Instantiate(
            *spawnAnswer, i < SlotLayout::RowLength ? answerParent : answerParent2);
        slot.SetName("answer" + std::to_string(i));
        if (auto* answer = slot.GetComponent<AnswerCharacters>()) {
            answer->index = i;
            answerCharacters.push_back(answer);
        }
    }
}

// Lays out the current question, or does nothing when there is none. The order matters: everything
// is hidden first, then slots and pool are shown, then a pack's typed letters go back, and only
// then are the grids sized, because sizing counts what is shown.
void GameSceneView::ManageCharacterSet() {
    if (!currentQuestionData) return;
    const QuizCore::QuestionData& question = *currentQuestionData;
    const Mode mode = PlayMode();

    // CheckAnswer returns at once while this flag is set, so a skip left over from the last
    // question would keep this one from being judged.
    GameplayController::isSkipAnswer = false;
    isJudgedRight = false;
    answerWordList.clear();
    for (std::string& word : BoardText::Split(question.answer, " ")) answerWordList.push_back(word);
    // Two splits of one answer: answerWordList holds bare words for comparing, while wordList
    // keeps the space for SlotLayout. "NEW YORK" becomes "NEW ,YORK" here, and a comma separator
    // would cut it into "NEW " and "YORK". The separator must not be empty, since its first
    // character is read.
    wordList =
        BoardText::Split(BoardText::ReplaceAll(question.answer, " ", " ,"), spearator.front());
    for (QuestionCharacter* tile : questionCharacters) {
        tile->gameObject().SetActive(false);
        // Placed or removed tiles are left at scale zero; without this reset they would be active
        // but invisible in the next question.
        tile->gameObject().localScale = {1, 1, 1};
    }
    answerCharArray = BoardText::Characters(question.answer);
    for (AnswerCharacters* slot : answerCharacters) slot->gameObject().SetActive(false);

    // Data beyond the board's limits is placed as far as it goes; the rest is reported, since
    // the board has no slot or tile to give it.
    // The slots of the answer's letters in order, for the player's own letters of a resumed
    // question, put back once the pool is laid out.
    std::vector<AnswerCharacters*> letterSlots;
    std::vector<std::string> letters;
    // Counts letters only, because sequence has no entry for a space. In "AB CD" the letter C
    // takes sequence[2], although a space was placed before it.
    std::size_t k = 0;
    bool overflow = false;
    for (const SlotLayout::Placement& placed : SlotLayout::Place(wordList, answerCharArray)) {
        // The sign is tested before the cast, as a negative slot would turn into a huge unsigned
        // number. A slot out of range is skipped and the remaining placements still go ahead.
        if (placed.slot < 0 || static_cast<std::size_t>(placed.slot) >= answerCharacters.size()) {
            overflow = true;
            continue;
        }
        AnswerCharacters& slot = *answerCharacters[static_cast<std::size_t>(placed.slot)];
        slot.gameObject().SetActive(true);
        if (BoardText::IsWhiteSpace(placed.character)) {
            slot.SetSpaceCharacter();
        } else {
            slot.SetCharacter(k < question.sequence.size() ? question.sequence[k] : "");
            letterSlots.push_back(&slot);
            letters.push_back(placed.character);
            ++k;
        }
    }
    if (overflow) {
        Platform::Log::Error("ManageCharacterSet: the answer of question " + question.question_id +
                             " does not fit the board");
    }
    if (question.randomize_character.size() > questionCharacters.size()) {
        Platform::Log::Error("ManageCharacterSet: question " + question.question_id + " has " +
                             std::to_string(static_cast<int>(question.randomize_character.size())) +
                             " pool letters; the board shows 24");
    }
    // Holds just the letters that received a tile, so a position in it is also a position in
    // questionCharacters. In the same way letters grows together with letterSlots, and the resume
    // below indexes both pairs on that basis.
    std::vector<std::string> pool;
    for (std::size_t i = 0;
         i < question.randomize_character.size() && i < questionCharacters.size(); ++i) {
        questionCharacters[i]->gameObject().SetActive(true);
        questionCharacters[i]->SetCharacter(question.randomize_character[i]);
        pool.push_back(question.randomize_character[i]);
    }
    if (mode == Mode::Pack) {
        for (const BoardResume::Typed& letter :
             BoardResume::TypedLetters(question, letters, pool)) {
            AnswerCharacters* slot = letterSlots[letter.letter];
            QuestionCharacter* tile = questionCharacters[letter.tile];
            // An older file's letter was shown as fixed; it goes back to the pool like any other.
            if (letter.wasFixed) slot->SetCharacter("");
            slot->SetAnswer(letter.character, tile->index, false);
            // Marks the tile as used, as a tap would: the hint's letter removal passes over
            // clicked tiles. Its tweens and delayed calls are stopped before the scale is set, or
            // one still running could bring the tile back into view.
            tile->isClick = true;
            Platform::KillTweens(&tile->gameObject());
            Platform::CancelInvoke(tile);
            tile->gameObject().localScale = {0, 0, 0};
        }
    }

    switch (mode) {
        case Mode::Pack:
            Platform::Invoke(this, "SetRevealParts",
                             isTransition ? RevealDelayEntering : RevealDelay,
                             [this] { SetRevealParts(); });
            // Must come before SetDynamicLayout, which hands this count to BoardSizing and
            // overwrites it with the result. Without the reset, the columns chosen for the last
            // question would be the starting point for this one.
            if (questionGridLayout) questionGridLayout->columnCount = 12;
            break;
        case Mode::Tutorial:
            SetUpTutorialBoard();
            break;
        case Mode::QuizOfTheDay:
            SetQuizOfDayRevealParts();
            // No reveal set-up follows to give the board its input and hints, so they come now.
            ResetPictureImage();
            break;
    }

    SetDynamicLayout();
    // Makes the next hint a first hint again, so it clears the surplus letters of this question's
    // pool before it gives one.
    isHintUse = false;
    OnValueChanged(0, 1, 0.4f, 0.2f);
    if (mode == Mode::Pack) FillMultiWord();
    // Cleared last because the reveal delay above is chosen by it.
    isTransition = false;
}

// Keeps the order of answerCharacters, so the front of the result is the lowest free slot.
std::vector<AnswerCharacters*> GameSceneView::GetQuestionSlot() const {
    std::vector<AnswerCharacters*> free;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && !slot->isFillCharacter) free.push_back(slot);
    }
    return free;
}

void GameSceneView::FillCharacter(const std::string& word, int index, bool isHint) {
    // Taken before the letter is placed, so a size of 1 further down means this letter fills the
    // last gap. When no slot is free the letter is ignored.
    const std::vector<AnswerCharacters*> free = GetQuestionSlot();
    if (free.empty()) return;
    free.front()->SetAnswer(word, index, isHint);
    // Judged before the word check, so a last word that completes the answer is fixed after it.
    if (free.size() == 1) CheckAnswer();
    switch (PlayMode()) {
        case Mode::Tutorial:
            // An answer of one word needs no word check, since judging the full board covers it.
            if (answerWordList.size() > 1) CheckMultipleAnswerWord();
            tutorialQuestionSlotNo += 1;
            CheckTutorialIndex();
            break;
        case Mode::Pack:
            if (answerWordList.size() > 1) CheckMultipleAnswerWord();
            break;
        case Mode::QuizOfTheDay:
            break;
    }
}

void GameSceneView::RemoveAnswer(int index) {
    // Also turns away -1, the questionIndex of a slot whose letter did not come from a tile.
    if (index < 0 || static_cast<std::size_t>(index) >= questionCharacters.size()) return;
    questionCharacters[static_cast<std::size_t>(index)]->FillCharacter();
    if (UserGameData::isTutorialStart && UserGameData::tutorialIndex == 1) {
        // Undoes the step FillCharacter added for this letter, so the tutorial's slot count
        // follows the letters on the board.
        tutorialQuestionSlotNo -= 1;
        for (QuestionCharacter* tile : questionCharacters) {
            if (tile->questionButton) tile->questionButton->interactable = true;
        }
        ShowTutorialTip(false);
    }
}

void GameSceneView::FillWordAnswer(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= questionCharacters.size()) return;
    questionCharacters[static_cast<std::size_t>(index)]->FillWord();
}

// Joins the shown slots in board order, spaces included, and passes the text to the judge that
// fits the mode. The verdict is read back afterwards by asking whether the controller has a
// WrongAnswer call waiting, so the judge has to run first.
void GameSceneView::CheckAnswer() {
    // A skipped question's board shows the answer it was given, which is not the player's to win.
    if (GameplayController::isSkipAnswer) return;
    std::string text;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown()) text += slot->GetCharacter();
    }
    GameplayController* controller = GameplayController::instance;
    if (!controller) return;
    if (PlayMode() == Mode::QuizOfTheDay) {
        controller->CheckQuizOfDayAnswer(text);
    } else {
        controller->CheckAnswer(text);
    }
    // The judge sends a wrong answer's letters back a moment later; until then they are shown.
    if (Platform::IsInvoking(controller, "WrongAnswer")) ShowWrongAnswer();
}

// Marks only letters placed from a tile and not locked, then shakes both rows as one by moving
// their common parent.
void GameSceneView::ShowWrongAnswer() {
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && slot->questionIndex != -1 && !slot->isLock) slot->MarkWrong();
    }
    if (!verticalLayout) return;
    GameObject& rows = verticalLayout->gameObject();
    Platform::KillTweens(&rows, true);  // a shake still running ends where it started
    // Read after the old shake has been completed; read in mid-swing, an offset would become the
    // new home and the rows would drift with each wrong answer.
    const float home = rows.localPosition.x;
    // With reduced motion the tween still runs, but its reach of zero keeps the rows still.
    const float reach = Platform::Loop::Current().GetTweens().ReducedMotion() ? 0.0f : ShakeReach;
    Platform::TweenValue(&rows, 0, 1, ShakeTime)
        .SetEase(Platform::Ease::Linear)
        .OnUpdate([&rows, home, reach](double p) {
            // Runs ShakeSwings full sine waves while p goes from 0 to 1, and the factor (1 - p)
            // lets them die away: at p = 0.5 the reach is halved, at p = 1 it is zero.
            const double swing = std::sin(2 * std::numbers::pi * ShakeSwings * p);
            rows.localPosition.x = home + static_cast<float>(reach * (1 - p) * swing);
        })
        .OnComplete([&rows, home] { rows.localPosition.x = home; });
}

// Compares the letters of all unsolved filled slots with the current word, which must match
// exactly. For "NEW YORK" the placed text "NEW" solves word 0; those slots then drop out through
// isWord, and "YORK" is compared on its own.
void GameSceneView::CheckMultipleAnswerWord() {
    if (currentWordIndex < 0 ||
        static_cast<std::size_t>(currentWordIndex) >= answerWordList.size()) {
        return;
    }
    std::vector<AnswerCharacters*> letters;
    std::string placed;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && slot->isFillCharacter && !slot->isSpace && !slot->isWord) {
            letters.push_back(slot);
            placed += slot->GetCharacter();
        }
    }
    const std::string& word = answerWordList[static_cast<std::size_t>(currentWordIndex)];
    if (placed != word) return;
    const std::size_t length = BoardText::Length(word);
    for (std::size_t i = 0; i < length && i < letters.size(); ++i) letters[i]->SetWord();

    std::size_t later = 0;
    for (std::size_t w = static_cast<std::size_t>(currentWordIndex) + 1; w < answerWordList.size();
         ++w) {
        later += BoardText::Length(answerWordList[w]);
    }
    // Moves the next hint to the first letter after this word, counted from the end because
    // letters locked when the list was built have no entry in it. With 7 tiles listed for "NEW
    // YORK", solving "NEW" gives 7 - 4 = 3, the entry of Y. Before the first hint the list is
    // empty and this goes negative, but RemoveCharacters sets it to 0 before use.
    hintIndex = static_cast<int>(hintOptionList.size()) - static_cast<int>(later);
    if (AudioController::instance) AudioController::instance->PartWordCompleteSound();
    // Follows SetWord, since SaveJsonFile takes solved letters from isWord. A last word that
    // completed the answer has already been judged by FillCharacter, and a right board is not
    // saved.
    if (PlayMode() == Mode::Pack && !isJudgedRight) SaveJsonFile();
    currentWordIndex += 1;
}

// Restores the solved words of a saved pack question from sequence_fit, where an entry that is not
// digits only marks its letter as solved. Entries match letter slots by position, so the slots are
// collected before any SetWord here.
void GameSceneView::FillMultiWord() {
    const auto question = PackQuestion();
    if (!question) return;
    std::vector<AnswerCharacters*> letters;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && !slot->isSpace && !slot->isWord) letters.push_back(slot);
    }
    const std::vector<std::string>& fit = question->sequence_fit;
    for (std::size_t i = 0; i < fit.size() && i < letters.size(); ++i) {
        if (!BoardText::IsDigitsOnly(fit[i])) letters[i]->SetWord();
    }
    // Words are recognised in answer order: the next one to check follows those already solved,
    // or a resumed board would compare its next word with the first and never fix it.
    std::size_t at = 0;
    // With N, E and W solved in "NEW YORK", the first pass ends at 3 and moves the word index on
    // by one; the second finds letter 3 unsolved and stops there.
    for (const std::string& word : answerWordList) {
        const std::size_t end = at + BoardText::Length(word);
        bool solved = end <= letters.size();
        for (std::size_t i = at; solved && i < end; ++i) solved = letters[i]->isWord;
        if (!solved) break;
        currentWordIndex += 1;
        at = end;
    }
}

// Writes the whole board into the pack's current question. Solved letters enter sequence_fit from
// their slots, while unsolved ones keep the entry they had.
void GameSceneView::SaveJsonFile() {
    const auto question = PackQuestion();
    if (!question) {
        Platform::Log::Error("SaveJsonFile: no current question of the pack to save into");
        return;
    }
    std::vector<std::string> sequence;
    std::vector<std::string> placed;
    BoardSequences(sequence, placed);
    std::vector<std::string> fit;
    std::size_t letter = 0;
    for (AnswerCharacters* slot : answerCharacters) {
        if (!slot->shown() || slot->isSpace) continue;
        if (slot->isWord) {
            fit.push_back(slot->GetCharacter());
        } else {
            // A short sequence_fit leaves the later letters unsolved, as an empty entry does.
            fit.push_back(letter < question->sequence_fit.size() ? question->sequence_fit[letter]
                                                                 : "");
        }
        ++letter;
    }
    std::vector<std::string> pool;
    for (QuestionCharacter* tile : questionCharacters) {
        // A tile used up or removed by a hint is saved as "?" instead of being left out, so the
        // other letters keep their positions in the pool.
        if (tile->shown()) pool.push_back(tile->isHintUse ? "?" : tile->currentChar);
    }
    // Assigned only once all four lists are complete, because the loop above still reads the old
    // sequence_fit.
    question->sequence_fit = std::move(fit);
    question->sequence = std::move(sequence);
    question->sequence_placed = std::move(placed);
    question->randomize_character = std::move(pool);
    WritePackQuestions("SaveJsonFile");
}

// Splits the letters into fixed ones and the player's own, with one entry per shown letter slot in
// each list. A fixed C followed by a player's A gives sequence {"C", ""} and placed {"", "A"}.
void GameSceneView::BoardSequences(std::vector<std::string>& sequence,
                                   std::vector<std::string>& placed) const {
    sequence.clear();
    placed.clear();
    bool anyPlaced = false;
    for (AnswerCharacters* slot : answerCharacters) {
        if (!slot->shown() || slot->isSpace) continue;
        const bool own = slot->questionIndex != -1 && !slot->isLock;
        sequence.push_back(own ? "" : slot->GetCharacter());
        placed.push_back(own ? slot->GetCharacter() : "");
        anyPlaced = anyPlaced || own;
    }
    // Without a letter of the player's, placed is left empty and not a row of blank entries.
    if (!anyPlaced) placed.clear();
}

void GameSceneView::AnswerTrue() {
    // Set before anything else, as it stops later word checks and hints from saving this board.
    isJudgedRight = true;
    // A hint still on its way would judge the right board again when it lands.
    DropPendingHint();
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && !slot->isSpace) slot->FillTrueColor();
    }
}

void GameSceneView::SetDynamicLayout() {
    int rowOne = 0;
    int rowTwo = 0;
    for (AnswerCharacters* slot : answerCharacters) {
        if (!slot->shown()) continue;
        (slot->index < SlotLayout::RowLength ? rowOne : rowTwo) += 1;
    }
    // Both rows take the size that suits the longer one: 5 and 3 shown slots are both sized for 5,
    // so the cells match. Space slots count too, since they take up width.
    const BoardSizing::Rows rows = BoardSizing::ForSlots(std::max(rowOne, rowTwo));
    if (verticalLayout) verticalLayout->spacing = rows.spacing;
    if (answerGridLayout) answerGridLayout->cellSize = {rows.cell, rows.cell};
    if (answerGridLayout2) answerGridLayout2->cellSize = {rows.cell, rows.cell};
    SetQuestionSlotSize();
}

// Sizes the pool by the tiles shown, not by all that were spawned. The column count is both input
// and result, so a second call starts from what the first one chose.
void GameSceneView::SetQuestionSlotSize() {
    if (!questionGridLayout) return;
    int shown = 0;
    for (QuestionCharacter* tile : questionCharacters) shown += tile->shown() ? 1 : 0;
    const BoardSizing::Pool pool = BoardSizing::ForPool(shown, questionGridLayout->columnCount);
    questionGridLayout->columnCount = pool.columns;
    questionGridLayout->cellSize = {pool.cell, pool.cell};
}

}  // namespace QuizView
