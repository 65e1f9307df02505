// The two hint buttons (coins, rewarded video), the letter removal and the letters they give, and
// the skip with its confirmation.
#include <charconv>
#include <string>
#include <utility>

#include "board/AnswerCharacters.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "board/SlotLayout.h"
#include "core/BoardText.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/GoolgeAdsManager.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/UISegue.h"

namespace QuizView {

using QuizController::GameplayController;
using QuizCore::UserGameData;

namespace {

constexpr const char* NotEnoughCoins = "You don't have enough coins\n You can get some here!";
constexpr const char* SkipMessage = "Reveal the answer\nand go to next picture?";

// A price that is not a whole number of coins sells nothing; a negative one would pay the buyer.
bool ReadPrice(const std::string& text, int& price) {
    // from_chars accepts neither a leading space nor a plus sign and reports an empty or
    // overflowing number as an error. The end test rejects leftovers: "50" passes, while "50.5"
    // stops at the point and fails. price may be written even when the result is false, as with
    // "-5", so callers must test the result first.
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, price);
    return error == std::errc() && at == end && price >= 0;
}

}  // namespace

// The pending video test is cancelled as well, since its next run could switch adsButton on again.
void GameSceneView::DisableHintsButtons() {
    Platform::CancelInvoke(this, "CheckRewardAdsLoadOrNot");
    // A hint that completed the answer must not bring its button back during the celebration.
    Platform::CancelInvoke(this, "EnableHintCoinsButton");
    if (hintCoinButton) hintCoinButton->interactable = false;
    if (adsButton) adsButton->interactable = false;
}

// Also restarts the repeated video test if no video is loaded yet.
void GameSceneView::EnableHintButtons() {
    EnableHintCoinsButton();
    CheckRewardAdsLoadOrNot();
}

void GameSceneView::EnableHintCoinsButton() {
    // Not while a hint is on its way: the controller keeps one hint callback, and a second hint
    // bought meanwhile would take its price and give nothing.
    if (hintPending_) return;
    if (hintCoinButton) hintCoinButton->interactable = true;
}

void GameSceneView::CheckRewardAdsLoadOrNot() {
    const GoolgeAdsManager* ads = GoolgeAdsManager::instance;
    if (ads && ads->isRewardLoad()) {
        if (adsImage) adsImage->colour = Platform::Colour::White();
        if (adsButton) adsButton->interactable = !hintPending_;
        return;
    }
    if (adsImage) adsImage->colour = {VideoGrey, VideoGrey, VideoGrey, 1.0f};
    if (adsButton) adsButton->interactable = false;
    // One test every 2 s, however many callers asked for one.
    Platform::CancelInvoke(this, "CheckRewardAdsLoadOrNot");
    Platform::Invoke(this, "CheckRewardAdsLoadOrNot", 2.0, [this] { CheckRewardAdsLoadOrNot(); });
}

void GameSceneView::GiveHint() {
    if (isHintUse) {
        Platform::Invoke(this, "FillHintCharacter", 0.1, [this] { FillHintCharacter(); });
    } else {
        isHintUse = true;
        Platform::Invoke(this, "RemoveCharacters", 0.1, [this] { RemoveCharacters(); });
    }
}

void GameSceneView::OnHintClickEvent() {
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    GoolgeAdsManager* ads = GoolgeAdsManager::instance;
    if (!ads || !ads->isRewardLoad() || hintPending_) return;
    DisableHintsButtons();
    const std::shared_ptr<QuizCore::QuestionData> asked = currentQuestionData;
    ads->ShowRewardsAds([this, asked] {
        if (adsImage) adsImage->colour = {VideoGrey, VideoGrey, VideoGrey, 1.0f};
        if (adsButton) adsButton->interactable = false;
        Platform::Invoke(this, "CheckRewardAdsLoadOrNot", 2.0,
                         [this] { CheckRewardAdsLoadOrNot(); });
        // A reward for a board that is gone (or judged) has no letter to give.
        if (hintPending_ || isJudgedRight || currentQuestionData != asked) return;
        hintPending_ = true;
        hintPrice_ = 0;
        ++hintTicket_;
        if (hintCoinButton) hintCoinButton->interactable = false;
        if (GameplayController::instance) GameplayController::instance->ResetAllAnswer();
        GiveHint();
        Platform::Invoke(this, "EnableHintCoinsButton", 0.5, [this] { EnableHintCoinsButton(); });
    });
    Platform::Invoke(this, "EnableHintCoinsButton", 0.5, [this] { EnableHintCoinsButton(); });
}

void GameSceneView::OnHintClickForCoins() {
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    int price = 0;
    if (!ReadPrice(UserGameData::hintCoinValue, price)) {
        Platform::Log::Error("OnHintClickForCoins: the hint price \"" +
                             UserGameData::hintCoinValue + "\" is not a number of coins");
        return;
    }
    if (QuizCore::UserData::coins < price) {
        ActionEvents::FadeInEvent(0.5f);
        if (GamePlayPopUp* popUp = GamePlayPopUp::instance) {
            popUp->DisplayPopUp(NotEnoughCoins, "Okay", "", [this] {
                if (segueBuyCoinsView) {
                    segueBuyCoinsView->Perform();
                } else {
                    // Completed by the coin store: until then Okay only closes the dialog.
                    ActionEvents::FadeOutEvent(0.5f);
                }
            });
        }
        return;
    }
    GameplayController* play = GameplayController::instance;
    if (!play || hintPending_) return;
    if (hintCoinButton) hintCoinButton->interactable = false;
    // The video waits its turn too: one hint at a time.
    if (adsButton) adsButton->interactable = false;
    hintPending_ = true;
    hintPrice_ = price;
    const int ticket = ++hintTicket_;
    play->ResetAllAnswer();
    play->UpdateCoins(-price);
    play->HintCoinsUpdate([this, ticket] {
        // Dropped (the board was judged, skipped or left first, and the price given back).
        if (!hintPending_ || ticket != hintTicket_) return;
        GiveHint();
        Platform::Invoke(this, "EnableHintCoinsButton", 0.5, [this] {
            EnableHintCoinsButton();
            CheckRewardAdsLoadOrNot();
        });
    });
}

void GameSceneView::DropPendingHint() {
    if (!hintPending_) return;
    hintPending_ = false;
    ++hintTicket_;
    // A first hint whose letter removal has not run yet leaves the question as it found it.
    if (Platform::IsInvoking(this, "RemoveCharacters")) isHintUse = false;
    Platform::CancelInvoke(this, "RemoveCharacters");
    Platform::CancelInvoke(this, "FillHintCharacter");
    const int price = std::exchange(hintPrice_, 0);
    GameplayController* play = GameplayController::instance;
    if (price > 0 && play) {
        play->UpdateCoins(price);
        play->PostGameCoins();
    }
}

void GameSceneView::TakeBackPlacedLetters() {
    // The player may have placed letters since the hint's tap (while its coin post ran, or
    // between the letter removal and the letter): they go back first, as at the tap, so that the
    // lowest free slot is the hint letter's own position.
    if (GameplayController* play = GameplayController::instance) play->ResetAllAnswer();
}

void GameSceneView::RemoveCharacters() {
    TakeBackPlacedLetters();
    hintIndex = 0;
    hintOptionList.clear();
    hintLetters.clear();
    std::vector<AnswerCharacters*> slots;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown()) slots.push_back(slot);
    }
    const std::vector<std::string> letters =
        currentQuestionData ? BoardText::Characters(currentQuestionData->answer)
                            : std::vector<std::string>{};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i < slots.size() && slots[i]->isLock) continue;
        // Hidden tiles still hold the letters of an earlier question; only shown ones play. A
        // tile whose letter sits in a slot (placed while the coin post ran) cannot be placed
        // again, so the hint would give nothing.
        for (QuestionCharacter* tile : questionCharacters) {
            if (!tile->shown() || tile->isClick || tile->currentChar != letters[i] ||
                tile->isHintUse)
                continue;
            bool taken = false;
            for (QuestionCharacter* chosen : hintOptionList) taken = taken || chosen == tile;
            if (taken) continue;
            hintOptionList.push_back(tile);
            hintLetters.push_back(tile->currentChar);
            break;
        }
    }
    for (QuestionCharacter* tile : questionCharacters) {
        // A placed letter stays the player's: given back, its tile returns to the pool.
        if (!tile->shown() || tile->isClick) continue;
        // The letters just taken back are still growing; their animations must not undo this.
        Platform::KillTweens(&tile->gameObject());
        Platform::CancelInvoke(tile);
        tile->gameObject().localScale = {0, 0, 0};
        tile->SetAsHintUse(true);
    }
    for (QuestionCharacter* tile : hintOptionList) {
        tile->gameObject().localScale = {1, 1, 1};
        tile->SetAsHintUse(false);
    }
    Platform::Invoke(this, "FillHintCharacter", 0.15, [this] { FillHintCharacter(); });
}

void GameSceneView::FillHintCharacter() {
    // Given from here on: the letter may complete the answer, whose verdict must not take it back.
    hintPending_ = false;
    if (hintOptionList.empty()) {
        CheckAnswer();
        return;
    }
    TakeBackPlacedLetters();
    if (hintIndex < 0 || static_cast<std::size_t>(hintIndex) >= hintOptionList.size()) return;
    const std::string& letter = hintLetters[static_cast<std::size_t>(hintIndex)];
    QuestionCharacter* chosen = nullptr;
    for (QuestionCharacter* tile : hintOptionList) {
        if (tile->currentChar == letter && !tile->isHintUse) {
            chosen = tile;
            break;
        }
    }
    hintIndex += 1;
    if (!chosen) return;
    chosen->ClickOnSlot(true);
    chosen->SetAsHintUse(true);
    SaveHintBoard();
}

// Saves after a single hint letter, so it is kept even when no word is complete. sequence_fit
// stays untouched, since only SaveJsonFile records solved words.
void GameSceneView::SaveHintBoard() {
    // The letter may have completed a right answer, whose board is never saved.
    if (PlayMode() != Mode::Pack || isJudgedRight) return;
    const auto question = PackQuestion();
    if (!question) return;
    std::vector<std::string> sequence;
    std::vector<std::string> placed;
    BoardSequences(sequence, placed);
    std::vector<std::string> pool;
    for (QuestionCharacter* tile : questionCharacters) {
        if (tile->shown()) pool.push_back(tile->isHintUse ? "?" : tile->currentChar);
    }
    question->sequence = std::move(sequence);
    question->sequence_placed = std::move(placed);
    question->randomize_character = std::move(pool);
    WritePackQuestions("FillHintCharacter");
}

void GameSceneView::SkipQuestion() {
    ActionEvents::FadeInEvent(0.5f);
    GamePlayPopUp* popUp = GamePlayPopUp::instance;
    if (!popUp) return;
    const std::shared_ptr<QuizCore::QuestionData> asked = currentQuestionData;
    popUp->DisplayPopUp(SkipMessage, "Yes", "No", [this, asked] {
        ActionEvents::FadeOutEvent(0.5f);
        // Answered meanwhile (a hint's last letter landed while the dialog was open): nothing is
        // left to skip, and the next question is not this one.
        if (isJudgedRight || currentQuestionData != asked) return;
        DropPendingHint();
        SetInput(false);
        if (GameplayController::instance) GameplayController::instance->SkipAnswer();
        ShowSkippedAnswer();
        if (AnalyticsController* analytics = AnalyticsController::instance) {
            analytics->LogEventCalled("Game_Play_Screen", "Skip_Answer", 1.0);
            if (UserGameData::currentPackage) {
                analytics->LogEventWithParameter(UserGameData::currentPackage->package_slug,
                                                 {AnalyticsParameter("Skip_Answer", 1)});
            }
        }
    });
}

void GameSceneView::ShowSkippedAnswer() {
    for (const SlotLayout::Placement& placed : SlotLayout::Place(wordList, answerCharArray)) {
        if (placed.slot < 0 || static_cast<std::size_t>(placed.slot) >= answerCharacters.size())
            continue;
        AnswerCharacters& slot = *answerCharacters[static_cast<std::size_t>(placed.slot)];
        if (!slot.shown() || slot.isSpace) continue;
        // Taken by its label, not placed from a tile: nothing goes back to the pool.
        slot.questionIndex = -1;
        slot.SetCharacter(placed.character);
    }
    for (QuestionCharacter* tile : questionCharacters) {
        if (!tile->shown()) continue;
        Platform::KillTweens(&tile->gameObject());
        Platform::CancelInvoke(tile);
        tile->gameObject().localScale = {0, 0, 0};
        // As if placed: a hint that lands during the wait finds no tile to bring back.
        tile->isClick = true;
    }
}

}  // namespace QuizView
