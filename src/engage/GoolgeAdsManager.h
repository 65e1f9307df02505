#pragma once
// The game's use of the advertising network: one rewarded video and one interstitial kept
// loaded, a banner, and the call back to whoever showed a rewarded video once it has paid.
// Completed by the coin store: the house-ad network behind it. Until then no video or
// interstitial ever loads, so every caller that asks first offers none.
#include <functional>

#include "platform/Behaviour.h"

class GoolgeAdsManager : public Platform::Behaviour {
  public:
    GoolgeAdsManager() = default;
    GoolgeAdsManager(const GoolgeAdsManager&) = delete;
    ~GoolgeAdsManager() override;

    // The manager of the scene, set when it is created; null before and after.
    static GoolgeAdsManager* instance;
    // An interstitial has loaded and not yet been closed.
    static bool isInterstitial;
    // A rewarded video has loaded and not yet been closed.
    static bool isLoadReward;

    // Runs when the running rewarded video pays; replaced by every ShowRewardsAds.
    std::function<void()> rewardAdsComplete;
    // The running rewarded video has paid.
    bool isGetReward = false;

    void Awake() override;
    void OnDestroy() override;

    void BannerAdsEnable(bool value);
    void RequestInterstitial();
    bool isInterstitialLoad() const;
    void ShowAds();
    void LoadRewardAds();
    // Ask before offering a video.
    bool isRewardLoad() const;
    // Shows the rewarded video; `action` runs once the player has earned the reward, never when
    // the video is closed early or none is loaded.
    void ShowRewardsAds(std::function<void()> action);
};
