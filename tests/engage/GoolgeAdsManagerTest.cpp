// The advertising manager on the house-ad network: when it asks for ads, what each event does,
// the rewarded video's countdown and pay, its retries, the banner, and the daily and offline
// limits of the network.
#include "RewardsTest.h"
#include "platform/loop/Loop.h"
#include "platform/store/Prefs.h"

namespace {

using Platform::HouseAdNetwork;
using RewardsTesting::Frames;

// The timed tests count in frames: a run of Frames(n) - 1 stops one frame short of the expected
// moment and a single Step crosses it. That pins an event to its frame, so coming early fails as
// surely as coming late.
class GoolgeAdsManagerTest : public RewardsTesting::RewardsTest {
  protected:
    // The manager starts in the first frame; its first request is 2 s later, then the load.
    void UntilVideoLoaded() {
        // The 1 is the frame in which the manager starts, as its delay is counted from there.
        loop().RunFrames(1 + Frames(GoolgeAdsManager::FirstRequestDelay + LoadSeconds));
        ASSERT_TRUE(ads->isRewardLoad());
    }
    // Counts the calls of the reward callback. A number and not a flag, so that a second pay for
    // the same video shows up.
    int paid = 0;
};

TEST_F(GoolgeAdsManagerTest, AtStartTheBannerShowsAndBothAdsAreAskedForTwoSecondsLater) {
    loop().Step();
    EXPECT_TRUE(HouseAdNetwork::IsInitialized());
    EXPECT_EQ(HouseAdNetwork::AppId(), "test-app");
    ASSERT_TRUE(ads->bannerView);
    EXPECT_EQ(ads->bannerView->unitId(), "test-banner");
    EXPECT_TRUE(ads->bannerView->IsShown()) << "shown when created";
    EXPECT_TRUE(adView->banner->activeSelf());
    EXPECT_FALSE(ads->rewardedAd);
    EXPECT_FALSE(ads->interstitial);

    loop().RunFrames(Frames(2.0) - 1);
    EXPECT_FALSE(ads->rewardedAd) << "not before 2 s";
    loop().Step();
    ASSERT_TRUE(ads->rewardedAd);
    ASSERT_TRUE(ads->interstitial);
    EXPECT_EQ(ads->rewardedAd->unitId(), "test-rewarded");
    EXPECT_EQ(ads->interstitial->unitId(), "test-interstitial");

    loop().RunFrames(Frames(LoadSeconds) - 1);
    EXPECT_FALSE(ads->isRewardLoad());
    EXPECT_FALSE(GoolgeAdsManager::isLoadReward);
    loop().Step();
    EXPECT_TRUE(ads->isRewardLoad());
    EXPECT_TRUE(GoolgeAdsManager::isLoadReward);
    EXPECT_TRUE(ads->isInterstitialLoad());
    EXPECT_TRUE(GoolgeAdsManager::isInterstitial);
    EXPECT_TRUE(Logged("HandleRewardedAdLoaded event received"));
    EXPECT_TRUE(Logged("HandleAdLoaded event received"));

    ads->BannerAdsEnable(false);
    loop().Step();
    EXPECT_FALSE(adView->banner->activeSelf());
    ads->BannerAdsEnable(true);
    loop().Step();
    EXPECT_TRUE(adView->banner->activeSelf());
}

TEST_F(GoolgeAdsManagerTest, AVideoCountsDownFiveSecondsAndPaysBeforeItClosesThenTheNextLoads) {
    UntilVideoLoaded();
    bool showingWhenPaid = false;
    // The callback notes the ad's state at the moment of pay. Read after the close, that state
    // could no longer tell which of the two came first.
    ads->ShowRewardsAds([&] {
        ++paid;
        showingWhenPaid = ads->rewardedAd->IsShowing();
    });
    loop().Step();
    EXPECT_TRUE(adView->card->activeSelf());
    EXPECT_EQ(adView->countdown->text, "Reward in 5");
    EXPECT_TRUE(Logged("HandleRewardedAdOpening event received"));

    loop().RunFrames(Frames(4.0) - 1);
    EXPECT_EQ(adView->countdown->text, "Reward in 1");
    loop().RunFrames(Frames(1.0) - 1);
    EXPECT_EQ(paid, 0) << "one frame before the count ends";
    loop().Step();
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(showingWhenPaid) << "the reward comes before the close";
    EXPECT_TRUE(ads->isGetReward);
    EXPECT_EQ(adView->countdown->text, "Reward earned!");

    loop().RunFor(1.0);
    // Invoke runs the close handlers at once, so the flags and the log are checked without a frame
    // between; the card is looked at after the next Step.
    adView->closeButton->onClick.Invoke();  // the card's close button
    EXPECT_EQ(paid, 1) << "the close pays nothing more";
    EXPECT_FALSE(ads->isGetReward);
    EXPECT_FALSE(GoolgeAdsManager::isLoadReward);
    EXPECT_FALSE(ads->isRewardLoad());
    EXPECT_TRUE(Logged("HandleRewardedAdClosed event received"));
    loop().Step();
    EXPECT_FALSE(adView->card->activeSelf());

    // The next video is asked for 2 s after the close and is ready a load later.
    const Platform::HouseAd* watched = ads->rewardedAd.get();
    // Minus 2, because the Step that hid the card already used one frame since the close: 1 +
    // Frames(2) - 2 is one frame before the request. The new ad is told from the watched one by
    // its address.
    loop().RunFrames(Frames(2.0) - 2);
    EXPECT_EQ(ads->rewardedAd.get(), watched);
    loop().Step();
    EXPECT_NE(ads->rewardedAd.get(), watched);
    loop().RunFrames(Frames(LoadSeconds));
    EXPECT_TRUE(ads->isRewardLoad());
    EXPECT_TRUE(ads->rewardAdsComplete) << "the callback stays until the next show replaces it";
}

TEST_F(GoolgeAdsManagerTest, AVideoClosedBeforeTheCountEndsPaysNothing) {
    UntilVideoLoaded();
    ads->ShowRewardsAds([&] { ++paid; });
    // The last frame in which a close still forfeits the reward; one more and the count would be
    // complete.
    loop().RunFrames(Frames(HouseAdNetwork::CountdownSeconds) - 1);
    adView->closeButton->onClick.Invoke();  // the card's close button
    loop().RunFor(6.0);
    EXPECT_EQ(paid, 0);
    EXPECT_FALSE(ads->isGetReward);
    EXPECT_TRUE(ads->isRewardLoad()) << "a new one loaded after the close";
}

TEST_F(GoolgeAdsManagerTest, AFailedLoadIsRetriedEveryThreeSecondsUntilOneLoads) {
    // The failures are tied to the rewarded unit, since the interstitial is asked for in the same
    // frame and could otherwise use up some of them.
    HouseAdNetwork::FailNextLoads(3, "No fill", "test-rewarded");
    const std::string failed = "HandleRewardedAdFailedToLoad event received with message: No fill";
    // Loads end at 3 s (failed), 7 s, 11 s (failed), and 15 s (loaded), counted from the
    // manager's start in frame 1.
    for (const double end : {3.0, 7.0, 11.0}) {
        // Runs up to the frame before the expected failure, whatever has passed already. In the
        // second round the count stands at 1 + Frames(3), so this runs Frames(7) - Frames(3) - 1
        // frames. Failures lie 4 s apart: 3 s of waiting and 1 s of loading.
        loop().RunFrames(1 + Frames(end) - loop().FrameCount() - 1);
        const int before = LoggedCount(failed);
        loop().Step();
        EXPECT_EQ(LoggedCount(failed), before + 1) << "a failure at " << end << " s";
    }
    loop().RunFrames(1 + Frames(15.0) - loop().FrameCount() - 1);
    EXPECT_FALSE(ads->isRewardLoad());
    loop().Step();
    EXPECT_TRUE(ads->isRewardLoad());
    EXPECT_EQ(LoggedCount(failed), 3);
    EXPECT_TRUE(ads->isInterstitialLoad()) << "the interstitial never failed";
}

TEST_F(GoolgeAdsManagerTest, OfflineOrPastTheDailyNumberNoVideoLoads) {
    long long day = 20000;
    // The lambda holds day by reference, so raising the variable later turns the network's date
    // without setting the hook again.
    HouseAdNetwork::today = [&day] { return day; };
    HouseAdNetwork::videosPerDay = 1;
    NetworkController::isDisconnect = true;
    loop().RunFor(3.1);
    EXPECT_FALSE(ads->isRewardLoad());
    EXPECT_TRUE(Logged("HandleRewardedAdFailedToLoad event received with message: No connection"));

    NetworkController::isDisconnect = false;
    // The failure came at 3 s, the retry follows at 6 s and its load ends at 7 s; 3.1 + 4.0
    // reaches 7.1 s.
    loop().RunFor(4.0);
    ASSERT_TRUE(ads->isRewardLoad()) << "the retry after the connection came back";
    ads->ShowRewardsAds([&] { ++paid; });
    loop().RunFor(5.1);
    ads->rewardedAd->Close();
    // The next request goes out 2 s after the close and its answer comes 1 s later, this time a
    // refusal, as the one video allowed for the day is used up.
    loop().RunFor(3.1);
    EXPECT_EQ(HouseAdNetwork::VideosShownToday(), 1);
    EXPECT_FALSE(ads->isRewardLoad());
    EXPECT_TRUE(
        Logged("HandleRewardedAdFailedToLoad event received with message: No fill: "
               "today's 1 videos have been watched"));

    ++day;
    loop().RunFor(4.0);  // the retry 3 s after the refusal, and its load
    EXPECT_TRUE(ads->isRewardLoad()) << "a new day, a new video";
    EXPECT_EQ(paid, 1);
}

TEST_F(GoolgeAdsManagerTest, AVideoThatCannotShowIsOnlyLogged) {
    UntilVideoLoaded();
    HouseAdNetwork::present = nullptr;
    const Platform::HouseAd* loaded = ads->rewardedAd.get();
    ads->ShowRewardsAds([&] { ++paid; });
    // Longer than the five-second count, so a countdown running without a card would have paid by
    // now.
    loop().RunFor(6.0);
    EXPECT_TRUE(Logged(
        "HandleRewardedAdFailedToShow event received with message: Nothing can show the ad"));
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(ads->rewardedAd.get(), loaded) << "no new load on that event";
    EXPECT_TRUE(ads->isRewardLoad());
}

TEST_F(GoolgeAdsManagerTest, AnInterstitialHasACloseButtonNoPayAndTheNextComesOneSecondAfter) {
    UntilVideoLoaded();
    ASSERT_TRUE(ads->isInterstitialLoad());
    ads->ShowAds();
    loop().Step();
    EXPECT_TRUE(adView->card->activeSelf());
    EXPECT_EQ(adView->countdown->text, "Sponsored");
    EXPECT_TRUE(Logged("HandleAdOpened event received"));
    loop().RunFor(6.0);
    EXPECT_FALSE(ads->isGetReward);
    const Platform::HouseAd* shown = ads->interstitial.get();
    adView->closeButton->onClick.Invoke();  // the card's close button
    EXPECT_FALSE(GoolgeAdsManager::isInterstitial);
    EXPECT_TRUE(Logged("HandleAdClosed event received"));
    // One second here against two for the video; the old object has to stay until the wait ends.
    loop().RunFrames(Frames(1.0) - 1);
    EXPECT_EQ(ads->interstitial.get(), shown);
    loop().Step();
    EXPECT_NE(ads->interstitial.get(), shown);
}

}  // namespace
