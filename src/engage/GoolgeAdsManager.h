#pragma once
// The game's use of the advertising network: one rewarded video and one interstitial kept
// loaded, a banner, and the call back to whoever showed a rewarded video once it has paid. The
// network is the local house-ad network; its events arrive on the frame loop.
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/sdk/HouseAdNetwork.h"

class GoolgeAdsManager : public Platform::Behaviour {
  public:
    GoolgeAdsManager() = default;
    GoolgeAdsManager(const GoolgeAdsManager&) = delete;
    ~GoolgeAdsManager() override;

    static constexpr double FirstRequestDelay = 2.0;
    static constexpr double InterstitialAfterCloseDelay = 1.0;
    static constexpr double RewardRetryDelay = 3.0;
    static constexpr double RewardAfterCloseDelay = 2.0;

    // The manager of the scene, set when it is created; null before and after.
    static GoolgeAdsManager* instance;
    // An interstitial has loaded and not yet been closed.
    static bool isInterstitial;
    // A rewarded video has loaded and not yet been closed.
    static bool isLoadReward;

    // Scene values: the network's application id and unit ids (the deployment's settings).
    std::string appId;
    std::string bannerUnitId;
    std::string interstitialUnitId;
    std::string rewardedUnitId;

    std::unique_ptr<Platform::HouseAd> interstitial;
    std::unique_ptr<Platform::HouseBanner> bannerView;
    std::unique_ptr<Platform::HouseAd> rewardedAd;
    // Runs when the running rewarded video pays; replaced by every ShowRewardsAds, never cleared.
    std::function<void()> rewardAdsComplete;
    // The running rewarded video has paid.
    bool isGetReward = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void BannerAdsEnable(bool value);
    void RequestInterstitial();
    bool isInterstitialLoad() const;
    void ShowAds();
    void LoadRewardAds();
    // Ask before offering a video.
    bool isRewardLoad() const;
    // Shows the rewarded video; `action` runs once the player has earned the reward, before the
    // video closes; never when the video is closed early or none is loaded.
    void ShowRewardsAds(std::function<void()> action);

    // The network's events.
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeavingApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward();
    void HandleRewardedAdClosed();
};
