/*
 * Runs the pack list screen: its section headers, coin total, tutorial hints, rating prompts, quiz
 * of the day and quit dialog. ViewCreated and Start attach handlers to shared events and OnDestroy
 * takes them off again, so a new handler needs a line in both places. Update derives what is shown
 * from the children of the containers, so nobody has to tell the view when tiles are added or
 * moved. Tapped tiles arrive through packageDetailEvent and lead to the details view, while the
 * tutorial and the quiz of the day go through GameplayController and then on to the game screen.
 */
#include "catalogue/QuizPacksView.h"

#include <string>

#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPacksController.h"
#include "core/PrefKeys.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/GoolgeAdsManager.h"
#include "engage/RateAppPopUp.h"
#include "engage/ReviewAndRatePopUp.h"
#include "net/NetworkController.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/DarkOverlay.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::Log;
using QuizController::GameplayController;
using QuizController::QuizPacksController;
using QuizCore::PackageData;
using QuizCore::PrefKeys;
using QuizCore::UserGameData;

QuizPacksView* QuizPacksView::instance = nullptr;

const Platform::StaticState::Reset QuizPacksView::registered{&QuizPacksView::Reset};

void QuizPacksView::Reset() {
    instance = nullptr;
}

namespace {

// Takes the sound as a pointer to a member function, so the check for a missing AudioController
// stands in one place; without a controller the call is silent.
void Sound(void (AudioController::*play)()) {
    if (AudioController::instance) (AudioController::instance->*play)();
}

// A segue without a target view counts as no segue; Start hides the button of such a segue.
bool LeadsSomewhere(const UIToolkit::UI::UISegue* segue) {
    return segue && segue->targetView;
}

}  // namespace

QuizPacksView::~QuizPacksView() {
    Platform::StaticState::Release(instance, this);
}

void QuizPacksView::ViewCreated() {
    Platform::StaticState::Claim(instance, this);
    coinsHandle_ =
        GameplayController::coinsUpdate.Add([this](int coins) { CoinUpdateEvent(coins); });
}

// Each handle is kept because OnDestroy needs it to take the same handler off.
void QuizPacksView::Start() {
    detailHandle_ = QuizPacksController::packageDetailEvent.Add(
        [this](const std::shared_ptr<PackageData>& pack, const Platform::Picture& sprite,
               int kind) { PackageDetailEvent(pack, sprite, kind); });
    fadeInHandle_ = ActionEvents::OnFadeInEvent.Add([this](float s) { BlackFadeIn(s); });
    fadeOutHandle_ = ActionEvents::OnFadeOutEvent.Add([this](float s) { BlackFadeOut(s); });
    backHandle_ = gameObject().scene().Input().onBack.Add([this] { BackKey(); });
    if (settingsButton) settingsButton->SetActive(LeadsSomewhere(segueSettingsView));
    if (storeButton) storeButton->SetActive(LeadsSomewhere(segueBuyCoinsView));
    if (rateButton) rateButton->SetActive(LeadsSomewhere(segueRatePopUpView));
    // The event brings later totals, so the label is filled once here with the coins the player
    // already has.
    CoinUpdateEvent(QuizCore::UserData::coins);
}

// A section's header shows while its container holds at least one tile that is itself active. The
// children's own flag is read, not the container's, so a closed container still counts as filled.
// SetActive runs on a change and not each frame.
void QuizPacksView::Update() {
    for (const Section& section : sections) {
        if (!section.header || !section.container) continue;
        bool filled = false;
        for (const auto& child : section.container->children()) filled |= child->activeSelf();
        if (section.header->activeSelf() != filled) section.header->SetActive(filled);
    }
    ShowOtherLanguages();
}

// Applies the flipped flag at once instead of waiting for the next Update.
void QuizPacksView::OtherLanguagesClickEvent() {
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    otherLanguagesOpen = !otherLanguagesOpen;
    ShowOtherLanguages();
}

// Brings the row, the container and the label in line with otherLanguagesOpen and the number of
// children. With no children the row and container are hidden but the flag is kept, so a list the
// player had opened is open again once packs arrive.
void QuizPacksView::ShowOtherLanguages() {
    if (!otherLanguagesContainer) return;
    const int count = static_cast<int>(otherLanguagesContainer->children().size());
    if (otherLanguagesRow && otherLanguagesRow->activeSelf() != (count > 0))
        otherLanguagesRow->SetActive(count > 0);
    const bool open = otherLanguagesOpen && count > 0;
    if (otherLanguagesContainer->activeSelf() != open) otherLanguagesContainer->SetActive(open);
    if (!otherLanguagesLabel) return;
    // Written each frame only when it changes: a new text is a new raster.
    const std::string text =
        open ? QuizCore::Tr("Hide packs in other languages")
             : QuizCore::Translations::Count("Show %d pack in other languages",
                                             "Show %d packs in other languages", count);
    if (otherLanguagesLabel->text != text) {
        otherLanguagesLabel->sourceText.clear();
        otherLanguagesLabel->text = text;
    }
}

// The handlers and the delayed calls capture this, and the events outlive the view; one left
// behind would run on a destroyed object.
void QuizPacksView::OnDestroy() {
    GameplayController::coinsUpdate.Remove(coinsHandle_);
    QuizPacksController::packageDetailEvent.Remove(detailHandle_);
    ActionEvents::OnFadeInEvent.Remove(fadeInHandle_);
    ActionEvents::OnFadeOutEvent.Remove(fadeOutHandle_);
    gameObject().scene().Input().onBack.Remove(backHandle_);
    Platform::CancelInvoke(this);
    Platform::StaticState::Release(instance, this);
}

void QuizPacksView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    if (GoolgeAdsManager::instance) GoolgeAdsManager::instance->BannerAdsEnable(false);
    if (UserGameData::isTutorialStart)
        Platform::Invoke(this, "GotoTutorial", TutorialDelay, [this] { GotoTutorial(); });
}

void QuizPacksView::ViewAppeared() {
    UIView::ViewAppeared();
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventWithParameter(
            "Screen_Name", {AnalyticsParameter("QuizPacks_View", 1.0)});
    // The check runs after a delay, and its conditions are read when it fires: a pack tapped in
    // the meantime makes InFront false and holds the score's rate screen back.
    Platform::Invoke(this, "CheckRateAndReviewScore", RateCheckDelay,
                     [this] { CheckRateAndReviewScore(); });
    if (quizOfDayButton && GameplayController::instance) {
        // The mark is set first from what is already known, then again when the refresh answers,
        // so it need not wait for the reply.
        SetQuizOfDayMark(GameplayController::instance->IsQuizOfDayOpen());
        GameplayController::instance->RefreshQuizOfDayMark(
            [this](bool open) { SetQuizOfDayMark(open); });
    }
}

void QuizPacksView::ViewWillDissappear() {
    UIView::ViewWillDissappear();
}

// Kinds 0 and 2 (to unlock, completed) open the details; a started pack, kind 1, is left alone
// here.
void QuizPacksView::PackageDetailEvent(const std::shared_ptr<PackageData>& obj,
                                       const Platform::Picture& sprite, int packIndex) {
    (void)obj;
    (void)sprite;
    if (packIndex == QuizPacksController::YourPacks) return;
    Log::Info("Package detail matched");
    DetailsViewClickEvent();
}

void QuizPacksView::DetailsViewClickEvent() {
    if (packDetailsView) packDetailsView->ShowPackDetails();
    ActionEvents::FadeInEvent(0.5f);
    Sound(&AudioController::SideOpenSound);
}

void QuizPacksView::CoinUpdateEvent(int totalCoins) {
    if (coinsTxt) coinsTxt->text = std::to_string(totalCoins);
}

void QuizPacksView::BlackFadeIn(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeIn(blackImgObj->gameObject(), value);
}

void QuizPacksView::BlackFadeOut(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeOut(blackImgObj->gameObject(), value);
}

void QuizPacksView::SettingsClickEvent() {
    if (segueSettingsView) segueSettingsView->Perform();
    Sound(&AudioController::TapOpenSound);
    Sound(&AudioController::SideOpenSound);
}

void QuizPacksView::StoreClickEvent() {
    if (segueBuyCoinsView) segueBuyCoinsView->Perform();
    ActionEvents::FadeInEvent(0.5f);
    Sound(&AudioController::TapOpenSound);
    Sound(&AudioController::SideOpenSound);
}

void QuizPacksView::OpenRatePopUp() {
    if (segueRatePopUpView) segueRatePopUpView->Perform();
    Sound(&AudioController::TapOpenSound);
}

void QuizPacksView::GotoTutorial() {
    Log::Info("GotoTutorial");
    // The index goes back to the first step before TutorialShow of the controller runs and the
    // game screen opens.
    UserGameData::tutorialIndex = 0;
    if (GameplayController::instance) GameplayController::instance->TutorialShow();
    if (packDetailsView) packDetailsView->GotoGamePlayView();
    TutorialShow();
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
}

// Shows the step at currentTutorial; an index outside tutorialParts or an empty entry does
// nothing. Step 0 appears at full size at once, while later steps grow from nothing, with OutBack
// carrying them slightly past full size before they settle.
void QuizPacksView::TutorialShow() {
    if (currentTutorial < 0 || static_cast<std::size_t>(currentTutorial) >= tutorialParts.size())
        return;
    Platform::GameObject* step = tutorialParts[static_cast<std::size_t>(currentTutorial)];
    if (!step) return;
    step->SetActive(true);
    if (currentTutorial == 0) return;
    step->localScale = {0, 0, 1};
    Platform::SceneTweens::Scale(*step, 1.0f, HintStepSeconds).SetEase(Platform::Ease::OutBack);
}

// Hides the step at currentTutorial and leaves the index as it is; showing another step takes a
// new index and a call of TutorialShow.
void QuizPacksView::NextTutorial() {
    if (currentTutorial < 0 || static_cast<std::size_t>(currentTutorial) >= tutorialParts.size())
        return;
    if (Platform::GameObject* step = tutorialParts[static_cast<std::size_t>(currentTutorial)])
        step->SetActive(false);
}

// Chooses between two prompts. The review prompt needs a score of at least RateScoreThreshold,
// ReviewShow still 0, a connection and a ratePopUp; if one of these fails, the score's rate screen
// gets its chance under conditions of its own.
void QuizPacksView::CheckRateAndReviewScore() {
    if (Platform::Prefs::GetInt(PrefKeys::ShowRateScore) < RateScoreThreshold ||
        Platform::Prefs::GetInt(PrefKeys::ReviewShow) != 0 || NetworkController::isDisconnect ||
        !ratePopUp) {
        // One prompt at a time: the score's rate screen only when no review prompt came, and
        // only over the list itself (not under a pack already tapped or the daily reward).
        // Never to a player who has rated already, nor offline, where the store page cannot
        // open: the threshold then waits for a later visit.
        const bool rated = Platform::Prefs::GetInt(PrefKeys::ReviewShow) != 0 ||
                           Platform::Prefs::GetInt(PrefKeys::AppRated) != 0;
        if (rateAppPopUp && InFront() && !rated && !NetworkController::isDisconnect)
            rateAppPopUp->CheckScoreForPopUp();
        return;
    }
    ratePopUp->SetActive(true);
    ActionEvents::FadeInEvent(0.5f);
    if (reviewAndRatePopUp) reviewAndRatePopUp->PopUpShow();
    // Written once the prompt is up, so the next visit compares this value with the threshold and
    // not the score that led here.
    Platform::Prefs::SetInt(PrefKeys::ShowRateScore, RateScoreAfterPrompt);
}

void QuizPacksView::SetQuizOfDayMark(bool open) {
    if (quizOfDayMark) quizOfDayMark->SetActive(open);
}

// Starts the daily quiz directly when it is open or the device is offline. When it is marked
// solved and there is a connection, the server is asked first, and the answer either starts the
// quiz or brings the solved message.
void QuizPacksView::QuizOfDayClickEvent() {
    // A question to the server is still pending while the weak pointer lives, so a second tap is
    // dropped.
    if (!quizOfDayAsking_.expired()) return;
    Sound(&AudioController::TapOpenSound);
    GameplayController* gameplay = GameplayController::instance;
    if (!gameplay) return;
    if (!gameplay->IsQuizOfDayOpen() && !NetworkController::isDisconnect) {
        // Solved on the day last heard of; the server may have moved on to the next one since.
        auto asking = std::make_shared<bool>(true);
        // The callback holds the one lasting reference to asking. Once the callback is released
        // the weak pointer expires and taps count again; the bool's value is never read, its
        // lifetime is the signal.
        quizOfDayAsking_ = asking;
        gameplay->RefreshQuizOfDayMark([this, asking](bool open) {
            SetQuizOfDayMark(open);
            if (open) {
                StartQuizOfDay();
            } else if (ModalView::instance) {
                ModalView::instance->DisplayModalView(QuizOfDaySolvedMessage, "Okay", "", nullptr);
            }
        });
        return;
    }
    StartQuizOfDay();
}

// The busy indicator stays on until the reply and goes off before either outcome is handled. A
// failed fetch shows its message and leaves the game state untouched.
void QuizPacksView::StartQuizOfDay() {
    GameplayController* gameplay = GameplayController::instance;
    if (!gameplay) return;
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(true);
    gameplay->GetQuizOfTheDayData([this, gameplay](bool ok, const std::string& message) {
        if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
        if (!ok) {
            if (ModalView::instance)
                ModalView::instance->DisplayModalView(message, "Okay", "", nullptr);
            return;
        }
        // The mode, the reward and the hint price are set before the question is shown and the
        // game screen opens, so both start with the daily quiz's values.
        UserGameData::isQuizOfDayPlay = true;
        UserGameData::totalWinReward = 0;
        UserGameData::hintCoinValue = QuizOfDayHintPrice;
        gameplay->ShowQuizOfDayQuestion();
        if (packDetailsView) packDetailsView->GotoGamePlayView();
    });
}

// True when this view is visible, takes input and no other visible view beside it has a camera at
// the same depth or higher. With an own depth of 0, a neighbour at 0 or 1 gives false and one at
// -1 does not matter. Without a camera this view counts as depth 0, and a neighbour without one is
// passed over.
bool QuizPacksView::InFront() const {
    if (!IsVisible() || !InputActive()) return false;
    const Platform::Camera* own = camera();
    const float depth = own ? own->depth : 0;
    // The views beside this one: the storyboard's children, or the scene's top level.
    std::vector<const Platform::GameObject*> views;
    if (const Platform::GameObject* holder = gameObject().parent()) {
        for (const auto& child : holder->children()) views.push_back(child.get());
    } else {
        const Platform::Scene& scene = gameObject().scene();
        for (std::size_t i = 0; i < scene.rootCount(); ++i) views.push_back(&scene.GetRoot(i));
    }
    for (const Platform::GameObject* object : views) {
        const auto* view = object->GetComponent<UIToolkit::UI::UIView>();
        if (!view || view == this || !view->IsVisible()) continue;
        const Platform::Camera* other = view->camera();
        if (other && other->depth >= depth) return false;
    }
    return true;
}

void QuizPacksView::BackKey() {
    // Only while the pack list itself is in front: not under the detail screen, the dialog or
    // the game screen.
    if (!InFront()) return;
    ModalView* modal = ModalView::instance;
    if (!modal) return;
    // "Yes" ends the loop, and Current is asked for only after HasCurrent has confirmed there is
    // one.
    modal->DisplayModalView(QuitMessage, "Yes", "No", [] {
        Log::Info("Quit Game");
        if (Platform::Loop::HasCurrent()) Platform::Loop::Current().Quit();
    });
}

}  // namespace QuizView
