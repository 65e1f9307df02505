#include "engage/GoolgeAdsManager.h"

#include <utility>

#include "platform/Log.h"
#include "platform/StaticState.h"

GoolgeAdsManager* GoolgeAdsManager::instance = nullptr;
bool GoolgeAdsManager::isInterstitial = false;
bool GoolgeAdsManager::isLoadReward = false;

namespace {
const bool registered = Platform::StaticState::Register([] {
    GoolgeAdsManager::instance = nullptr;
    GoolgeAdsManager::isInterstitial = false;
    GoolgeAdsManager::isLoadReward = false;
});
}  // namespace

GoolgeAdsManager::~GoolgeAdsManager() {
    if (instance == this) instance = nullptr;
}

void GoolgeAdsManager::Awake() {
    instance = this;
}

void GoolgeAdsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GoolgeAdsManager::BannerAdsEnable(bool value) {
    (void)value;  // no banner without a network
}

void GoolgeAdsManager::RequestInterstitial() {}

bool GoolgeAdsManager::isInterstitialLoad() const {
    return isInterstitial;
}

void GoolgeAdsManager::ShowAds() {
    if (!isInterstitialLoad()) Platform::Log::Info("ShowAds: no interstitial is loaded");
}

void GoolgeAdsManager::LoadRewardAds() {}

bool GoolgeAdsManager::isRewardLoad() const {
    return isLoadReward;
}

void GoolgeAdsManager::ShowRewardsAds(std::function<void()> action) {
    rewardAdsComplete = std::move(action);
    isGetReward = false;
    if (!isRewardLoad()) Platform::Log::Info("ShowRewardsAds: no rewarded video is loaded");
}
