/*
 * The fixture builds a small scene by hand, wires its components to each other through plain
 * pointers, and leaves those pointers as members for the tests to act on. The sound player belongs
 * to the fixture and the audio controller holds its address, while the other members point at
 * components made in the scene. The user record, the connection flag and the ad load time are
 * statics, so SetUp gives them known values each time. A test presses buttons with Press and then
 * reads the result from the log, the played sounds or the members.
 */
#pragma once
// The fixture of the ads, store and daily reward tests: the network fixture's scripted server and
// a scene with the play controller, the sounds (recorded by name), analytics, the busy indicator,
// the advertising manager on the house-ad network with a card to show its ads on, and the coin
// store with its watch button and amount labels.
#include <string>
#include <vector>

#include "core/UserData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/BuyCoinsView.h"
#include "engage/GoolgeAdsManager.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/input/InputDispatcher.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/sdk/HouseAdView.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"

namespace RewardsTesting {

inline const std::string CoinsUrl = NetTesting::Base + "Purchases/buy_coins";
// The balance is posted here; the settings tests check a body of the form {"user_id" : 57,"coins"
// : 160,"score" : 0} for this address.
inline const std::string PostUrl = NetTesting::Base + "Rewards/update_reward_points";
inline const std::string RewardsUrl = NetTesting::Base + "Rewards/get_reward_points";

// Turns seconds into frames at 60 a second. The added 0.5 rounds to the nearest frame, so 2.01 s
// (120.6) gives 121, and a product just under a whole number loses no frame. This holds for times
// of zero or more, since the cast cuts towards zero.
inline int Frames(double seconds) {
    return static_cast<int>(seconds * 60 + 0.5);
}

class RewardsTest : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        player.ClearPlayed();  // a table of cases sets the fixture up again
        Platform::Scene& s = scene();
        {
            // The inner block limits the life of build: the objects are made and wired while it
            // exists, and it is gone before the statics below are set.
            Platform::Scene::BuildScope build(s);
            Platform::GameObject& busy = s.CreateObject("Busy");
            // It starts hidden, so a test that finds it active knows that something has switched
            // it on.
            busy.SetActive(false);
            loading = &s.CreateObject("LoadingManager").AddComponent<LoadingManager>();
            loading->loadingOject = &busy;
            s.CreateObject("Analytics").AddComponent<AnalyticsController>();
            audio = &s.CreateObject("Audio").AddComponent<AudioController>();
            audio->audioSource = &player;
            // Each clip has a name of its own, so the record can tell the sounds apart; the loop
            // adds coinBeat0 to coinBeat4.
            audio->tapOpen = player.Load("tapOpen.wav");
            audio->tapClose = player.Load("tapClose.wav");
            audio->sideOpen = player.Load("sideOpen.wav");
            audio->sideClose = player.Load("sideClose.wav");
            for (int beat = 0; beat < 5; ++beat)
                audio->coinsAdd.push_back(player.Load("coinBeat" + std::to_string(beat) + ".wav"));
            play = &s.CreateObject("Gameplay").AddComponent<QuizController::GameplayController>();
            play->eventObj = &s.Input();

            ads = &s.CreateObject("Ads").AddComponent<GoolgeAdsManager>();
            ads->appId = "test-app";
            ads->bannerUnitId = "test-banner";
            ads->interstitialUnitId = "test-interstitial";
            ads->rewardedUnitId = "test-rewarded";
            Platform::GameObject& card = s.CreateObject("Card");
            card.size = {1536, 2048};
            adView = &s.CreateObject("AdView").AddComponent<Platform::HouseAdView>();
            adView->card = &card;
            adView->countdown = &card.AddChild("Countdown").AddComponent<Platform::Text>();
            adView->title = &card.AddChild("Title").AddComponent<Platform::Text>();
            Platform::GameObject& close = card.AddChild("Close");
            close.size = {100, 100};
            close.AddComponent<Platform::Image>();
            adView->closeButton = &close.AddComponent<Platform::Button>();
            adView->banner = &s.CreateObject("Banner");

            Platform::GameObject& storeObject = s.CreateObject("Store");
            store = &storeObject.AddComponent<QuizView::BuyCoinsView>();
            Platform::GameObject& watch = storeObject.AddChild("Watch");
            watch.size = {200, 100};
            watch.AddComponent<Platform::Image>();
            // The lambda reads store when the button is clicked, not when it is added, so it
            // follows the member.
            watch.AddComponent<Platform::Button>().onClick.Add(
                [this] { store->WatchVideoClickEvent(); });
            store->adsButton = &watch;
            store->videosLeftTxt =
                &storeObject.AddChild("VideosLeft").AddComponent<Platform::Text>();
            for (int i = 0; i < 6; ++i)
                store->coinsTextList.push_back(&storeObject.AddChild("Amount" + std::to_string(i))
                                                    .AddComponent<Platform::Text>());
        }
        QuizCore::UserData::id = "57";
        QuizCore::UserData::coins = 100;
        NetworkController::isDisconnect = false;
        Platform::HouseAdNetwork::loadSeconds = LoadSeconds;
    }

    static constexpr double LoadSeconds = 1.0;

    // The scene has no cameras, so a button is pressed through its click event.
    static void Press(Platform::GameObject* object) {
        // A failed ASSERT leaves Press only; the calling test carries on.
        ASSERT_NE(object, nullptr);
        auto* button = object->GetComponent<Platform::Button>();
        ASSERT_NE(button, nullptr);
        // A disabled button is skipped without a failure, so a test has to check the effect of the
        // press.
        if (button->interactable) button->onClick.Invoke();
    }
    bool Logged(const std::string& line) const { return log_->Contains(line); }
    // Counts lines whose whole text equals the given one; a line with more text around it does not
    // count.
    int LoggedCount(const std::string& line) const {
        int n = 0;
        for (const auto& l : log_->Lines())
            if (l.text == line) ++n;
        return n;
    }
    // Returns a copy, so a list taken earlier stays the same when more sounds play.
    std::vector<std::string> Played() const { return player.played(); }

    Platform::NullSoundPlayer player;
    AudioController* audio = nullptr;
    LoadingManager* loading = nullptr;
    QuizController::GameplayController* play = nullptr;
    GoolgeAdsManager* ads = nullptr;
    Platform::HouseAdView* adView = nullptr;
    QuizView::BuyCoinsView* store = nullptr;
};

}  // namespace RewardsTesting
