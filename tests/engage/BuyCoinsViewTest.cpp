// The coin store: its amounts from the server or, offline, from the last fetch; the video that
// pays the video row's amount once and the button that comes back only with the next video; the
// back button's fades over the pack detail screen and elsewhere.
#include <nlohmann/json.hpp>

#include "RewardsTest.h"
#include "catalogue/PackDetailsView.h"
#include "core/PrefKeys.h"
#include "platform/loop/Loop.h"
#include "platform/loop/Tween.h"
#include "platform/store/Prefs.h"
#include "ui/ActionEvents.h"

namespace {

using NetTesting::Reply;
using Platform::Prefs;
using QuizCore::PrefKeys;
using RewardsTesting::CoinsUrl;
using RewardsTesting::Frames;
using RewardsTesting::PostUrl;

// Builds the server's answer with ids counted from 1 and the amounts as JSON numbers. The position
// in the list is what matters to the tests: index i ends up in label i and under InAppCoins(i),
// and index 5 is the video row. A code of "0" makes the answer a refusal that still carries
// amounts.
std::string CoinsReply(const std::vector<int>& coins, const char* code = "1") {
    nlohmann::ordered_json reply;
    reply["ResultCode"] = code;
    reply["Message"] = "Coins list";
    reply["data"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < coins.size(); ++i)
        reply["data"].push_back({{"buy_coin_id", std::to_string(i + 1)}, {"coins", coins[i]}});
    return reply.dump();
}

std::vector<std::string> Labels(const QuizView::BuyCoinsView& store) {
    std::vector<std::string> texts;
    for (const Platform::Text* label : store.coinsTextList) texts.push_back(label->text);
    return texts;
}

// Adds nothing to the shared rewards fixture; it only gives these tests a suite name of their own.
class BuyCoinsViewTest : public RewardsTesting::RewardsTest {};

TEST_F(BuyCoinsViewTest, TwoSecondsAfterStartTheAmountsAreFetchedStoredAndShown) {
    net->On(CoinsUrl, Reply::Ok(CoinsReply({100, 250, 600, 1300, 3000, 25})));
    // The fetch falls on the first frame after two full seconds, so the test stops exactly at 2 s,
    // sees no request, and then runs one more frame.
    Run(2.0);
    EXPECT_TRUE(net->RequestsTo(CoinsUrl).empty()) << "not before 2 s";
    Run(1.0 / 60);
    ASSERT_EQ(net->RequestsTo(CoinsUrl).size(), 1u);
    EXPECT_EQ(net->RequestsTo(CoinsUrl)[0].method, Platform::HttpMethod::Get);
    EXPECT_TRUE(net->RequestsTo(CoinsUrl)[0].body.empty());
    Run(0.1);
    EXPECT_EQ(Labels(*store),
              (std::vector<std::string>{"100", "250", "600", "1300", "3000", "25"}));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::InAppCoins(5)), 25);
    // The key is spelled out here and not taken from PrefKeys, so a change in how it is built,
    // which would orphan the amounts players already have stored, fails the test.
    EXPECT_EQ(Prefs::GetInt("InAppCoins0"), 100);
}

TEST_F(BuyCoinsViewTest, OfflineOrAfterAFailureTheStoredAmountsStand) {
    struct Case {
        const char* name;
        bool offline;
        Reply reply;
        // What the labels show afterwards; the stored amounts never change.
        std::vector<std::string> labels;
    };
    const std::vector<std::string> stored{"10", "20", "30", "40", "50", "15"};
    const std::vector<std::string> blank(6, "");
    const Case cases[] = {
        {"offline shows the last fetch", true, Reply::Ok(""), stored},
        {"a transfer error shows nothing", false, Reply::Fail("connection refused"), blank},
        {"a refusal shows nothing", false, Reply::Ok(CoinsReply({1, 2, 3, 4, 5, 6}, "0")), blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp and TearDown once around the whole test. Ending the current
        // fixture and starting a new one here gives each case a fresh store and keeps the calls
        // paired, since the framework's own TearDown ends the last case.
        TearDown();
        SetUp();
        // Fills 10, 20, 30, 40, 50 and 60; the next line replaces the last with 15, which gives
        // the list in `stored`.
        for (int i = 0; i < 6; ++i) Prefs::SetInt(PrefKeys::InAppCoins(i), (i + 1) * 10);
        Prefs::SetInt(PrefKeys::InAppCoins(5), 15);
        NetworkController::isDisconnect = c.offline;
        // The busy indicator is switched on beforehand, so finding it off after the transfer error
        // shows that the failure path switched it off.
        loading->EnableLoading(true);
        net->On(CoinsUrl, c.reply);
        Run(2.2);
        EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), c.offline ? 0u : 1u);
        EXPECT_EQ(Labels(*store), c.labels);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Prefs::GetInt(PrefKeys::InAppCoins(i)), (i + 1) * 10);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::InAppCoins(5)), 15);
        // Picks the case by the third letter of its name: "a transfer error" has 't' there,
        // "offline" has 'f' and "a refusal" has 'r'. Renaming a case can silently drop or misplace
        // this check.
        if (c.name[2] == 't') {  // the transfer error
            EXPECT_FALSE(loading->loadingOject->activeSelf()) << "the busy indicator goes";
        }
    }
}

TEST_F(BuyCoinsViewTest, AWatchedVideoPaysTheVideoRowOnceAndTheButtonWaitsForTheNextVideo) {
    struct Case {
        const char* name;
        double loadSeconds;  // of the next video, which is asked for 2 s after the close
        bool buttonAfter3s;  // shown by the check 3 s after the reward
    };
    const Case cases[] = {
        {"the next video is ready in time", 0.5, true},
        {"the next video is still loading", 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Platform::HouseAdNetwork::videosPerDay = 3;
        net->On(CoinsUrl, Reply::Ok(CoinsReply({100, 250, 600, 1300, 3000, 25})));
        // Three seconds in whole frames plus one more, turned back into seconds: long enough for
        // the amounts to arrive and the first video to load.
        Run((1 + Frames(3.0)) / 60.0);
        ASSERT_TRUE(ads->isRewardLoad());
        // Changed only once the first video is loaded, so the case's load time applies to the next
        // one alone.
        Platform::HouseAdNetwork::loadSeconds = c.loadSeconds;
        store->ViewWillAppear(nullptr);
        EXPECT_TRUE(store->adsButton->activeSelf()) << "a loaded video offers the button";
        EXPECT_EQ(store->videosLeftTxt->text, "3 videos left today");
        player.ClearPlayed();
        Press(store->adsButton);
        EXPECT_EQ(Played(), std::vector<std::string>{"tapOpen.wav"});
        // The video counts for five seconds and pays as the count ends. The balance goes from 100
        // to 125, the 25 being the last amount in the reply above.
        Run(5.0);
        EXPECT_EQ(QuizCore::UserData::coins, 125) << "paid when the count ends";
        EXPECT_FALSE(store->adsButton->activeSelf());
        ASSERT_EQ(net->RequestsTo(PostUrl).size(), 1u) << "the balance is posted";
        EXPECT_NE(net->RequestsTo(PostUrl)[0].body.find("125"), std::string::npos)
            << net->RequestsTo(PostUrl)[0].body;
        // The player closes the card at once.
        Press(adView->closeButton ? &adView->closeButton->gameObject() : nullptr);
        // The next video is asked for 2 s after the close. Loading in 0.5 s it is ready at 2.5 s,
        // before the store's check at 3 s; loading in 1.5 s it is ready at 3.5 s, after that check
        // but within the extra second run below. Stopping one frame short of 3 s shows that the
        // button does not come back early even when the video is ready.
        Run(3.0 - 1.0 / 60);
        EXPECT_FALSE(store->adsButton->activeSelf());
        Run(1.0 / 60);
        EXPECT_EQ(store->adsButton->activeSelf(), c.buttonAfter3s);
        // The store stays open: a video that loads later shows its button within a second.
        Run(1.0);
        EXPECT_TRUE(store->adsButton->activeSelf()) << "the store kept saying no video";
        EXPECT_EQ(store->videosLeftTxt->text, "2 videos left today");
        Run(5.0);
        EXPECT_EQ(QuizCore::UserData::coins, 125) << "paid once";
        EXPECT_EQ(net->RequestsTo(PostUrl).size(), 1u);
    }
}

TEST_F(BuyCoinsViewTest,
       AfterAnOfflineFirstStartTheAmountsComeWithTheConnectionAndOnlyThenTheVideo) {
    NetworkController::isDisconnect = true;
    net->On(CoinsUrl, Reply::Ok(CoinsReply({100, 250, 600, 1300, 3000, 25})));
    // Runs past the 2 s mark at which the amounts are normally fetched, so the start's one attempt
    // is spent while offline.
    Run(5.1);
    store->ViewWillAppear(nullptr);
    EXPECT_TRUE(net->RequestsTo(CoinsUrl).empty()) << "offline: nothing to ask";

    NetworkController::isDisconnect = false;
    // While no fetch has succeeded the store looks at the connection every ConnectionCheckSeconds;
    // the extra tenth leaves time for the reply.
    Run(QuizView::BuyCoinsView::ConnectionCheckSeconds + 0.1);
    ASSERT_EQ(net->RequestsTo(CoinsUrl).size(), 1u) << "the connection is back";
    EXPECT_EQ(Prefs::GetInt(PrefKeys::InAppCoins(5)), 25);
    EXPECT_EQ(Labels(*store)[5], "25");
    Run(4.0);
    ASSERT_TRUE(ads->isRewardLoad());
    store->ViewWillAppear(nullptr);
    EXPECT_TRUE(store->adsButton->activeSelf());
    Press(store->adsButton);
    Run(5.5);
    EXPECT_EQ(QuizCore::UserData::coins, 125);

    // Fetched this run: the watch has stopped; a later reconnect asks nothing more (only the
    // store's opening did).
    EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u);
    NetworkController::isDisconnect = true;
    // Offline and online again, to show that a new connection does not restart the watch once the
    // amounts are in.
    Run(2.1);
    NetworkController::isDisconnect = false;
    Run(2.1);
    EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u);
}

TEST_F(BuyCoinsViewTest, NoVideoIsOfferedWhileItsAmountIsUnknown) {
    net->On(CoinsUrl, Reply::Fail("connection refused"));
    Run(5.1);
    ASSERT_TRUE(ads->isRewardLoad());
    store->ViewWillAppear(nullptr);
    Run(0.1);
    // One request comes from the start and one from the opening. The video itself is loaded, so
    // the button can only be hidden because the amount is missing.
    EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u) << "asked again on opening, failed again";
    EXPECT_FALSE(store->adsButton->activeSelf()) << "it would pay 0 coins";
}

TEST_F(BuyCoinsViewTest, OpeningTheStoreOnlineAsksForTheAmountsAgain) {
    struct Case {
        const char* name;
        Reply first;
    };
    const Case cases[] = {
        {"after a transfer error", Reply::Fail("connection refused")},
        {"after a good fetch: the server may have changed them",
         Reply::Ok(CoinsReply({1, 2, 3, 4, 5, 6}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        net->On(CoinsUrl, c.first);
        // Replies added for one address are used in the order they were added: the case's own
        // answers the fetch at the start, and this one the fetch made on opening.
        net->On(CoinsUrl, Reply::Ok(CoinsReply({100, 250, 600, 1300, 3000, 25})));
        Run(5.1);
        ASSERT_EQ(net->RequestsTo(CoinsUrl).size(), 1u);
        ASSERT_TRUE(ads->isRewardLoad());
        store->ViewWillAppear(nullptr);
        Run(0.1);
        EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u);
        EXPECT_EQ(Labels(*store)[5], "25");
        EXPECT_TRUE(store->adsButton->activeSelf());
    }
}

TEST_F(BuyCoinsViewTest, BackFadesOnlyTheDetailScreensOverlayWhileThatScreenIsUp) {
    Platform::GameObject& details = scene().CreateObject("Details");
    auto& detailsView = details.AddComponent<QuizView::PackDetailsView>();
    Platform::GameObject& veil = details.AddChild("Veil");
    detailsView.blackImgObj = &veil.AddComponent<Platform::Image>();
    detailsView.blackImgObj->colour = Platform::Colour::Black().WithAlpha(0.6f);
    loop().Step();
    // Collects the length of each fade-out asked for through the event, so an empty list means
    // that no other overlay was told to fade.
    std::vector<float> fadeOuts;
    ActionEvents::OnFadeOutEvent.Add([&](float seconds) { fadeOuts.push_back(seconds); });

    // This flag decides where Back sends its fade: set, it fades the detail screen's own overlay;
    // cleared, it raises OnFadeOutEvent and leaves that overlay alone.
    QuizView::PackDetailsView::isDarkFade = true;
    player.ClearPlayed();
    store->Back();
    EXPECT_EQ(Played(), (std::vector<std::string>{"tapClose.wav", "sideClose.wav"}));
    EXPECT_TRUE(fadeOuts.empty()) << "the pack list's overlay stays";
    loop().RunFor(0.5);
    EXPECT_FLOAT_EQ(detailsView.blackImgObj->colour.a, 0) << "the detail overlay is faded out";

    QuizView::PackDetailsView::isDarkFade = false;
    // The first half faded this overlay to 0, so it is made visible again; otherwise the second
    // half could not tell an untouched overlay from a faded one.
    detailsView.blackImgObj->colour = Platform::Colour::Black().WithAlpha(0.6f);
    store->Back();
    EXPECT_EQ(fadeOuts, std::vector<float>{0.5f});
    loop().RunFor(0.5);
    EXPECT_FLOAT_EQ(detailsView.blackImgObj->colour.a, 0.6f);
}

}  // namespace
