// The daily reward, the coin store and the rewarded video in the whole game, headless against the
// real marlowen-server: the daily pop-up after the first run's tutorial, collected and posted; the
// store's video watched to the end and the balance the server keeps afterwards; the banner.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "e2e/ServerGameTest.h"
#include "engage/BuyCoinsView.h"
#include "engage/DailyRewardController.h"
#include "engage/DailyRewardView.h"
#include "engage/GoolgeAdsManager.h"
#include "engage/RewardDay.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/sdk/HouseAdView.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using QuizView::DailyRewardView;

// The first second of the player's day (this machine's zone) `daysAgo` days before today.
long long DayStart(int daysAgo) {
    using QuizController::DailyRewardController;
    // A worked example: with a zone 7200 seconds ahead of UTC, a local day number of 20000 and
    // daysAgo 1, the result is 19999 * 86400 - 7200 = 1727906400. That is 22:00 UTC, which is
    // midnight on the player's clock.
    const long long now = static_cast<long long>(std::time(nullptr));
    const long long zone = DailyRewardController::ZoneOffsetAt(now);
    // Day number times 86400 gives midnight as if the zone were UTC; taking the offset away turns
    // it into a real timestamp.
    return (DailyRewardController::LocalDay(now, zone) - daysAgo) * 86400 - zone;
}

class RewardsJourneyTest : public Testing::ServerGameTest {
  protected:
    // True only when the pop-up is both shown and taking input, since it can be seen before it can
    // be tapped.
    bool PopUpUp() const {
        return app_->dailyReward().IsVisible() && app_->dailyReward().InputActive();
    }
    // The balance the server keeps for the player.
    long long ServerCoins() const {
        // The id is kept as text; going through a number puts a plain integer into the query, and
        // stoll throws if the id is empty or not numeric.
        return ServerScalar("SELECT coins FROM users WHERE id = " +
                            std::to_string(std::stoll(UserData::id)));
    }
    std::string Marks() const {
        // One character for each day in the order of rewardDayObjects, x for a day whose mark is
        // on. Two days collected out of seven read "xx.....".
        std::string marks;
        for (const QuizView::RewardDay* day : app_->dailyReward().rewardDayObjects)
            marks += day->collectedMark->activeSelf() ? 'x' : '.';
        return marks;
    }
};

TEST_F(RewardsJourneyTest, TheFirstRunOffersDayOneAfterTheTutorialAndTheServerKeepsItsCoins) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    // currentDate stays 0 until the reward table has come from the server, so the wait covers the
    // answer as well as the screen.
    ASSERT_TRUE(RunUntil([this] { return PackListUp() && DailyRewardView::currentDate != 0; }, 15))
        << "the reward table never came";
    EXPECT_TRUE(QuizCore::UserGameData::isTutorialStart);
    // The table is already here, so a pop-up that ignored the tutorial would have this second to
    // show itself.
    app.RunFor(1.0);
    EXPECT_FALSE(app.dailyReward().IsVisible()) << "not over the tutorial";

    // The tutorial's last question solved: the game screen goes and, a second later, the pop-up.
    const double done = app.loop().Time();
    // Called directly, in place of playing the tutorial through to its last question.
    app.gameplay().TutorialComplete();
    ASSERT_TRUE(RunUntil([this] { return app_->dailyReward().IsVisible(); }, 3));
    // The wait above sets the upper limit of 3 seconds; this sets the lower one, so the pop-up may
    // not come at once.
    EXPECT_GE(app.loop().Time() - done, 1.0);
    ASSERT_TRUE(RunUntil([this] { return PopUpUp(); }, 2));
    EXPECT_EQ(Marks(), ".......");
    EXPECT_EQ(app.dailyReward().currentRewardDay, app.dailyReward().rewardDayObjects[0]);
    // Read from the day's object and not written into the test, because the amount is the server's
    // to choose.
    const int amount = app.dailyReward().currentRewardDay->rewardCoins;
    EXPECT_GT(amount, 0) << "the server's amount for day 1";
    app.RunFor(1.0);  // the screen's input is back a second after it appeared

    // Taken before the tap, so that each later check compares with the balance the player had
    // then.
    const int before = UserData::coins;
    ASSERT_TRUE(Tap(app.dailyReward().collectButton->gameObject()));
    app.RunFor(2.0);
    Shot("daily-reward-coins.png");
    EXPECT_EQ(UserData::coins, before) << "paid when the last coin lands";
    // 3.6 seconds after the tap in all. At 2.0 the coins were still on their way and the balance
    // unchanged; by now the last has landed.
    app.RunFor(1.6);
    EXPECT_EQ(UserData::coins, before + amount);
    // Both values are what the next start goes by: the number of days collected in a row, and the
    // date of the last one, kept as text.
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RewardDay), 1);
    EXPECT_EQ(Prefs::GetString(PrefKeys::PlayDate), std::to_string(DailyRewardView::currentDate));
    ASSERT_TRUE(RunUntil([this] { return !app_->dailyReward().IsVisible(); }, 2));
    // The reward is posted after it has been paid locally, so the server's balance is polled.
    ASSERT_TRUE(RunUntil([&] { return ServerCoins() == before + amount; }, 5))
        << "the server has " << ServerCoins();
    EXPECT_EQ(app.packList().coinsTxt->text, std::to_string(before + amount));
}

TEST_F(RewardsJourneyTest, TheThirdDayOfAStreakShowsTwoDaysCollected) {
    // With AppOpen at 1 this is not a first run, and the pop-up comes without TutorialComplete
    // being called.
    Prefs::SetInt(PrefKeys::AppOpen, 1);
    // An hour into yesterday, so the last reward was collected the day before today and the streak
    // holds. With RewardDay at 2, today is the third day, index 2 in the list.
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(DayStart(1) + 3600));
    Prefs::SetInt(PrefKeys::RewardDay, 2);
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return DailyRewardView::currentDate != 0 && PopUpUp(); }, 15))
        << "no pop-up";
    app.RunFor(1.0);
    EXPECT_EQ(Marks(), "xx.....");
    EXPECT_EQ(app.dailyReward().currentRewardDay, app.dailyReward().rewardDayObjects[2]);
    Shot("daily-reward.png");
}

TEST_F(RewardsJourneyTest, TheStoresVideoPaysItsCoinsAndTheServerKeepsTheBalance) {
    Prefs::SetInt(PrefKeys::AppOpen, 1);
    // The last reward is dated today, so the daily pop-up has nothing to offer and does not cover
    // the pack list this test taps on.
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(DayStart(0)));
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    app.RunFor(0.5);
    ASSERT_NE(Platform::HouseBanner::Current(), nullptr);
    EXPECT_TRUE(Platform::HouseBanner::Current()->IsShown()) << "shown when created";
    // The video loads on its own time, and the store's button for it is checked below, so the wait
    // includes the video.
    ASSERT_TRUE(RunUntil([this] { return PackListUp() && app_->ads().isRewardLoad(); }, 15));
    EXPECT_FALSE(Platform::HouseBanner::Current()->IsShown()) << "hidden by the pack list";
    // The amounts arrive separately from the pack list. Index 5 is the video's, the same index as
    // its label in coinsTextList.
    ASSERT_TRUE(RunUntil([] { return Prefs::GetInt(PrefKeys::InAppCoins(5)) > 0; }, 5))
        << "the store's amounts never came";
    const int videoCoins = Prefs::GetInt(PrefKeys::InAppCoins(5));

    // The banner's picture, switched on for it.
    app.ads().BannerAdsEnable(true);
    app.RunFor(0.1);
    Shot("house-ad-banner.png");
    // Off again, so that the banner is in neither the later pictures nor the way of the taps.
    app.ads().BannerAdsEnable(false);
    app.RunFor(0.1);

    ASSERT_TRUE(Tap(*app.packList().storeButton));
    ASSERT_TRUE(RunUntil(
        [this] { return app_->buyCoins().IsVisible() && app_->buyCoins().InputActive(); }, 2));
    app.RunFor(1.0);
    EXPECT_EQ(app.buyCoins().coinsTextList[5]->text, std::to_string(videoCoins));
    ASSERT_TRUE(app.buyCoins().adsButton->activeSelf());
    Shot("coin-store.png");

    const int before = UserData::coins;
    ASSERT_TRUE(Tap(*app.buyCoins().adsButton));
    // The video pays after 5 seconds. With 2.2 gone, 2.8 are left, which the card shows rounded up
    // as 3.
    app.RunFor(2.2);
    Platform::HouseAdView& card =
        *app.scene().Find("HouseAdView")->GetComponent<Platform::HouseAdView>();
    ASSERT_TRUE(card.card->activeSelf());
    EXPECT_EQ(card.countdown->text, "Reward in 3");
    Shot("rewarded-video.png");
    EXPECT_EQ(UserData::coins, before);
    // Now 5.2 seconds in, 0.2 past the reward: the coins are paid while the card is still open and
    // do not wait for it to be closed.
    app.RunFor(3.0);
    EXPECT_EQ(UserData::coins, before + videoCoins);
    EXPECT_EQ(card.countdown->text, "Reward earned!");
    Shot("rewarded-video-earned.png");
    ASSERT_TRUE(Tap(card.closeButton->gameObject()));
    app.RunFor(0.1);
    EXPECT_FALSE(card.card->activeSelf());
    // The video has been used up, so the store withdraws its button until another is ready.
    EXPECT_FALSE(app.buyCoins().adsButton->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return ServerCoins() == before + videoCoins; }, 5))
        << "the server has " << ServerCoins();
    EXPECT_EQ(app.buyCoins().coinsTxt->text, std::to_string(before + videoCoins));
    // Closed 0.2 s after the reward, the next video is asked for 2 s after the close and ready a
    // second later: too late for the store's check 3 s after the reward, so the button waits.
    app.RunFor(3.5);
    // A ready video alone does not bring the button back on a store that is already open; the last
    // lines show that opening the store again does.
    EXPECT_FALSE(app.buyCoins().adsButton->activeSelf());
    EXPECT_TRUE(app.ads().isRewardLoad());

    // Back: the store goes and the pack list takes taps again.
    app.buyCoins().Back();
    ASSERT_TRUE(RunUntil([this] { return !app_->buyCoins().IsVisible() && PackListUp(); }, 2));
    // Opened again, the store offers the video that is ready now.
    ASSERT_TRUE(Tap(*app.packList().storeButton));
    app.RunFor(0.1);
    EXPECT_TRUE(app.buyCoins().adsButton->activeSelf());
}

TEST_F(RewardsJourneyTest, TooFewCoinsForAPackLeadToTheStoreAndBackToTheDetailScreen) {
    Prefs::SetInt(PrefKeys::AppOpen, 1);
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(DayStart(0)));
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 15));
    // Stays null if the catalogue has no pack with this slug, which the assertion after the loop
    // catches before the pointer is used.
    QuizController::QuizPackData* sports = nullptr;
    for (QuizController::QuizPackData* tile : app.catalogue().allPackageListObj) {
        if (tile->packageData->package_slug == "sports") sports = tile;
    }
    ASSERT_NE(sports, nullptr);
    // The whole test rests on this: with enough coins the Buy button would not lead to the dialog.
    ASSERT_LT(UserData::coins, sports->packageData->package_price);
    // The tile may lie below the visible part of the list, so it is scrolled into view and given
    // 0.2 seconds before the tap.
    app.packScroll().ScrollIntoView(sports->gameObject());
    app.RunFor(0.2);
    ASSERT_TRUE(Tap(sports->gameObject()));
    app.RunFor(1.2);
    QuizView::PackDetailsView& details = app.packDetails();
    ASSERT_TRUE(details.IsVisible());
    ASSERT_TRUE(Tap(details.buyPackBtn->gameObject()));
    app.RunFor(0.8);
    EXPECT_EQ(app.modal().txtDescription->text,
              "You don't have enough coins\n You can get some here!");
    // Runs the dialog's action directly, as its button would.
    app.modal().ActionClickEvent();
    ASSERT_TRUE(RunUntil([this] { return app_->buyCoins().IsVisible(); }, 2));
    app.RunFor(1.2);
    EXPECT_TRUE(details.IsVisible()) << "the store comes over the detail screen";
    // The detail screen stays open under the store with its overlay dark; the checks after Back
    // show the overlay fading to 0 while the screen remains.
    EXPECT_GT(details.blackImgObj->colour.a, 0.0f) << "with the detail screen's overlay dark";

    app.buyCoins().Back();
    app.RunFor(0.6);
    EXPECT_FALSE(app.buyCoins().IsVisible());
    EXPECT_TRUE(details.IsVisible()) << "Back returns to the detail screen";
    EXPECT_FLOAT_EQ(details.blackImgObj->colour.a, 0.0f) << "its overlay faded out";
}

TEST_F(RewardsJourneyTest,
       FromTheGameScreenTheCoinCounterAndTheHintDialogOpenTheStoreAndAVideoGivesAFreeHint) {
    Prefs::SetInt(PrefKeys::AppOpen, 1);
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(DayStart(0)));
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 15));
    // Guards the at(0) below, which would throw on an empty list.
    ASSERT_FALSE(app.catalogue().yourPackageListObj.empty());
    ASSERT_TRUE(Tap(app.catalogue().yourPackageListObj.at(0)->gameObject()));
    // The screen can be up before its question has loaded and while input is still locked, so all
    // three are awaited.
    ASSERT_TRUE(RunUntil(
        [this] {
            return app_->gameScreen().IsVisible() && app_->gameScreen().currentQuestionData &&
                   app_->scene().Input().enabled();
        },
        15));
    app.RunFor(1.5);
    // The header's coin button, found by its name.
    std::function<Platform::GameObject*(Platform::GameObject&)> find =
        [&](Platform::GameObject& object) -> Platform::GameObject* {
        // The object itself is tested before its children, and the first match going down each
        // branch in turn ends the search; null means that nothing under the screen has the name.
        if (object.name() == "InApp") return &object;
        for (const auto& child : object.children())
            if (Platform::GameObject* found = find(*child)) return found;
        return nullptr;
    };
    Platform::GameObject* counter = find(app.gameScreen().gameObject());
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(Tap(*counter));
    ASSERT_TRUE(RunUntil([this] { return app_->buyCoins().IsVisible(); }, 2));
    app.RunFor(1.2);
    EXPECT_TRUE(app.gameScreen().IsVisible());
    app.buyCoins().Back();
    app.RunFor(0.6);
    EXPECT_FALSE(app.buyCoins().IsVisible());
    EXPECT_TRUE(app.gameScreen().IsVisible()) << "Back returns to the game screen";
    // The store may be gone before input is back on, and a tap sent too early would be lost.
    ASSERT_TRUE(RunUntil([this] { return app_->scene().Input().enabled(); }, 2));

    // A hint too dear for the balance: its dialog's Okay leads to the store too.
    const int coins = UserData::coins;
    // Set low on purpose to force the dialog. The real balance is kept above and put back after
    // the store closes, so that the last check compares with the true figure.
    UserData::coins = 5;
    ASSERT_TRUE(Tap(app.gameScreen().hintCoinButton->gameObject()));
    app.RunFor(0.8);
    ASSERT_NE(QuizView::GamePlayPopUp::instance, nullptr);
    QuizView::GamePlayPopUp::instance->ActionClickEvent();
    ASSERT_TRUE(RunUntil([this] { return app_->buyCoins().IsVisible(); }, 2));
    app.RunFor(1.2);
    app.buyCoins().Back();
    app.RunFor(0.6);
    EXPECT_FALSE(app.buyCoins().IsVisible());
    UserData::coins = coins;

    // The video hint: live once a video is ready, and watched to the end it gives the first hint.
    ASSERT_TRUE(RunUntil([this] { return app_->gameScreen().adsButton->interactable; }, 5));
    EXPECT_FALSE(app.gameScreen().isHintUse);
    ASSERT_TRUE(Tap(app.gameScreen().adsButton->gameObject()));
    // Past the 5 seconds at which the video pays; closing the card earlier would not show a video
    // watched to its end.
    app.RunFor(5.2);
    ASSERT_TRUE(Tap(app.scene()
                        .Find("HouseAdView")
                        ->GetComponent<Platform::HouseAdView>()
                        ->closeButton->gameObject()));
    app.RunFor(0.5);
    EXPECT_TRUE(app.gameScreen().isHintUse) << "the hint the coins would have bought";
    EXPECT_EQ(UserData::coins, coins) << "for free";
}

}  // namespace
