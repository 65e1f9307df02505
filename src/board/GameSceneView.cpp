/*
 * Runs the game screen around the board: it listens to the play controller's events, brings each
 * question on with its header and picture, leaves for the pack list and sends off the reward
 * coins. SetCharater is the centre: it clears what the last question left, slides the old board
 * out unless the screen is being entered, starts the picture load for the play mode and has the
 * board built. Much of the work ends later, in delayed calls and routines, so whatever replaces a
 * question or leaves the screen must cancel what is still on its way. The isTransition flag
 * chooses between building at once and building after the slide.
 */
#include "board/GameSceneView.h"

#include <algorithm>

#include "board/AnswerCharacters.h"
#include "board/BoardSizing.h"
#include "board/CoinAnimation.h"
#include "board/GameCompletePopUp.h"
#include "board/QuestionCharacter.h"
#include "board/SlotLayout.h"
#include "board/TutorialManager.h"
#include "catalogue/QuizPacksController.h"
#include "core/BoardText.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/Translations.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "platform/scene/VerticalLayout.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/DarkOverlay.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::GameObject;
using QuizController::GameplayController;
using QuizCore::UserGameData;

bool GameSceneView::isTransition = false;

namespace {
const Platform::StaticState::Reset registered{[] { GameSceneView::isTransition = false; }};
}  // namespace

// Inside a destructor this call reaches this class's own OnDestroy. It may run a second time here,
// which is harmless because the first run zeroes the handles.
GameSceneView::~GameSceneView() {
    OnDestroy();
}

// The order decides when both flags are set: the tutorial wins over the quiz of the day, and a
// pack is what remains.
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

// The pack's slug names what is saved, so without a current package there is nothing to write.
void GameSceneView::WritePackQuestions(const char* what) {
    if (!UserGameData::currentPackage) return;
    const std::string slug = UserGameData::currentPackage->package_slug;
    QuizCore::RunReader(what, [&] { SaveFile::SaveQuizQuestion(slug); });
}

// --- the screen's start --------------------------------------------------------------------

void GameSceneView::Start() {
    CheckSceneValues();
    packageHandle_ = QuizController::QuizPacksController::packageDetailEvent.Add(
        [this](std::shared_ptr<QuizCore::PackageData> obj, Platform::Picture sprite,
               int packIndex) { PackageDetailEvent(obj, sprite, packIndex); });
    SpawnObjects();
    coinsHandle_ =
        GameplayController::coinsUpdate.Add([this](int coins) { CoinUpdateEvent(coins); });
    resetHandle_ = GameplayController::resetGame.Add([this] { ResetUI(); });
    fadeInHandle_ = ActionEvents::OnFadeInEvent.Add([this](float value) { BlackFadeIn(value); });
    fadeOutHandle_ = ActionEvents::OnFadeOutEvent.Add([this](float value) { BlackFadeOut(value); });
    // A 0 means that the tile still covers the picture; StartCoinAnimations sends a coin from each
    // such tile.
    reveals.assign(5, 0);
    Platform::Invoke(this, "ResetPictureImage", 4.0, [this] { ResetPictureImage(); });
    // The first question finds no old board to slide out, so SetCharater must skip the slide and
    // build at once.
    isTransition = true;
}

void GameSceneView::CheckSceneValues() const {
    // A list passes only with exactly the expected number of entries and no null among them. For
    // example, animatedCoinsObj needs RevealCount + 1 = 5 coins, and four coins or a null fifth
    // are both reported as unset.
    const auto all = [](const auto& list, std::size_t count) {
        return list.size() == count && std::all_of(list.begin(), list.end(), [](const auto* item) {
                   return item != nullptr;
               });
    };
    ReportUnsetSceneValues("GameSceneView",
                           {{"spawnQuestion", spawnQuestion},
                            {"spawnAnswer", spawnAnswer},
                            {"questionParent", questionParent},
                            {"answerParent", answerParent},
                            {"answerParent2", answerParent2},
                            {"answerGridLayout", answerGridLayout},
                            {"answerGridLayout2", answerGridLayout2},
                            {"questionGridLayout", questionGridLayout},
                            {"verticalLayout", verticalLayout},
                            {"revealParts", all(revealParts, RevealCount)},
                            {"packImage", packImage},
                            {"packTitle", packTitle},
                            {"packAttemptsquestion", packAttemptsquestion},
                            {"coinsTxt", coinsTxt},
                            {"backBtnObj", backBtnObj},
                            {"answerImage", answerImage},
                            {"dummyImage", dummyImage},
                            {"containerCanvasGroup", containerCanvasGroup},
                            {"viewTransform", viewTransform},
                            {"eventSystem", eventSystem},
                            {"hintCoinButton", hintCoinButton},
                            {"hintCoinTxt", hintCoinTxt},
                            {"adsButton", adsButton},
                            {"adsImage", adsImage},
                            {"bottomContainer", bottomContainer},
                            {"skipButtonObj", skipButtonObj},
                            {"segueQuizPackView", segueQuizPackView},
                            {"segueBuyCoinsView", segueBuyCoinsView},
                            {"segueInAppView", segueInAppView},
                            {"completePopUp", completePopUp},
                            {"blackImgObj", blackImgObj},
                            {"gameOverCoinsObj", gameOverCoinsObj},
                            {"animatedCoinsObj", all(animatedCoinsObj, RevealCount + 1)},
                            {"coinTopAnimation", coinTopAnimation},
                            {"tutorialHand", tutorialHand}});
}

void GameSceneView::OnDestroy() {
    // The events are static and outlive the scene.
    if (coinsHandle_) GameplayController::coinsUpdate.Remove(coinsHandle_);
    if (resetHandle_) GameplayController::resetGame.Remove(resetHandle_);
    if (fadeInHandle_) ActionEvents::OnFadeInEvent.Remove(fadeInHandle_);
    if (fadeOutHandle_) ActionEvents::OnFadeOutEvent.Remove(fadeOutHandle_);
    if (packageHandle_)
        QuizController::QuizPacksController::packageDetailEvent.Remove(packageHandle_);
    // Zero stands for "not subscribed", so a second call removes nothing.
    packageHandle_ = 0;
    coinsHandle_ = resetHandle_ = 0;
    fadeInHandle_ = fadeOutHandle_ = 0;
}

void GameSceneView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventCalled("Screen_Name", "GameScene_View", 1.0);
    }
    CheckRewardAdsLoadOrNot();
}

void GameSceneView::ViewAppeared() {
    SetInputActive(true);
}

void GameSceneView::ViewWillDissappear() {
    SetInputActive(false);
}

void GameSceneView::ViewDisappeared() {}

void GameSceneView::PackageDetailEvent(const std::shared_ptr<QuizCore::PackageData>& obj,
                                       const Platform::Picture& sprite, int packIndex) {
    (void)packIndex;
    // Without a pack the header keeps what it shows.
    if (!obj) return;
    if (packTitle) packTitle->text = obj->package_name;
    if (packAttemptsquestion) {
        // This is the plain count of attempts, while SetCharater adds 1 for the question being
        // played. A pack with 3 of 10 behind it reads 3/10 here and 4/10 once its question comes
        // on.
        packAttemptsquestion->text =
            std::to_string(obj->total_attemping) + "/" + std::to_string(obj->total_question);
    }
    if (packImage) packImage->picture = sprite;
}

void GameSceneView::BlackFadeIn(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeIn(*blackImgObj, value);
}

void GameSceneView::BlackFadeOut(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeOut(*blackImgObj, value);
}

// --- bringing a question on ----------------------------------------------------------------

void GameSceneView::CoinUpdateEvent(int totalCoins) {
    if (coinsTxt) coinsTxt->text = std::to_string(totalCoins);
}

void GameSceneView::SetCharater(const std::shared_ptr<QuizCore::QuestionData>& questionData) {
    if (!questionData) {
        Platform::Log::Error("SetCharater: no question to show");
        return;
    }
    // Nothing in this method turns input back on; ResetPictureImage does, once the picture and the
    // placeholder have changed places.
    SetInput(false);
    // A hint on its way belongs to the board that leaves, and so does the tutorial's tip.
    DropPendingHint();
    ShowTutorialTip(false);
    currentWordIndex = 0;
    answerWordList.clear();
    if (GameplayController::isSkipAnswer) {
        // After a skip the frame takes the placeholder picture, and the tiles shrink to nothing so
        // that they do not cover it.
        if (answerImage) answerImage->picture = dummyFrontBG;
        for (GameObject* tile : revealParts) {
            if (tile) tile->localScale = {0, 0, 0};
        }
    }
    // The old picture and the board leave to the right while the placeholder comes in from the
    // left. With a width of 1080 the picture goes from 0 to 1080 and the placeholder from -1080,
    // where ResetPictureImage parked it, to 0.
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
    // Set before the build is started or scheduled, because ManageCharacterSet takes its question
    // from here and not from an argument.
    currentQuestionData = questionData;
    Platform::Log::Info("question: " + questionData->question_id);
    if (skipButtonObj) skipButtonObj->SetActive(PlayMode() != Mode::QuizOfTheDay);

    switch (PlayMode()) {
        case Mode::Tutorial: {
            const TutorialManager* tutorial = TutorialManager::instance;
            if (tutorial) {
                QuizCore::Translations::Show(packTitle, tutorial->packTitle);
                if (packImage) packImage->picture = tutorial->packImage;
            }
            if (backBtnObj) backBtnObj->SetActive(false);
            // Without a tutorial manager the count is 0, which also makes the range test below
            // fail, so no picture is loaded. The index counts from 0: index 0 of three questions
            // reads 1/3.
            const int count =
                tutorial ? static_cast<int>(tutorial->tutorialQuestionList.size()) : 0;
            if (packAttemptsquestion) {
                packAttemptsquestion->text =
                    std::to_string(UserGameData::tutorialIndex + 1) + "/" + std::to_string(count);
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
            QuizCore::Translations::Show(packTitle, QuizOfDayTitle);
            if (packImage) packImage->picture = quizOfDayImage;
            if (packAttemptsquestion) packAttemptsquestion->text = "1/1";
            Platform::StartRoutine(this, LoadQuizOfDayPicture(questionData->question_image),
                                   "LoadQuizOfDayPicture");
            break;
        case Mode::Pack:
            if (const auto& pack = UserGameData::currentPackage) {
                if (packAttemptsquestion) {
                    // The question coming on is counted in: after 3 attempts in a pack of 10 this
                    // reads 4/10.
                    packAttemptsquestion->text = std::to_string(pack->total_attemping + 1) + "/" +
                                                 std::to_string(pack->total_question);
                }
                // A slower load for the question before could otherwise finish last and put its
                // picture over this one.
                Platform::StopRoutine(pictureLoad_);
                pictureLoad_ = Platform::StartRoutine(
                    this, LoadPackPicture(pack->package_slug, questionData->question_image),
                    "LoadPackPicture");
            }
            break;
    }
    UserGameData::relvealCount = 5;
    // On entering there is no slide to wait for. Otherwise the build waits 0.6 s, just longer than
    // the 0.5 s slide, so the old letters are out of view before they change.
    if (isTransition) {
        ManageCharacterSet();
    } else {
        // One build per board: a board shown twice builds once, for the question shown last.
        Platform::CancelInvoke(this, "ManageCharacterSet");
        Platform::Invoke(this, "ManageCharacterSet", BuildDelay, [this] { ManageCharacterSet(); });
    }
}

Platform::Routine GameSceneView::LoadTutorialPicture(Platform::Picture picture) {
    // Longer than the 0.5 s slide, so the old picture has left before the frame changes.
    co_await Platform::WaitForSeconds(0.7);
    if (answerImage) answerImage->picture = picture;
}

// Both names are taken by value because the routine goes on after its caller has returned, when
// references to the caller's strings could dangle.
Platform::Routine GameSceneView::LoadPackPicture(std::string packageSlug,
                                                 std::string questionImage) {
    co_await Platform::WaitForSeconds(0.1);
    // Only the last part of the path is kept, with either kind of slash: "images/cat.png" gives
    // "cat.png", and a name without a slash is used whole.
    const std::size_t cut = questionImage.find_last_of("/\\");
    const std::string fileName =
        cut == std::string::npos ? questionImage : questionImage.substr(cut + 1);
    // Both names become parts of a path under the data directory, so they are checked before the
    // path is built. A refused name empties the frame and ends the load.
    if (!SaveFile::IsSafeName(packageSlug) || !SaveFile::IsSafeName(fileName)) {
        if (answerImage) answerImage->picture = {};
        Platform::Log::Error("LoadPackPicture: refused the picture \"" + questionImage + "\" of " +
                             packageSlug);
        co_return;
    }
    const auto path = Platform::Files::DataDir() / packageSlug / fileName;
    const std::optional<std::string> bytes = Platform::Files::ReadAll(path);
    if (!bytes) {
        // Never the picture of the question before.
        if (answerImage) answerImage->picture = {};
        Platform::Log::Error("LoadPackPicture: cannot read " + path.string());
        co_return;
    }
    std::optional<Platform::Picture> picture = Platform::Picture::Decode(*bytes);
    // With the first wait this makes 0.75 s, past the 0.5 s slide. The result of the decoding is
    // looked at only afterwards, so a file that is no picture does not blank the old one while it
    // is still sliding out.
    co_await Platform::WaitForSeconds(0.65);
    if (!picture) {
        // An empty frame, never the picture of the question before.
        if (answerImage) answerImage->picture = {};
        Platform::Log::Error("LoadPackPicture: " + path.filename().string() + " is not a picture");
        co_return;
    }
    if (answerImage) answerImage->picture = *picture;
}

Platform::Routine GameSceneView::LoadQuizOfDayPicture(std::string address) {
    Platform::HttpClient::Request request = Platform::HttpClient::GetPicture(std::move(address));
    // The routine sleeps here until the request has ended, in success or failure; the local
    // request object keeps the answer for the lines below.
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        Platform::Log::Error(request->Error());
        co_return;
    }
    std::optional<Platform::Picture> picture = Platform::Picture::Decode(request->ResponseBody());
    if (!picture) {
        Platform::Log::Error("LoadQuizOfDayPicture: " + request->Url() + " is not a picture");
        co_return;
    }
    if (answerImage) answerImage->picture = *picture;
}

void GameSceneView::OnValueChanged(float from, float to, float time, float delayTime) {
    if (!containerCanvasGroup) return;
    Platform::CanvasGroup* group = containerCanvasGroup;
    // The slide left the group a screen width to the right. It is hidden before it is put back in
    // the centre, so the board does not show there ahead of its fade.
    group->alpha = 0;
    group->gameObject().localPosition = {0, 0, 0};
    Platform::TweenValue(group, from, to, time)
        .SetDelay(delayTime)
        .SetEase(Platform::Ease::Linear)
        .OnUpdate([group](double value) { group->alpha = static_cast<float>(value); });
}

// Undoes the slide of SetCharater: the real frame returns to the middle and the placeholder waits
// one width to the left for the next question. Only x matters here, and each keeps its own height.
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
    // Its price comes back, and its letter never lands on the pack list as a wrong answer.
    DropPendingHint();
    // A picture still on its way would land on the screen just left.
    Platform::StopRoutine(pictureLoad_);
    if (backBtnObj) backBtnObj->SetActive(true);
    // Leaving ends quiz-of-the-day play; the next board is a pack's again.
    UserGameData::isQuizOfDayPlay = false;
    if (skipButtonObj) skipButtonObj->SetActive(true);
    // The next question enters on a fresh screen, so it must build at once and not slide an old
    // board out.
    isTransition = true;
    if (GameplayController::instance) GameplayController::instance->ResetGamePlay();
    if (segueQuizPackView) {
        segueQuizPackView->Perform();
    } else {
        Platform::Log::Error("Back: the game screen has no way back to the pack list");
    }
    if (AudioController* audio = AudioController::instance) {
        audio->TapCloseSound();
        audio->SideCloseSound();
    }
    // Emptied so that the next question does not open on the picture of this one.
    if (answerImage) answerImage->picture = Platform::Picture();
    SetInput(false);
    // A skip shrinks the tiles to nothing, so each gets its full size and plain white back for the
    // next board.
    for (GameObject* tile : revealParts) {
        if (!tile) continue;
        tile->localScale = {1, 1, 1};
        if (auto* image = tile->GetComponent<Platform::Image>())
            image->colour = Platform::Colour::White();
    }
    // Either call, if still waiting, would work on a board that has already been left.
    Platform::CancelInvoke(this, "ManageCharacterSet");
    Platform::CancelInvoke(this, "SetRevealParts");
    // The tutorial may end with its hand still pointing.
    StopTutorialHand();
    ShowTutorialTip(false);
    Platform::Invoke(this, "ActiveEvent", 1.0, [this] { SetInput(true); });
}

void GameSceneView::InAppClickEvent() {
    // Completed by the coin store: until it exists the header's coin button is hidden.
    if (!segueInAppView) return;
    segueInAppView->Perform();
    ActionEvents::FadeInEvent(0.5f);
    if (AudioController* audio = AudioController::instance) {
        audio->TapOpenSound();
        audio->SideOpenSound();
    }
}

void GameSceneView::StartCoinAnimations(int totalCoins) {
    if (animatedCoinsObj.size() < static_cast<std::size_t>(RevealCount + 1)) {
        // Without its coins the answer still pays.
        Platform::Log::Error("StartCoinAnimations: the screen has no coins to fly");
        if (GameplayController::instance) GameplayController::instance->UpdateCoins(totalCoins);
        return;
    }
    int n = 0;
    float delay = static_cast<float>(CoinSpacing);
    for (std::size_t i = 0; i < static_cast<std::size_t>(RevealCount) && i < revealParts.size();
         ++i) {
        // A tile taken away earns nothing. The skip leaves n and delay alone, so the coins that do
        // fly keep an even spacing.
        if (i < reveals.size() && reveals[i] != 0) continue;
        CoinAnimation* coin = animatedCoinsObj[i];
        if (!coin || !revealParts[i]) continue;
        coin->gameObject().SetWorldPosition(revealParts[i]->WorldPosition());
        coin->SetTotalCoins(1, delay, totalCoins - n - 1);
        n += 1;
        delay += static_cast<float>(CoinSpacing);
    }
    // This coin does not depend on the tiles: with all four taken away it still flies, alone,
    // after 0.25 s.
    if (CoinAnimation* last = animatedCoinsObj[static_cast<std::size_t>(RevealCount)]) {
        if (coinTopAnimation)
            last->gameObject().SetWorldPosition(coinTopAnimation->WorldPosition());
        last->SetTotalCoins(1, delay, 4);
    }
}

// The caller must have set totalWinReward already, since it decides here whether the card shows a
// place for the coin and whether the coin appears at all.
void GameSceneView::ShowGameOver(const std::string& message) {
    if (!completePopUp) {
        Platform::Log::Error("ShowGameOver: the screen has no completion dialog");
        return;
    }
    if (completePopUp->rewardHalo)
        completePopUp->rewardHalo->SetActive(UserGameData::totalWinReward > 0);
    completePopUp->DisplayPopUp(message);
    ActionEvents::FadeInEvent(0.5f);
    // A pack whose completion was paid before shows no coin: it has none to give.
    if (!gameOverCoinsObj || UserGameData::totalWinReward <= 0) return;
    GameObject& coin = gameOverCoinsObj->gameObject();
    coin.SetWorldPosition(completePopUp->gameObject().WorldPosition());
    // The 0.5 s equals the dialog's GrowTime, so the coin appears when the card has reached its
    // full size. The scale is set here because the completion coin keeps its size when its flight
    // starts.
    Platform::Invoke(this, "ActiveCOmpletedCoin", 0.5, [&coin] {
        coin.SetActive(true);
        coin.localScale = {2.5f, 2.5f, 2.5f};
    });
}

// The dialog calls this once its fade has reached 0. The reward test matches the one in
// ShowGameOver, so a coin that was not shown does not fly. The 0.2 s delay and the 0.5 s flight
// fit inside the dialog's 2.5 s wait before it leaves the screen.
void GameSceneView::GameOverCoinAnimation() {
    if (gameOverCoinsObj && UserGameData::totalWinReward > 0)
        gameOverCoinsObj->SetTotalCoins(UserGameData::totalWinReward, 0.2f, 4);
}

}  // namespace QuizView
