// The review prompt over the pack list and the rate screen, on a small scene: the pack list with
// the review overlay and its panels, the rate screen with its segues, the play controller on the
// scripted transport, and a recorder in place of the desktop's link handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/QuizPacksView.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "engage/AnalyticsController.h"
#include "engage/AnalyticsSink.h"
#include "engage/RateAppPopUp.h"
#include "engage/ReviewAndRatePopUp.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "platform/testing/DeviceRecorder.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/UISegue.h"

namespace {

using NetTesting::Base;
using NetTesting::Reply;
using Platform::GameObject;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using UIToolkit::UI::TransitionType;
using UIToolkit::UI::UISegue;

const std::string CoinsUrl = Base + "Rewards/update_reward_points";
const std::string StorePage = "http://server.test/store.html";

// The prompts decide by static state: the counters and flags in Prefs, UserData, and
// NetworkController::isDisconnect. SetUp gives the last two and the settings known values, and a
// test then changes what its case is about. Whether a prompt came is read from the scene (a
// panel's active flag, the overlay's scale, the rate screen's visibility) and from the keys it
// leaves in Prefs.
class RatePromptsTest : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        NetworkController::isDisconnect = false;
        auto& settings = QuizCore::GameSettings::Current();
        settings.storePageUrl = StorePage;
        settings.storePackageId = "com.marlowen.picturequiz";
        settings.supportEmail = "help@marlowen.example";
        UserData::id = "57";
        UserData::coins = 120;
        // Below the lowest threshold of 50, so the rate screen stays out of the review tests
        // unless a test raises the score.
        UserData::score = 10;
        net->On(CoinsUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Updated"})"));
        fadeOuts_ = 0;
        // Counts fade events for the cancel test, which compares readings before and after the
        // call, so that earlier fades do not matter.
        ActionEvents::OnFadeOutEvent.Add([this](float) { ++fadeOuts_; });
        Platform::Scene& s = scene();
        {
            Platform::Scene::BuildScope build(s);
            gameplay_ =
                &s.CreateObject("Gameplay").AddComponent<QuizController::GameplayController>();
            gameplay_->gameObject().AddComponent<AnalyticsController>();
            GameObject& listObject = Skeleton("PackList", 1);
            list_ = &listObject.AddComponent<QuizView::QuizPacksView>();
            GameObject& overlay = Child(listObject, "Review");
            review_ = &overlay.AddComponent<ReviewAndRatePopUp>();
            review_->ratePopup = &overlay.AddChild("RatePopup");
            review_->rateShowPopup = &overlay.AddChild("RateShowPopup");
            review_->emailPopUp = &overlay.AddChild("EmailPopUp");
            review_->reviewPopUp = &overlay.AddChild("ReviewPopUp");
            // Starts inactive, so that an active panel later proves the list opened it.
            review_->reviewPopUp->SetActive(false);
            list_->ratePopUp = review_->reviewPopUp;
            list_->reviewAndRatePopUp = review_;

            GameObject& rateObject = Skeleton("Rate", 2);
            rate_ = &rateObject.AddComponent<RateAppPopUp>();
            rate_->ratePopup = &Child(rateObject, "RatePopup");
            rate_->rateShowPopup = &Child(rateObject, "RateShowPopup");
            rate_->emailPopUp = &Child(rateObject, "EmailPopUp");
            rate_->segueRateShow = &Segue(listObject, TransitionType::presentOnTop, rate_);
            rate_->segueRateDismiss = &Segue(rateObject, TransitionType::dismiss, nullptr);
            list_->rateAppPopUp = rate_;
        }
        rate_->SetVisible(false);
        loop().Step();
    }

    // Builds a bare view and returns its root, not the safe area. Child looks up the path
    // Canvas/ViewContent/SafeArea by name, so the names must stay the same in both, and a view
    // handed to Child has to come from here.
    GameObject& Skeleton(const std::string& name, float depth) {
        GameObject& view = scene().CreateObject(name);
        view.AddComponent<Platform::Camera>().depth = depth;
        GameObject& canvas = view.AddChild("Canvas");
        canvas.AddComponent<Platform::Canvas>();
        canvas.AddComponent<Platform::ResolutionScaler>();
        canvas.AddComponent<Platform::Raycaster>();
        canvas.AddComponent<Platform::CanvasGroup>();
        canvas.AddChild("ViewContent").AddChild("SafeArea");
        return view;
    }
    static GameObject& Child(GameObject& view, const std::string& name) {
        return view.Find("Canvas/ViewContent/SafeArea")->AddChild(name);
    }
    static UISegue& Segue(GameObject& view, TransitionType type, UIToolkit::UI::UIView* target) {
        UISegue& segue = view.AddChild("Segue").AddComponent<UISegue>();
        segue.transitionType = type;
        segue.targetView = target;
        return segue;
    }
    // One axis stands for the whole overlay: 0 is closed, 1 fully open.
    float OverlayScale() const { return review_->gameObject().localScale.x; }
    // The pack list appears and its check runs 0.5 s later.
    void ListAppears() {
        list_->ViewAppeared();
        Run(0.5);
    }
    std::vector<std::string> CoinPosts() const {
        std::vector<std::string> bodies;
        for (const auto& r : net->RequestsTo(CoinsUrl)) bodies.push_back(r.body);
        return bodies;
    }

    Platform::DeviceRecorder device_;
    QuizController::GameplayController* gameplay_ = nullptr;
    QuizView::QuizPacksView* list_ = nullptr;
    ReviewAndRatePopUp* review_ = nullptr;
    RateAppPopUp* rate_ = nullptr;
    int fadeOuts_ = 0;
};

// A prompt sets the count to 15 and does not subtract: 30 and 45 both end at 15, where a
// subtraction would leave 30 from 45. Offline the count stays at 30, so the prompt is still due on
// the next online visit.
TEST_F(RatePromptsTest, TheReviewPromptComesAtThirtyAnswersOnlineAndSetsTheCountToFifteen) {
    struct Case {
        const char* name;
        int count;
        bool offline;
        bool shown;
        int countAfter;
    };
    for (const Case& c :
         {Case{"29 online", 29, false, false, 29}, Case{"30 online", 30, false, true, 15},
          Case{"30 offline", 30, true, false, 30}, Case{"45 online", 45, false, true, 15}}) {
        SCOPED_TRACE(c.name);
        Prefs::SetInt(PrefKeys::ShowRateScore, c.count);
        // The cases share one scene, so the panel and the scale left by the row before are put
        // back first.
        review_->reviewPopUp->SetActive(false);
        review_->gameObject().localScale = {0, 0, 0};
        NetworkController::isDisconnect = c.offline;
        list_->ViewAppeared();
        Run(0.45);
        EXPECT_FALSE(review_->reviewPopUp->activeSelf()) << "not before 0.5 s";
        Run(0.05);
        EXPECT_EQ(review_->reviewPopUp->activeSelf(), c.shown);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::ShowRateScore), c.countAfter);
        // The overlay grows over 0.7 s.
        Run(0.35);
        if (c.shown) {
            // At 0.35 of 0.7 s the scale only has to be somewhere between, which leaves the shape
            // of the curve open while a jump to either end fails.
            EXPECT_GT(OverlayScale(), 0.1f);
            EXPECT_LT(OverlayScale(), 0.9f);
        }
        Run(0.35);
        // Compared exactly: the animation has to finish on its target and not just near it.
        EXPECT_EQ(OverlayScale(), c.shown ? 1.0f : 0.0f);
    }
}

TEST_F(RatePromptsTest, AcceptingOpensTheStoreAndPaysFiftyOnceWhenTheGameRegainsFocus) {
    Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    ListAppears();
    Run(0.7);
    // The click opens the page and leaves two marks: ReviewShow in Prefs, which stops later
    // prompts, and isRateClick, which the return of focus turns into the pay.
    review_->OnReviewClick();
    EXPECT_EQ(device_.OpenedUrls(), (std::vector<std::string>{StorePage}));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::ReviewShow), 1);
    EXPECT_TRUE(review_->isRateClick);
    Run(0.45);
    EXPECT_TRUE(review_->reviewPopUp->activeSelf());
    Run(0.05);
    EXPECT_FALSE(review_->reviewPopUp->activeSelf()) << "the review panel goes 0.5 s later";
    EXPECT_EQ(OverlayScale(), 1.0f) << "the overlay stays up while the player is away";

    // Away in the store and back.
    scene().SendApplicationFocus(false);
    Run(0.1);
    EXPECT_EQ(UserData::coins, 120);
    // Losing focus paid nothing; regaining it adds 50 within the call, 120 to 170, before another
    // frame runs.
    scene().SendApplicationFocus(true);
    EXPECT_EQ(UserData::coins, 170);
    // Gives the overlay time to close and the post time to go out. The body carries the new total
    // of 170 and not the 50 earned.
    Run(0.6);
    EXPECT_EQ(OverlayScale(), 0.0f);
    EXPECT_EQ(CoinPosts(),
              (std::vector<std::string>{R"({"user_id" : 57,"coins" : 170,"score" : 10})"}));
    scene().SendApplicationFocus(false);
    scene().SendApplicationFocus(true);
    Run(0.2);
    EXPECT_EQ(UserData::coins, 170) << "paid once";

    // Never asked again, however many answers follow.
    Prefs::SetInt(PrefKeys::ShowRateScore, 60);
    ListAppears();
    // 60 is twice the number needed, so it is the ReviewShow mark that holds the prompt back.
    EXPECT_FALSE(review_->reviewPopUp->activeSelf());
}

TEST_F(RatePromptsTest, AcceptingWithoutLeavingTheGameKeepsTheOverlayUntilFocusReturns) {
    Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    ListAppears();
    review_->OnReviewClick();
    // Time alone must not pay. No loss of focus is sent in this test either, and the one regained
    // focus below is enough for the reward.
    Run(5.0);
    EXPECT_EQ(OverlayScale(), 1.0f);
    EXPECT_FALSE(review_->reviewPopUp->activeSelf());
    EXPECT_EQ(UserData::coins, 120);
    EXPECT_TRUE(CoinPosts().empty());
    scene().SendApplicationFocus(true);
    EXPECT_EQ(UserData::coins, 170);
}

TEST_F(RatePromptsTest, CancellingClosesThePromptWhichReturnsFifteenAnswersLater) {
    Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    ListAppears();
    Run(0.7);
    const int fadesBefore = fadeOuts_;
    review_->CancenReview();
    EXPECT_EQ(fadeOuts_ - fadesBefore, 2) << "the overlay's fade and the cancel's own";
    EXPECT_FALSE(review_->isRateClick);
    Run(0.5);
    EXPECT_EQ(OverlayScale(), 0.0f);
    EXPECT_FALSE(review_->reviewPopUp->activeSelf());
    EXPECT_TRUE(device_.OpenedUrls().empty());
    // The same signal that pays after an accepted prompt; with isRateClick false it leaves the
    // coins at 120.
    scene().SendApplicationFocus(true);
    EXPECT_EQ(UserData::coins, 120) << "no reward for a cancel";

    // The prompt had set the count to 15, so fifteen more answers reach 30. The test writes 29 and
    // 30 directly to try both sides of that edge; a cancel sets no mark that would stop the second
    // prompt.
    Prefs::SetInt(PrefKeys::ShowRateScore, 29);
    ListAppears();
    EXPECT_FALSE(review_->reviewPopUp->activeSelf());
    Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    ListAppears();
    EXPECT_TRUE(review_->reviewPopUp->activeSelf());
}

TEST_F(RatePromptsTest, ThePanelsLeadToTheStoreOrToAnEscapedMail) {
    struct Case {
        const char* name;
        bool yes;
        std::string opened;
    };
    const std::vector<Case> cases = {
        {"yes: the store", true, StorePage},
        {"no: the mail", false, "mailto:help@marlowen.example?subject=Tessaly&body=Hi%20Support"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ShowPopup brings the first panel back for the second case. The scale is set by hand, as
        // without an open overlay the final check for 0 would hold from the start.
        review_->ShowPopup();
        review_->gameObject().localScale = {1, 1, 1};
        c.yes ? review_->RatePopUpYesClickEvent() : review_->RatePopUpNoClickEvent();
        EXPECT_FALSE(review_->ratePopup->activeSelf());
        EXPECT_EQ(review_->rateShowPopup->activeSelf(), c.yes);
        EXPECT_EQ(review_->emailPopUp->activeSelf(), !c.yes);
        c.yes ? review_->OnRateAppClickEvent() : review_->OnEmailClickEvent();
        EXPECT_EQ(device_.LastOpenedUrl(), c.opened);
        Run(0.5);
        EXPECT_EQ(OverlayScale(), 0.0f);
    }
}

TEST_F(RatePromptsTest, EscapingSpellsBlanksAsPercentTwentyAndEncodesLineBreaks) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // A plus in the text becomes %2B, so it can't be taken for a blank. Escaping goes byte by
    // byte: the accented letter is two bytes in UTF-8, C3 and A9, and gives %C3%A9.
    for (const Case& c :
         {Case{"Hi Support", "Hi%20Support"},
          Case{"My Body\r\nFull of non-escaped chars",
               "My%20Body%0D%0AFull%20of%20non-escaped%20chars"},
          Case{"1+1 & more?", "1%2B1%20%26%20more%3F"}, Case{"caf\xC3\xA9", "caf%C3%A9"}}) {
        EXPECT_EQ(ReviewAndRatePopUp::MyEscapeURL(c.text), c.escaped) << c.text;
    }
    rate_->OnEmailClickEvent();
    EXPECT_EQ(device_.LastOpenedUrl(),
              "mailto:help@marlowen.example?subject=Marlowen%20feedback&body=Hi%20Support%2C%0D%0A"
              "Here%20is%20what%20I%20would%20change%3A");
}

TEST_F(RatePromptsTest, WithoutAStorePageTheStoresOwnLinkIsOpened) {
    // With no page set, the link is put together from storePackageId. SetUp writes the page again
    // before the next test, so clearing the shared settings here stays within this one.
    QuizCore::GameSettings::Current().storePageUrl.clear();
    rate_->OnRateAppClickEvent();
    EXPECT_EQ(device_.LastOpenedUrl(), "market://details?id=com.marlowen.picturequiz");
}

TEST_F(RatePromptsTest, AStorePageNoHandlerTakesIsLoggedAndThePromptStillCloses) {
    Platform::LogCapture log;
    QuizCore::GameSettings::Current().storePageUrl = "store page";
    review_->gameObject().localScale = {1, 1, 1};
    review_->OnRateAppClickEvent();
    EXPECT_TRUE(device_.OpenedUrls().empty());
    EXPECT_TRUE(log.Contains("no handler opened store page"));
    Run(0.5);
    EXPECT_EQ(OverlayScale(), 0.0f);
}

TEST_F(RatePromptsTest, TheScoreOffersTheRateScreenAtTheLowestUnusedThresholdOnePerCall) {
    struct Case {
        int score;
        std::vector<const char*> preset;
        const char* offered;  // null: none
    };
    // One offer per call and the lowest free key first: 120 has passed both 50 and 100, yet with
    // no key set it gets RatePopUp50, and RatePopUp100 only in the row where the first is taken.
    // At 900 with all four keys set nothing is left to offer.
    const std::vector<Case> cases = {
        {49, {}, nullptr},
        {50, {}, PrefKeys::RatePopUp50},
        {120, {}, PrefKeys::RatePopUp50},
        {120, {PrefKeys::RatePopUp50}, PrefKeys::RatePopUp100},
        {120, {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100}, nullptr},
        {150, {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100}, PrefKeys::RatePopUp149},
        {199, {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100, PrefKeys::RatePopUp149}, nullptr},
        {200,
         {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100, PrefKeys::RatePopUp149},
         PrefKeys::RatePopUp200},
        {900,
         {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100, PrefKeys::RatePopUp149,
          PrefKeys::RatePopUp200},
         nullptr},
    };
    const char* keys[] = {PrefKeys::RatePopUp50, PrefKeys::RatePopUp100, PrefKeys::RatePopUp149,
                          PrefKeys::RatePopUp200};
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + " with " +
                     std::to_string(c.preset.size()) + " keys set");
        // All four keys are cleared before the row's own are set, so no key carries over from the
        // row before.
        for (const char* key : keys) Prefs::SetInt(key, 0);
        for (const char* key : c.preset) Prefs::SetInt(key, 1);
        rate_->SetVisible(false);
        UserData::score = c.score;
        rate_->CheckScoreForPopUp();
        Run(0.6);
        EXPECT_EQ(rate_->IsVisible(), c.offered != nullptr);
        for (const char* key : keys) {
            bool set = false;
            // Compared as strings, because == on two const char pointers would compare addresses.
            // The expected set is the row's keys plus the one just offered; the others must still
            // be 0.
            for (const char* preset : c.preset) set = set || std::string(preset) == key;
            if (c.offered && std::string(c.offered) == key) set = true;
            EXPECT_EQ(Prefs::GetInt(key), set ? 1 : 0) << key;
        }
    }
}

TEST_F(RatePromptsTest, ThePackListOffersTheRateScreenOnlyWhenNoReviewPromptCame) {
    // 60 is past the first threshold and 30 answers make the review due, so both prompts could
    // come. The review wins, and RatePopUp50 stays 0, which keeps the rate offer for a later
    // visit.
    UserData::score = 60;
    Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    ListAppears();
    Run(0.5);
    EXPECT_TRUE(review_->reviewPopUp->activeSelf());
    EXPECT_FALSE(rate_->IsVisible()) << "one prompt at a time";
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RatePopUp50), 0);

    // Another screen over the list (here the rate screen itself, opened by its button): no offer.
    rate_->SetVisible(true);
    ListAppears();
    Run(0.5);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RatePopUp50), 0);
    rate_->SetVisible(false);

    // The first visit set the answer count to 15, so no review prompt is due now and the offer
    // held back until here comes at last.
    ListAppears();
    Run(0.5);
    EXPECT_TRUE(rate_->IsVisible());
    EXPECT_EQ(Prefs::GetInt(PrefKeys::RatePopUp50), 1);
}

TEST_F(RatePromptsTest, ThePackListAsksNoPlayerWhoRatedAlreadyAndNobodyOffline) {
    struct Case {
        const char* name;
        bool offline;
        int reviewShown;
        int rated;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"online, never rated", false, 0, 0, true},
        {"offline: the store page would not open", true, 0, 0, false},
        {"accepted the review prompt", false, 1, 0, false},
        {"rated from the rate screen or the settings", false, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves RatePopUp50 at 1 while the others expect 0, so each row needs a
        // fresh start. Its values have to be written after SetUp, which resets the score to 10 and
        // isDisconnect to false. The TearDown that gtest runs at the end then matches the last
        // SetUp made here.
        TearDown();
        SetUp();
        UserData::score = 60;
        Prefs::SetInt(PrefKeys::ReviewShow, c.reviewShown);
        Prefs::SetInt(PrefKeys::AppRated, c.rated);
        NetworkController::isDisconnect = c.offline;
        ListAppears();
        Run(0.6);
        EXPECT_EQ(rate_->IsVisible(), c.offered);
        // A threshold not offered stays for a later, online visit.
        EXPECT_EQ(Prefs::GetInt(PrefKeys::RatePopUp50), c.offered ? 1 : 0);
    }
}

TEST_F(RatePromptsTest, TheRateScreensStoreButtonCountsAsRated) {
    rate_->segueRateShow->Perform();
    Run(0.6);
    rate_->RatePopUpYesClickEvent();
    rate_->OnRateAppClickEvent();
    EXPECT_EQ(device_.LastOpenedUrl(), StorePage);
    // The pack list goes by this key when it leaves a player who has rated alone, so the store
    // button has to write it.
    EXPECT_EQ(Prefs::GetInt(PrefKeys::AppRated), 1);
}

TEST_F(RatePromptsTest, TheRateScreenOpensOnItsFirstPanelAndLeavesThroughItsDismiss) {
    rate_->segueRateShow->Perform();
    Run(0.6);
    ASSERT_TRUE(rate_->IsVisible());
    EXPECT_TRUE(rate_->InputActive());
    // The whole file is compared, so the screen's opening must be the only event in it. A missing
    // file becomes an empty text, which fails the comparison below instead of the read.
    const std::string events = Platform::Files::ReadAll(AnalyticsSink::FilePath()).value_or("");
    EXPECT_EQ(events, "{\"event\":\"Screen_Name\",\"parameters\":{\"RateApp_View\":1.0}}\n");
    EXPECT_TRUE(rate_->ratePopup->activeSelf());
    EXPECT_FALSE(rate_->rateShowPopup->activeSelf());
    EXPECT_FALSE(rate_->emailPopUp->activeSelf());
    rate_->RatePopUpYesClickEvent();
    EXPECT_TRUE(rate_->rateShowPopup->activeSelf());
    rate_->OnRateAppClickEvent();
    EXPECT_EQ(device_.LastOpenedUrl(), StorePage);
    Run(0.6);
    EXPECT_FALSE(rate_->IsVisible());

    // Again: the first panel, whatever was shown last time.
    rate_->segueRateShow->Perform();
    Run(0.6);
    EXPECT_TRUE(rate_->ratePopup->activeSelf());
    EXPECT_FALSE(rate_->rateShowPopup->activeSelf());
}

}  // namespace
