// The two rate prompts in the whole game, headless against the real marlowen-server: the review
// prompt over the pack list after thirty answers, accepted, the store page opened and the 50
// coins paid once the window has its focus back (and on the server); the rate screen from the
// pack list's button with its three panels.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "e2e/ServerGameTest.h"
#include "engage/LinkOpener.h"
#include "engage/RateAppPopUp.h"
#include "engage/ReviewAndRatePopUp.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "platform/testing/DeviceRecorder.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;
using QuizCore::PrefKeys;
using QuizCore::UserData;

// gtest builds a new fixture object for each test, so the recorded links and copied text start
// empty every time. SetUp settles the tutorial and the day's reward before the game starts,
// because the tests wait for the pack list or the review prompt without dealing with either.
class RatePromptsJourneyTest : public Testing::ServerGameTest {
  protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        TutorialDone();
        TodaysRewardTaken();
    }

    // Taps the button named `name` inside `panel`.
    bool TapIn(Platform::GameObject& panel, const std::string& name) {
        // An unknown name gives null here, and the check in the return turns that into a plain
        // false instead of a crash.
        Platform::GameObject* button = panel.FindInDescendants(name);
        // TapObject returns the object that took the tap, or null when something shields it.
        // Comparing with the button therefore proves that the button itself was reachable, not
        // just that it exists.
        return button && app_->scene().Input().TapObject(*button) == button;
    }
    void Shot(const std::string& name) {
        // ASSERT in a void helper ends only the helper: the failure is recorded, nothing is
        // published, and the calling test goes on.
        ASSERT_TRUE(app_->host().SaveScreenshot(shots_.Path(name)));
        shots_.Publish(name);
    }

    void Escape() {
        // The braces zero the whole event, so the key carries no modifiers and no repeat flag. It
        // goes straight to the host and does not pass through SDL's queue.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        app_->host().HandleEvent(e);
        // One frame at 60 a second, so that the loop has moved on once before the caller looks.
        app_->RunFor(1.0 / 60);
    }

    // Stands in for the desktop: the tests read the links and the copied text from it, and
    // noHandler makes opening a link fail.
    Platform::DeviceRecorder device_;
};

TEST_F(RatePromptsJourneyTest, TheReviewPromptPaysFiftyWhenThePlayerComesBackFromTheStore) {
    // Written before Start(), because no question is answered in this test: the stored 30 alone
    // has to bring the prompt up.
    Platform::Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ReviewAndRatePopUp& review = *ReviewAndRatePopUp::instance;
    ASSERT_TRUE(RunUntil([&] { return review.reviewPopUp->activeSelf(); }, 10))
        << "the review prompt never came";
    // Showing the prompt puts the counter back to 15, not to 0, before any button is tapped.
    EXPECT_EQ(Platform::Prefs::GetInt(PrefKeys::ShowRateScore), 15);
    app.RunFor(1.0);
    // The pop-up shows and hides by its scale: exactly 1 once it has opened, and exactly 0 at the
    // end of the test when it has closed.
    EXPECT_EQ(review.gameObject().localScale.x, 1.0f);
    Shot("review-prompt.png");

    // A copy, since UserData::coins is the live balance that the reward changes.
    const int coins = UserData::coins;
    ASSERT_TRUE(TapIn(*review.reviewPopUp, "Review"));
    // The whole list is compared, so a page opened twice would fail as well as a wrong address.
    EXPECT_EQ(device_.OpenedUrls(), (std::vector<std::string>{server_->Origin() + "/store.html"}));
    app.RunFor(1.0);
    EXPECT_EQ(UserData::coins, coins) << "nothing paid before the player comes back";
    // Payment hangs on the focus coming back, so the window has to lose it first, as it does when
    // a browser comes to the front.
    app.scene().SendApplicationFocus(false);
    app.RunFor(0.5);
    app.scene().SendApplicationFocus(true);
    // No frame runs between the focus call and this check, so the reward has to be paid within the
    // call itself.
    EXPECT_EQ(UserData::coins, coins + ReviewAndRatePopUp::ReviewReward);
    const long long paid = coins + ReviewAndRatePopUp::ReviewReward;
    // The local balance changes at once but the server learns of it by a request, so its row is
    // polled for up to 3 seconds.
    ASSERT_TRUE(RunUntil(
        [&] { return ServerScalar("SELECT coins FROM users WHERE id = " + UserData::id) == paid; },
        3))
        << "the server's balance does not show the reward";
    app.RunFor(1.0);
    EXPECT_EQ(review.gameObject().localScale.x, 0.0f);
    EXPECT_EQ(app.packList().coinsTxt->text, std::to_string(UserData::coins));
}

TEST_F(RatePromptsJourneyTest, TheRateButtonOpensTheRateScreenWithItsThreePanels) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    RateAppPopUp& rate = *RateAppPopUp::instance;
    ASSERT_TRUE(app.packList().rateButton->activeSelf());
    ASSERT_NE(app.scene().Input().TapObject(*app.packList().rateButton), nullptr);
    // Being visible is not enough: the screen can show before it takes input, so both are awaited
    // before the next tap.
    ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
    app.RunFor(0.5);
    EXPECT_TRUE(rate.ratePopup->activeSelf());
    Shot("rate-screen-question.png");

    // Yes leads to the store panel and No, further down, to the e-mail panel; each of these closes
    // the screen once its button has opened a link.
    ASSERT_TRUE(TapIn(*rate.ratePopup, "Yes"));
    app.RunFor(0.3);
    EXPECT_TRUE(rate.rateShowPopup->activeSelf());
    Shot("rate-screen-store.png");
    ASSERT_TRUE(TapIn(*rate.rateShowPopup, "RateNow"));
    EXPECT_EQ(device_.LastOpenedUrl(), QuizCore::GameSettings::Current().storePageUrl);
    ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && PackListUp(); }, 2));

    // Opened a second time to show that the screen starts from the question again and not from the
    // store panel it was left on.
    ASSERT_NE(app.scene().Input().TapObject(*app.packList().rateButton), nullptr);
    ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
    EXPECT_TRUE(rate.ratePopup->activeSelf()) << "the first panel again";
    ASSERT_TRUE(TapIn(*rate.ratePopup, "No"));
    app.RunFor(0.3);
    EXPECT_TRUE(rate.emailPopUp->activeSelf());
    Shot("rate-screen-email.png");
    ASSERT_TRUE(TapIn(*rate.emailPopUp, "Email"));
    EXPECT_EQ(
        device_.LastOpenedUrl(),
        "mailto:" + QuizCore::GameSettings::Current().supportEmail +
            "?subject=Marlowen%20feedback&body=Hi%20Support%2C%0D%0AHere%20is%20what%20I%20would"
            "%20change%3A");
    ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && PackListUp(); }, 2));
}

// Every panel of the rate screen has a way back by Escape, the first one too, whose two buttons
// are both answers.
TEST_F(RatePromptsJourneyTest, EscapeClosesTheRateScreenFromEveryPanel) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    RateAppPopUp& rate = *RateAppPopUp::instance;
    struct Case {
        const char* panel;
        const char* answer;  // the first panel's button tapped before Escape, or none
    };
    // The question panel comes up by itself, so its case has no answer; the other two panels are
    // reached through Yes and No.
    const std::vector<Case> cases = {{"question", nullptr}, {"store", "Yes"}, {"email", "No"}};
    for (const Case& c : cases) {
        // Names the panel in any failure inside the loop, as all three cases run the same lines.
        SCOPED_TRACE(c.panel);
        ASSERT_NE(app.scene().Input().TapObject(*app.packList().rateButton), nullptr);
        ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
        if (c.answer) {
            ASSERT_TRUE(TapIn(*rate.ratePopup, c.answer));
            app.RunFor(0.3);
        }
        Escape();
        ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && PackListUp(); }, 2))
            << "Escape left the rate screen up";
        // The recorder is shared by the three passes, so an empty string here means that no pass
        // so far has opened a link.
        EXPECT_EQ(device_.LastOpenedUrl(), "") << "Escape opened a page";
    }

    // Rate now on a desktop with no handler for links: said over the list, the address copied.
    device_.noHandler = true;
    ASSERT_NE(app.scene().Input().TapObject(*app.packList().rateButton), nullptr);
    ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
    ASSERT_TRUE(TapIn(*rate.ratePopup, "Yes"));
    app.RunFor(0.3);
    ASSERT_TRUE(TapIn(*rate.rateShowPopup, "RateNow"));
    const std::string store = QuizCore::GameSettings::Current().storePageUrl;
    // The rate screen has to be gone and the dialog taking input before its text is checked.
    ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && app.modal().InputActive(); }, 2));
    EXPECT_EQ(app.modal().txtDescription->text,
              std::string(QuizView::LinkOpener::NoHandlerMessage) + store);
    EXPECT_EQ(device_.LastCopiedText(), store);
    // The same key closes the dialog too, and the pack list takes input again.
    Escape();
    ASSERT_TRUE(RunUntil([&] { return !app.modal().IsVisible() && PackListUp(); }, 2));
}

}  // namespace
