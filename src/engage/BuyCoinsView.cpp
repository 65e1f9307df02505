/*
 * Runs the coin store: the balance, the amounts on offer and a rewarded video. GetInAppCoins
 * fetches the amounts, ApplyCoins stores them in Prefs, and both ShowCoins and the video's pay
 * read them there, so the last known amounts still show offline. One timer looks again for a video
 * while the store is open; another waits for the connection to return until a fetch has succeeded.
 * Timers and routines are started on this object and stopped in OnDestroy.
 */
#include "engage/BuyCoinsView.h"

#include <algorithm>
#include <string>
#include <utility>

#include "catalogue/PackDetailsView.h"
#include "core/InAppCoinsData.h"
#include "core/JsonReader.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/GoolgeAdsManager.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/LoadingManager.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::Log;
using QuizController::GameplayController;

BuyCoinsView* BuyCoinsView::instance = nullptr;

namespace {

const Platform::StaticState::Reset registered{[] { BuyCoinsView::instance = nullptr; }};

void Sound(void (AudioController::*play)()) {
    if (AudioController::instance) (AudioController::instance->*play)();
}

}  // namespace

BuyCoinsView::~BuyCoinsView() {
    Platform::StaticState::Release(instance, this);
}

void BuyCoinsView::Awake() {
    Platform::StaticState::Claim(instance, this);
    UIView::Awake();
}

void BuyCoinsView::Start() {
    coinsHandle_ =
        GameplayController::coinsUpdate.Add([this](int coins) { CoinUpdateEvent(coins); });
    CoinUpdateEvent(QuizCore::UserData::coins);
    Platform::Invoke(this, "GetInAppCoins", FetchDelay, [this] { GetInAppCoins(); });
}

// The subscription, the timers and the routines all call back into this object, so each is ended
// before it goes.
void BuyCoinsView::OnDestroy() {
    GameplayController::coinsUpdate.Remove(coinsHandle_);
    Platform::CancelInvoke(this);
    Platform::StopRoutines(this);
    Platform::StaticState::Release(instance, this);
}

void BuyCoinsView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    Log::Info("ViewWillAppear");
    if (GameplayController::instance) GameplayController::instance->EventObjDisable();
    Platform::Invoke(this, "EnableEvents", EnableEventsDelay, [this] { EnableEvents(); });
    // Set before CheckRewardAdsLoadOrNot, which plans another look only while the store is open.
    open_ = true;
    CheckRewardAdsLoadOrNot();
    // The amounts the player is about to read, and the video's pay, as the server has them now.
    if (!NetworkController::isDisconnect) GetInAppCoins();
}

void BuyCoinsView::ViewAppeared() {
    UIView::ViewAppeared();
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventCalled("Screen_Name", "Coin_Store_View", 1.0);
}

void BuyCoinsView::ViewWillDissappear() {
    UIView::ViewWillDissappear();
    // A look already due still runs once, but with open_ false it plans no further one.
    open_ = false;
}

void BuyCoinsView::CoinUpdateEvent(int totalCoins) {
    if (coinsTxt) coinsTxt->text = std::to_string(totalCoins);
}

void BuyCoinsView::EnableEvents() {
    if (GameplayController::instance) GameplayController::instance->EventObjEnable();
}

void BuyCoinsView::CheckRewardAdsLoadOrNot() {
    const GoolgeAdsManager* ads = GoolgeAdsManager::instance;
    // A video whose amount was never fetched would pay 0 coins: it is not offered until it is.
    const bool ready = ads && ads->isRewardLoad() && VideoAmountKnown();
    if (adsButton) adsButton->SetActive(ready);
    ShowVideosLeft();
    // Open without a video, the store looks again, so one that loads shows without reopening;
    // not while a video plays, nor beside a look already due (the one after a watched video).
    if (!ready && open_ && !Platform::HouseAdNetwork::Showing() &&
        !Platform::IsInvoking(this, "CheckRewardAdsLoadOrNot")) {
        Platform::Invoke(this, "CheckRewardAdsLoadOrNot", WaitingRecheck,
                         [this] { CheckRewardAdsLoadOrNot(); });
    }
}

// Tests for the key and not the amount, so a fetched 0 also counts as known.
bool BuyCoinsView::VideoAmountKnown() {
    return Platform::Prefs::HasKey(QuizCore::PrefKeys::InAppCoins(VideoRow));
}

void BuyCoinsView::ShowVideosLeft() {
    if (!videosLeftTxt) return;
    // Clamped, so a limit of 5 with 6 already shown gives 0 and not -1.
    const int left = std::max(
        0, Platform::HouseAdNetwork::videosPerDay - Platform::HouseAdNetwork::VideosShownToday());
    if (left == 0) {
        QuizCore::Translations::Show(videosLeftTxt, "No more videos today: come back tomorrow");
        return;
    }
    videosLeftTxt->sourceText.clear();
    videosLeftTxt->text =
        QuizCore::Translations::Count("%d video left today", "%d videos left today", left);
}

void BuyCoinsView::WatchVideoClickEvent() {
    Sound(&AudioController::TapOpenSound);
    GoolgeAdsManager* ads = GoolgeAdsManager::instance;
    if (!ads) return;
    // The pay is read when the callback runs, so it is the amount stored last. The balance is
    // updated before it is posted, and without a GameplayController neither happens.
    ads->ShowRewardsAds([this] {
        const int coins = Platform::Prefs::GetInt(QuizCore::PrefKeys::InAppCoins(VideoRow));
        if (GameplayController* play = GameplayController::instance) {
            play->UpdateCoins(coins);
            play->PostGameCoins();
        }
        if (AnalyticsController::instance)
            AnalyticsController::instance->LogEventCalled("Coin_Store", "Watched_Video", 1.0);
        // Hidden until the delayed look finds another video ready; that pending call also keeps
        // CheckRewardAdsLoadOrNot from planning a second one.
        if (adsButton) adsButton->SetActive(false);
        Platform::Invoke(this, "CheckRewardAdsLoadOrNot", RecheckDelay,
                         [this] { CheckRewardAdsLoadOrNot(); });
    });
}

void BuyCoinsView::Back() {
    Sound(&AudioController::TapCloseSound);
    if (segueQuizPacksView) segueQuizPacksView->Perform();
    if (PackDetailsView::isDarkFade && PackDetailsView::instance) {
        PackDetailsView::instance->BlackFadeOut(0.5f);
    } else {
        ActionEvents::FadeOutEvent(0.5f);
    }
    Sound(&AudioController::SideCloseSound);
}

// Offline, this shows the stored amounts and starts the watch; online, it starts a request unless
// one is running. fetching_ is raised before the routine starts, so the calls from Start and
// ViewWillAppear cannot overlap.
void BuyCoinsView::GetInAppCoins() {
    if (NetworkController::isDisconnect) {
        ShowCoins();
        sawOffline_ = true;
        WatchConnection();
        return;
    }
    if (fetching_) return;
    fetching_ = true;
    Platform::StartRoutine(
        this, WaitForCoins(ServerRequest::Get(APIConstant::Url(APIConstant::inAppCoinsUrl))),
        "GetInAppCoins");
}

// The request is taken by value so that the coroutine holds it across the wait. fetching_ drops
// first, so every way out leaves the next fetch possible.
Platform::Routine BuyCoinsView::WaitForCoins(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    fetching_ = false;
    if (!request->Succeeded()) {
        if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
        Log::Error(request->Error());
        WatchConnection();
        co_return;
    }
    if (!ApplyCoins(request->ResponseBody())) {
        WatchConnection();
        co_return;
    }
    fetched_ = true;
    Platform::CancelInvoke(this, "WatchConnection");
    ShowCoins();
    CheckRewardAdsLoadOrNot();
}

void BuyCoinsView::WatchConnection() {
    // fetched_ stays true after the first success, so a later failure starts no new watch.
    if (fetched_ || Platform::IsInvoking(this, "WatchConnection")) return;
    Platform::InvokeRepeating(this, "WatchConnection", ConnectionCheckSeconds,
                              ConnectionCheckSeconds, [this] {
                                  if (NetworkController::isDisconnect) {
                                      // A fetch starts only on the change from offline to online:
                                      // checks that see offline, offline, online, online start
                                      // one, at the third, because exchange clears the flag there.
                                      sawOffline_ = true;
                                  } else if (std::exchange(sawOffline_, false)) {
                                      GetInAppCoins();
                                  }
                              });
}

bool BuyCoinsView::ApplyCoins(const std::string& reply) {
    bool applied = false;
    // applied turns true only after the rows are stored; a reply that reports no success leaves it
    // false, and the caller then starts the watch.
    QuizCore::RunReader("GetInAppCoins", [&] {
        const auto json = ServerReply::Parse(reply);
        if (!ServerReply::IsSuccess(json)) return;
        int i = 0;
        QuizCore::JsonReader::ForEachObject(json, "data", [&](const auto& row) {
            InAppCoinsData data;
            data.coin_id = QuizCore::JsonReader::Text(row, "buy_coin_id");
            data.coins = QuizCore::JsonReader::Int(row, "coins");
            // The key is the row's place in the reply, not its coin id: rows of 50 and 100 coins
            // go under 0 and 1. The server's order therefore decides which amount each label shows
            // and which one VideoRow picks.
            Platform::Prefs::SetInt(QuizCore::PrefKeys::InAppCoins(i), data.coins);
            ++i;
        });
        applied = true;
    });
    return applied;
}

void BuyCoinsView::ShowCoins() {
    // Label i shows row i; an unset label is skipped without shifting the others.
    for (std::size_t i = 0; i < coinsTextList.size(); ++i) {
        if (coinsTextList[i])
            coinsTextList[i]->text =
                std::to_string(Platform::Prefs::GetInt(QuizCore::PrefKeys::InAppCoins(int(i))));
    }
}

}  // namespace QuizView
