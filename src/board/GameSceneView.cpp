#include "board/GameSceneView.h"

#include <algorithm>

#include "board/AnswerCharacters.h"
#include "board/BoardSizing.h"
#include "board/BoardText.h"
#include "board/QuestionCharacter.h"
#include "board/SlotLayout.h"
#include "board/TutorialManager.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/GridLayout.h"
#include "platform/Image.h"
#include "platform/InputDispatcher.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
#include "platform/SceneTweens.h"
#include "platform/StaticState.h"
#include "platform/Text.h"
#include "platform/VerticalLayout.h"
#include "play/GameplayController.h"

namespace QuizView {

using Platform::GameObject;
using QuizController::GameplayController;
using QuizCore::UserGameData;

bool GameSceneView::isTransition = false;

namespace {
const bool registered =
    Platform::StaticState::Register([] { GameSceneView::isTransition = false; });

std::string Decimal(int value) {
    return std::to_string(value);
}
}  // namespace

GameSceneView::~GameSceneView() {
    if (coinsHandle_) GameplayController::coinsUpdate.Remove(coinsHandle_);
    if (resetHandle_) GameplayController::resetGame.Remove(resetHandle_);
}

GameSceneView::Mode GameSceneView::PlayMode() {
    if (UserGameData::isTutorialStart) return Mode::Tutorial;
    if (UserGameData::isQuizOfDayPlay) return Mode::QuizOfTheDay;
    return Mode::Pack;
}

std::shared_ptr<QuizCore::QuestionData> GameSceneView::PackQuestion() {
    return GameplayController::CurrentQuestion();
}

void GameSceneView::SetInput(bool on) {
    if (eventSystem) eventSystem->SetEnabled(on);
}

void GameSceneView::WritePackQuestions(const char* what) {
    if (!UserGameData::currentPackage) return;
    const std::string slug = UserGameData::currentPackage->package_slug;
    QuizCore::RunReader(what, [&] { SaveFile::SaveQuizQuestion(slug); });
}

// --- the screen's start --------------------------------------------------------------------

void GameSceneView::Start() {
    // Completed by the catalogue: PackageDetailEvent on packageDetailEvent.
    SpawnObjects();
    coinsHandle_ =
        GameplayController::coinsUpdate.Add([this](int coins) { CoinUpdateEvent(coins); });
    resetHandle_ = GameplayController::resetGame.Add([this] { ResetUI(); });
    // Completed by the screen framework: BlackFadeIn and BlackFadeOut on the fade broadcasts.
    reveals.assign(5, 0);
    Platform::Invoke(this, "ResetPictureImage", 4.0, [this] { ResetPictureImage(); });
    isTransition = true;
}

void GameSceneView::OnDestroy() {
    // The play controller's events are static and outlive the scene.
    if (coinsHandle_) GameplayController::coinsUpdate.Remove(coinsHandle_);
    if (resetHandle_) GameplayController::resetGame.Remove(resetHandle_);
    coinsHandle_ = resetHandle_ = 0;
}

void GameSceneView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventCalled("Screen_Name", "GameScene_View", 1.0);
    }
    CheckRewardAdsLoadOrNot();
}

void GameSceneView::SpawnObjects() {
    if (!spawnQuestion || !spawnAnswer || !questionParent || !answerParent || !answerParent2) {
        Platform::Log::Error("SpawnObjects: the board's templates or rows are missing");
        return;
    }
    for (int i = 0; i < BoardSize; ++i) {
        GameObject& tile = Platform::Instantiate(*spawnQuestion, questionParent);
        tile.SetName("question" + Decimal(i));
        if (auto* character = tile.GetComponent<QuestionCharacter>()) {
            character->index = i;
            questionCharacters.push_back(character);
        }
        GameObject& slot = Platform::Instantiate(
            *spawnAnswer, i < SlotLayout::RowLength ? answerParent : answerParent2);
        slot.SetName("answer" + Decimal(i));
        if (auto* answer = slot.GetComponent<AnswerCharacters>()) {
            answer->index = i;
            answerCharacters.push_back(answer);
        }
    }
}

// --- building the board --------------------------------------------------------------------

void GameSceneView::ManageCharacterSet() {
    if (!currentQuestionData) return;
    const QuizCore::QuestionData& question = *currentQuestionData;
    const Mode mode = PlayMode();

    GameplayController::isSkipAnswer = false;
    isJudgedRight = false;
    answerWordList.clear();
    for (std::string& word : BoardText::Split(question.answer, " ")) answerWordList.push_back(word);
    wordList =
        BoardText::Split(BoardText::ReplaceAll(question.answer, " ", " ,"), spearator.front());
    for (QuestionCharacter* tile : questionCharacters) {
        tile->gameObject().SetActive(false);
        tile->gameObject().localScale = {1, 1, 1};
    }
    answerCharArray = BoardText::Characters(question.answer);
    for (AnswerCharacters* slot : answerCharacters) slot->gameObject().SetActive(false);

    // Data beyond the board's limits is placed as far as it goes; the rest is reported, since
    // the board has no slot or tile to give it.
    std::size_t k = 0;
    bool overflow = false;
    for (const SlotLayout::Placement& placed : SlotLayout::Place(wordList, answerCharArray)) {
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
            ++k;
        }
    }
    if (overflow) {
        Platform::Log::Error("ManageCharacterSet: the answer of question " + question.question_id +
                             " does not fit the board");
    }
    if (question.randomize_character.size() > questionCharacters.size()) {
        Platform::Log::Error("ManageCharacterSet: question " + question.question_id + " has " +
                             Decimal(static_cast<int>(question.randomize_character.size())) +
                             " pool letters; the board shows 24");
    }
    for (std::size_t i = 0;
         i < question.randomize_character.size() && i < questionCharacters.size(); ++i) {
        questionCharacters[i]->gameObject().SetActive(true);
        questionCharacters[i]->SetCharacter(question.randomize_character[i]);
    }

    switch (mode) {
        case Mode::Pack:
            Platform::Invoke(this, "SetRevealParts",
                             isTransition ? RevealDelayEntering : RevealDelay,
                             [this] { SetRevealParts(); });
            if (questionGridLayout) questionGridLayout->columnCount = 12;
            break;
        case Mode::Tutorial:
            // Completed by the first-run tutorial: which tiles and slots may be tapped, and the
            // hand.
            tutorialQuestionSlotNo = 0;
            Platform::Invoke(this, "SetRevealParts", RevealDelay, [this] { SetRevealParts(); });
            if (UserGameData::tutorialIndex >= 1 && questionGridLayout) {
                questionGridLayout->columnCount = UserGameData::tutorialIndex == 1 ? 7 : 5;
            }
            if (bottomContainer) bottomContainer->SetActive(UserGameData::tutorialIndex >= 2);
            break;
        case Mode::QuizOfTheDay:
            for (std::size_t i = 0; i < question.reveal_part.size() && i < revealParts.size();
                 ++i) {
                GameObject* tile = revealParts[i];
                if (!tile) continue;
                if (Platform::Prefs::GetInt(
                        QuizCore::PrefKeys::QuizRevealPart(static_cast<int>(i))) != 0) {
                    tile->localScale = {0, 0, 0};
                    UserGameData::relvealCount -= 1;
                } else {
                    tile->localScale = {1, 1, 1};
                }
                if (auto* image = tile->GetComponent<Platform::Image>()) {
                    image->colour = Platform::Colour::White();
                }
            }
            break;
    }

    SetDynamicLayout();
    isHintUse = false;
    OnValueChanged(0, 1, 0.4f, 0.2f);
    if (mode == Mode::Pack) FillMultiWord();
    isTransition = false;
}

std::vector<AnswerCharacters*> GameSceneView::GetQuestionSlot() const {
    std::vector<AnswerCharacters*> free;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && !slot->isFillCharacter) free.push_back(slot);
    }
    return free;
}

// --- placing and giving back ---------------------------------------------------------------

void GameSceneView::FillCharacter(const std::string& word, int index, bool isHint) {
    const std::vector<AnswerCharacters*> free = GetQuestionSlot();
    if (free.empty()) return;
    free.front()->SetAnswer(word, index, isHint);
    // Judged before the word check, so a last word that completes the answer is fixed after it.
    if (free.size() == 1) CheckAnswer();
    switch (PlayMode()) {
        case Mode::Tutorial:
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
    if (index < 0 || static_cast<std::size_t>(index) >= questionCharacters.size()) return;
    questionCharacters[static_cast<std::size_t>(index)]->FillCharacter();
    if (UserGameData::isTutorialStart && UserGameData::tutorialIndex == 1) {
        tutorialQuestionSlotNo -= 1;
        for (QuestionCharacter* tile : questionCharacters) {
            if (tile->questionButton) tile->questionButton->interactable = true;
        }
    }
}

void GameSceneView::FillWordAnswer(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= questionCharacters.size()) return;
    questionCharacters[static_cast<std::size_t>(index)]->FillWord();
}

void GameSceneView::CheckAnswer() {
    std::string text;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown()) text += slot->GetCharacter();
    }
    if (GameplayController::instance) GameplayController::instance->CheckAnswer(text);
}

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
    hintIndex = static_cast<int>(hintOptionList.size()) - static_cast<int>(later);
    if (AudioController::instance) AudioController::instance->PartWordCompleteSound();
    if (PlayMode() == Mode::Pack && !isJudgedRight) SaveJsonFile();
    currentWordIndex += 1;
}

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
}

void GameSceneView::SaveJsonFile() {
    const auto question = PackQuestion();
    if (!question) {
        Platform::Log::Error("SaveJsonFile: no current question of the pack to save into");
        return;
    }
    std::vector<std::string> sequence;
    std::vector<std::string> fit;
    std::size_t letter = 0;
    for (AnswerCharacters* slot : answerCharacters) {
        if (!slot->shown() || slot->isSpace) continue;
        sequence.push_back(slot->GetCharacter());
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
        if (tile->shown()) pool.push_back(tile->isHintUse ? "?" : tile->currentChar);
    }
    question->sequence_fit = std::move(fit);
    question->sequence = std::move(sequence);
    question->randomize_character = std::move(pool);
    WritePackQuestions("SaveJsonFile");
}

void GameSceneView::AnswerTrue() {
    isJudgedRight = true;
    for (AnswerCharacters* slot : answerCharacters) {
        if (slot->shown() && !slot->isSpace) slot->FillTrueColor();
    }
}

// --- reveal tiles --------------------------------------------------------------------------

void GameSceneView::SetRevealParts() {
    if (reveals.size() < static_cast<std::size_t>(RevealCount)) reveals.resize(5, 0);
    const auto opaque = [](GameObject& tile) {
        if (auto* image = tile.GetComponent<Platform::Image>())
            image->colour = Platform::Colour::White();
    };
    if (UserGameData::isTutorialStart) {
        for (std::size_t i = 0; i < revealParts.size() && i < static_cast<std::size_t>(RevealCount);
             ++i) {
            reveals[i] = 0;
            if (!revealParts[i]) continue;
            revealParts[i]->localScale = {1, 1, 1};
            opaque(*revealParts[i]);
        }
    } else if (currentQuestionData) {
        const std::vector<int>& parts = currentQuestionData->reveal_part;
        for (std::size_t i = 0; i < parts.size() && i < revealParts.size(); ++i) {
            if (!revealParts[i]) continue;
            if (parts[i] != 0) {
                reveals[i] = 1;
                revealParts[i]->localScale = {0, 0, 0};
                UserGameData::relvealCount -= 1;
            } else {
                revealParts[i]->localScale = {1, 1, 1};
                reveals[i] = 0;
            }
            opaque(*revealParts[i]);
        }
    }
    if (containerCanvasGroup) containerCanvasGroup->gameObject().localPosition = {0, 0, 0};
    ResetPictureImage();
    // A question saved with every slot fixed is judged as if its last letter had just been
    // placed; only now, with its reveal tiles counted, does a right answer pay what it is worth.
    if (PlayMode() == Mode::Pack && !isJudgedRight && GetQuestionSlot().empty()) CheckAnswer();
}

void GameSceneView::RevealQuizPartz(int no) {
    if (no < 0 || static_cast<std::size_t>(no) >= revealParts.size() ||
        !revealParts[static_cast<std::size_t>(no)]) {
        return;
    }
    const auto at = static_cast<std::size_t>(no);
    if (reveals.size() <= at) reveals.resize(5, 0);
    // The tile stays tappable while it shrinks; a second tap on it must not lower the coins again.
    if (reveals[at] == 1) return;
    Platform::SceneTweens::Scale(*revealParts[at], 0.0f, 0.45)
        .SetDelay(0.05)
        .SetEase(Platform::Ease::InOutCubic);
    if (AudioController::instance) AudioController::instance->TapBoxSound();
    UserGameData::relvealCount -= 1;
    reveals[at] = 1;
    switch (PlayMode()) {
        case Mode::Pack:
            if (const auto question = PackQuestion()) {
                // A short reveal_part grows to hold the tile, so the taken tile is remembered.
                if (question->reveal_part.size() <= at) question->reveal_part.resize(at + 1, 0);
                question->reveal_part[at] = 1;
                WritePackQuestions("RevealQuizPartz");
            }
            break;
        case Mode::Tutorial:
            if (UserGameData::tutorialIndex == 0) {
                isTutorialRevel = true;
                CheckTutorialIndex();
            }
            break;
        case Mode::QuizOfTheDay:
            break;
    }
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventWithParameter(
            "Game_Play_Screen", {AnalyticsParameter("Reveal_Square", no)});
    }
}

void GameSceneView::ResetUI() {
    RevealAllParts();
}

void GameSceneView::RevealAllParts() {
    if (isTransition) return;
    for (GameObject* tile : revealParts) {
        if (!tile) continue;
        if (auto* image = tile->GetComponent<Platform::Image>()) {
            Platform::SceneTweens::ImageColour(*tile, image->colour.WithAlpha(0), 1.0)
                .SetEase(Platform::Ease::Linear);
        }
    }
}

// --- cell sizes ----------------------------------------------------------------------------

void GameSceneView::SetDynamicLayout() {
    int rowOne = 0;
    int rowTwo = 0;
    for (AnswerCharacters* slot : answerCharacters) {
        if (!slot->shown()) continue;
        (slot->index < SlotLayout::RowLength ? rowOne : rowTwo) += 1;
    }
    const BoardSizing::Rows rows = BoardSizing::ForSlots(std::max(rowOne, rowTwo));
    if (verticalLayout) verticalLayout->spacing = rows.spacing;
    if (answerGridLayout) answerGridLayout->cellSize = {rows.cell, rows.cell};
    if (answerGridLayout2) answerGridLayout2->cellSize = {rows.cell, rows.cell};
    SetQuestionSlotSize();
}

void GameSceneView::SetQuestionSlotSize() {
    if (!questionGridLayout) return;
    int shown = 0;
    for (QuestionCharacter* tile : questionCharacters) shown += tile->shown() ? 1 : 0;
    const BoardSizing::Pool pool = BoardSizing::ForPool(shown, questionGridLayout->columnCount);
    questionGridLayout->columnCount = pool.columns;
    questionGridLayout->cellSize = {pool.cell, pool.cell};
}

// --- bringing a question on ----------------------------------------------------------------

void GameSceneView::CoinUpdateEvent(int totalCoins) {
    if (coinsTxt) coinsTxt->text = Decimal(totalCoins);
}

void GameSceneView::SetCharater(const std::shared_ptr<QuizCore::QuestionData>& questionData) {
    if (!questionData) {
        Platform::Log::Error("SetCharater: no question to show");
        return;
    }
    SetInput(false);
    currentWordIndex = 0;
    answerWordList.clear();
    if (GameplayController::isSkipAnswer) {
        if (answerImage) answerImage->picture = dummyFrontBG;
        for (GameObject* tile : revealParts) {
            if (tile) tile->localScale = {0, 0, 0};
        }
    }
    if (!isTransition && viewTransform) {
        const float width = viewTransform->RectSize().x;
        const auto slide = [](GameObject& object, float x) {
            Platform::SceneTweens::MoveLocalX(object, x, SlideTime)
                .SetEase(Platform::Ease::InOutQuart);
        };
        if (answerImage) slide(answerImage->gameObject(), width);
        if (dummyImage) slide(*dummyImage, 0);
        if (containerCanvasGroup) slide(containerCanvasGroup->gameObject(), width);
    }
    if (hintCoinTxt) hintCoinTxt->text = UserGameData::hintCoinValue;
    currentQuestionData = questionData;

    switch (PlayMode()) {
        case Mode::Tutorial: {
            const TutorialManager* tutorial = TutorialManager::instance;
            if (tutorial) {
                if (packTitle) packTitle->text = tutorial->packTitle;
                if (packImage) packImage->picture = tutorial->packImage;
            }
            if (backBtnObj) backBtnObj->SetActive(false);
            const int count =
                tutorial ? static_cast<int>(tutorial->tutorialQuestionList.size()) : 0;
            if (packAttemptsquestion) {
                packAttemptsquestion->text =
                    Decimal(UserGameData::tutorialIndex + 1) + "/" + Decimal(count);
            }
            const int at = UserGameData::tutorialIndex;
            if (tutorial && at >= 0 && at < count) {
                Platform::StartRoutine(
                    this,
                    LoadTutorialPicture(tutorial->tutorialQuestionList[static_cast<std::size_t>(at)]
                                            .questionSprite),
                    "LoadTutorialPicture");
            }
            break;
        }
        case Mode::QuizOfTheDay:
            if (packAttemptsquestion) packAttemptsquestion->text = "1/1";
            // Completed by the quiz of the day: its picture is fetched from question_image.
            break;
        case Mode::Pack:
            if (const auto& pack = UserGameData::currentPackage) {
                if (packAttemptsquestion) {
                    packAttemptsquestion->text =
                        Decimal(pack->total_attemping + 1) + "/" + Decimal(pack->total_question);
                }
                Platform::StartRoutine(
                    this, LoadPackPicture(pack->package_slug, questionData->question_image),
                    "LoadPackPicture");
            }
            break;
    }
    UserGameData::relvealCount = 5;
    if (isTransition) {
        ManageCharacterSet();
    } else {
        Platform::Invoke(this, "ManageCharacterSet", BuildDelay, [this] { ManageCharacterSet(); });
    }
}

Platform::Routine GameSceneView::LoadTutorialPicture(Platform::Picture picture) {
    co_await Platform::WaitForSeconds(0.7);
    if (answerImage) answerImage->picture = picture;
}

Platform::Routine GameSceneView::LoadPackPicture(std::string packageSlug,
                                                 std::string questionImage) {
    co_await Platform::WaitForSeconds(0.1);
    const std::size_t cut = questionImage.find_last_of("/\\");
    const std::string fileName =
        cut == std::string::npos ? questionImage : questionImage.substr(cut + 1);
    if (!SaveFile::IsSafeName(packageSlug) || !SaveFile::IsSafeName(fileName)) {
        Platform::Log::Error("LoadPackPicture: refused the picture \"" + questionImage + "\" of " +
                             packageSlug);
        co_return;
    }
    const auto path = Platform::Files::DataDir() / packageSlug / fileName;
    const std::optional<std::string> bytes = Platform::Files::ReadAll(path);
    if (!bytes) {
        Platform::Log::Error("LoadPackPicture: cannot read " + path.string());
        co_return;
    }
    std::optional<Platform::Picture> picture = Platform::Picture::Decode(*bytes);
    co_await Platform::WaitForSeconds(0.65);
    if (!picture) {
        // The frame keeps what it showed; the question is playable without its picture.
        Platform::Log::Error("LoadPackPicture: " + path.filename().string() + " is not a picture");
        co_return;
    }
    if (answerImage) answerImage->picture = *picture;
}

void GameSceneView::OnValueChanged(float from, float to, float time, float delayTime) {
    if (!containerCanvasGroup) return;
    Platform::CanvasGroup* group = containerCanvasGroup;
    group->alpha = 0;
    group->gameObject().localPosition = {0, 0, 0};
    Platform::TweenValue(group, from, to, time)
        .SetDelay(delayTime)
        .SetEase(Platform::Ease::Linear)
        .OnUpdate([group](double value) { group->alpha = static_cast<float>(value); });
}

void GameSceneView::ResetPictureImage() {
    const float width = viewTransform ? viewTransform->RectSize().x : 0;
    if (answerImage) {
        GameObject& picture = answerImage->gameObject();
        picture.localPosition = {0, picture.localPosition.y, 0};
    }
    if (dummyImage) dummyImage->localPosition = {-width, dummyImage->localPosition.y, 0};
    SetInput(true);
    EnableHintButtons();
}

void GameSceneView::Back() {
    if (backBtnObj) backBtnObj->SetActive(true);
    isTransition = true;
    if (GameplayController::instance) GameplayController::instance->ResetGamePlay();
    // Completed by the screen framework: segueQuizPackView.Perform() back to the pack list.
    if (AudioController* audio = AudioController::instance) {
        audio->TapCloseSound();
        audio->SideCloseSound();
    }
    if (answerImage) answerImage->picture = Platform::Picture();
    SetInput(false);
    for (GameObject* tile : revealParts) {
        if (!tile) continue;
        tile->localScale = {1, 1, 1};
        if (auto* image = tile->GetComponent<Platform::Image>())
            image->colour = Platform::Colour::White();
    }
    Platform::CancelInvoke(this, "ManageCharacterSet");
    Platform::CancelInvoke(this, "SetRevealParts");
    Platform::Invoke(this, "ActiveEvent", 1.0, [this] { SetInput(true); });
}

void GameSceneView::StartCoinAnimations(int totalCoins) {
    // Completed by the coin animations: one coin per tile still in place and one more fly to the
    // counter 0.25 s apart, each adding its coin as it lands. Until then the coins arrive at once.
    if (GameplayController::instance) GameplayController::instance->UpdateCoins(totalCoins);
}

void GameSceneView::ShowGameOver(const std::string& message) {
    // Completed by the pack completion dialog, which shows the message and pays totalWinReward.
    Platform::Log::Info("ShowGameOver " + message);
}

// --- hints ---------------------------------------------------------------------------------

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

// --- the tutorial --------------------------------------------------------------------------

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
