/*
 * Keeps one interstitial, one rewarded ad and one banner for the house ad network, and supplies
 * that network with pictures and titles of the game's packs. Awake installs the network's hooks,
 * and Start initializes it and schedules the first loads. Ad events then drive the cycle: loading
 * sets a static flag, closing clears it and schedules a replacement. A caller passes
 * ShowRewardsAds an action, which runs when the ad reports the reward as earned, not when it
 * closes.
 */
#include "engage/GoolgeAdsManager.h"

#include <utility>

#include "catalogue/QuizPackData.h"
#include "core/PackageListData.h"
#include "net/NetworkController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

GoolgeAdsManager* GoolgeAdsManager::instance = nullptr;
bool GoolgeAdsManager::isInterstitial = false;
bool GoolgeAdsManager::isLoadReward = false;

namespace {
const Platform::StaticState::Reset registered{[] {
    GoolgeAdsManager::instance = nullptr;
    GoolgeAdsManager::isInterstitial = false;
    GoolgeAdsManager::isLoadReward = false;
}};

using Platform::Log;

// The house ads promote the game's own packs: those still to unlock first, in turn, then the
// player's own; the picture is the tile's cached one when there is one.
Platform::HouseAdCreative NextCreative(std::size_t& turn) {
    const QuizCore::PackageList* lists[] = {&QuizCore::PackageListData::allPackageList,
                                            &QuizCore::PackageListData::yourPackageList};
    for (const QuizCore::PackageList* list : lists) {
        if (list->empty()) continue;
        // turn keeps growing and is reduced by the list's present size, so the index stays valid
        // when packs move between the lists. With three packs, turns 0 to 3 pick packs 0, 1, 2 and
        // 0.
        const auto& pack = (*list)[turn++ % list->size()];
        if (!pack) continue;
        Platform::HouseAdCreative creative;
        creative.title = pack->package_name;
        // The pack's own image name is tried first, then its slug with ".jpg". A name that is
        // empty, not cached or does not load passes to the next; if both fail, the ad has a title
        // only.
        for (const std::string& name : {pack->package_image_name, pack->package_slug + ".jpg"}) {
            if (name.empty()) continue;
            const auto path = QuizController::QuizPackData::CachePath(name);
            if (!Platform::Files::Exists(path)) continue;
            if (auto picture = Platform::Picture::Load(path)) {
                creative.picture = std::move(*picture);
                break;
            }
        }
        return creative;
    }
    // Reached when neither list yields a pack, for instance before the catalogue is filled: the ad
    // then has an empty picture and a fixed title.
    return {Platform::Picture(), "Marlowen"};
}
}  // namespace

GoolgeAdsManager::~GoolgeAdsManager() {
    Platform::StaticState::Release(instance, this);
}

void GoolgeAdsManager::Awake() {
    Platform::StaticState::Claim(instance, this);
    Platform::HouseAdNetwork::isOnline = [] { return !NetworkController::isDisconnect; };
    // The counter lives inside the mutable lambda, so the rotation carries on from ad to ad and
    // starts again at 0 when Awake installs a new hook.
    Platform::HouseAdNetwork::creative = [turn = std::size_t{0}]() mutable {
        return NextCreative(turn);
    };
}

void GoolgeAdsManager::Start() {
    // The house network never runs in the background, so there is nothing to pause the game for.
    Platform::HouseAdNetwork::Initialize(appId);
    Platform::Invoke(this, "RequestInterstitial", FirstRequestDelay,
                     [this] { RequestInterstitial(); });
    // Both first loads wait for the same delay, each under its own name.
    Platform::Invoke(this, "LoadRewardAds", FirstRequestDelay, [this] { LoadRewardAds(); });
    bannerView = std::make_unique<Platform::HouseBanner>(bannerUnitId);
}

void GoolgeAdsManager::OnDestroy() {
    // Pending loads are cancelled first, as they would use this object after its end. The
    // network's hooks are static and outlive it, so they are emptied, and the ads go because their
    // handlers hold this.
    Platform::CancelInvoke(this);
    Platform::HouseAdNetwork::isOnline = nullptr;
    Platform::HouseAdNetwork::creative = nullptr;
    rewardedAd.reset();
    interstitial.reset();
    bannerView.reset();
    Platform::StaticState::Release(instance, this);
}

void GoolgeAdsManager::BannerAdsEnable(bool value) {
    // The banner is created in Start, so a call before that has no effect and is not remembered.
    if (!bannerView) return;
    if (value) {
        bannerView->Show();
    } else {
        bannerView->Hide();
    }
}

void GoolgeAdsManager::RequestInterstitial() {
    // Each request builds a new ad and destroys the previous one. Handlers belong to the single ad
    // object, so they are added again each time.
    interstitial = std::make_unique<Platform::HouseAd>(Platform::HouseAdKind::Interstitial,
                                                       interstitialUnitId);
    interstitial->LoadAd();
    interstitial->OnAdLoaded.Add([this] { HandleAdLoaded(); });
    interstitial->OnAdFailedToLoad.Add(
        [this](const std::string& message) { HandleAdFailedToLoad(message); });
    interstitial->OnAdOpening.Add([this] { HandleAdOpened(); });
    interstitial->OnAdClosed.Add([this] { HandleAdClosed(); });
    interstitial->OnAdLeavingApplication.Add([this] { HandleAdLeavingApplication(); });
}

bool GoolgeAdsManager::isInterstitialLoad() const {
    return interstitial && interstitial->IsLoaded();
}

void GoolgeAdsManager::ShowAds() {
    if (interstitial) interstitial->Show();
}

void GoolgeAdsManager::LoadRewardAds() {
    rewardedAd =
        std::make_unique<Platform::HouseAd>(Platform::HouseAdKind::Rewarded, rewardedUnitId);
    rewardedAd->OnAdLoaded.Add([this] { HandleRewardedAdLoaded(); });
    rewardedAd->OnAdFailedToLoad.Add(
        [this](const std::string& message) { HandleRewardedAdFailedToLoad(message); });
    rewardedAd->OnAdOpening.Add([this] { HandleRewardedAdOpening(); });
    rewardedAd->OnAdFailedToShow.Add(
        [this](const std::string& message) { HandleRewardedAdFailedToShow(message); });
    rewardedAd->OnUserEarnedReward.Add([this] { HandleUserEarnedReward(); });
    rewardedAd->OnAdClosed.Add([this] { HandleRewardedAdClosed(); });
    rewardedAd->LoadAd();
}

// Asks the ad itself, whereas the static isLoadReward only repeats what the last load and close
// events reported.
bool GoolgeAdsManager::isRewardLoad() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

void GoolgeAdsManager::ShowRewardsAds(std::function<void()> action) {
    // The action is stored before Show, so it is in place whenever the reward event arrives. It
    // replaces the action of an earlier call.
    rewardAdsComplete = std::move(action);
    if (rewardedAd) rewardedAd->Show();
}

void GoolgeAdsManager::HandleAdLoaded() {
    isInterstitial = true;
    Log::Info("HandleAdLoaded event received");
}

void GoolgeAdsManager::HandleAdFailedToLoad(const std::string& message) {
    Log::Info("HandleFailedToReceiveAd event received with message: " + message);
}

void GoolgeAdsManager::HandleAdOpened() {
    Log::Info("HandleAdOpened event received");
}

void GoolgeAdsManager::HandleAdClosed() {
    isInterstitial = false;
    // The next ad is requested through a timer, not directly: RequestInterstitial destroys the
    // current ad, whose close event is still running here.
    Platform::Invoke(this, "RequestInterstitial", InterstitialAfterCloseDelay,
                     [this] { RequestInterstitial(); });
    Log::Info("HandleAdClosed event received");
}

void GoolgeAdsManager::HandleAdLeavingApplication() {
    Log::Info("HandleAdLeavingApplication event received");
}

void GoolgeAdsManager::HandleRewardedAdLoaded() {
    isLoadReward = true;
    Log::Info("HandleRewardedAdLoaded event received");
}

void GoolgeAdsManager::HandleRewardedAdFailedToLoad(const std::string& message) {
    Log::Info("HandleRewardedAdFailedToLoad event received with message: " + message);
    // The retry is delayed for the same reason, and so that repeated failures do not turn into a
    // tight loop of requests.
    Platform::Invoke(this, "LoadRewardAds", RewardRetryDelay, [this] { LoadRewardAds(); });
}

void GoolgeAdsManager::HandleRewardedAdOpening() {
    Log::Info("HandleRewardedAdOpening event received");
}

void GoolgeAdsManager::HandleRewardedAdFailedToShow(const std::string& message) {
    Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void GoolgeAdsManager::HandleUserEarnedReward() {
    // isGetReward is set before the action runs, so the action can already see it, and it stays
    // true until the ad closes.
    isGetReward = true;
    if (rewardAdsComplete) rewardAdsComplete();
}

void GoolgeAdsManager::HandleRewardedAdClosed() {
    Log::Info("HandleRewardedAdClosed event received");
    isGetReward = false;
    // The watched ad is used up, so the flag drops now and returns only when the replacement has
    // loaded.
    isLoadReward = false;
    Platform::Invoke(this, "LoadRewardAds", RewardAfterCloseDelay, [this] { LoadRewardAds(); });
}
