// The two rate prompts in the whole game, headless against the real marlowen-server: the review
// prompt over the pack list after thirty answers, accepted, the store page opened and the 50
// coins paid once the window has its focus back (and on the server); the rate screen from the
// pack list's button with its three panels.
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
#include "engage/RateAppPopUp.h"
#include "engage/ReviewAndRatePopUp.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/DeviceRecorder.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/HttpClient.h"
#include "platform/InputDispatcher.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"

namespace {

using Platform::Files;
using QuizCore::PrefKeys;
using QuizCore::UserData;

class RatePromptsJourneyTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        savedSettings_ = QuizCore::GameSettings::Current();
        server_ = std::make_unique<Testing::ServerProcess>(scratch_.path() / "marlowen.db",
                                                           SourceDir() / "content" / "build");
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = server_->Origin() + "/brennick_admin/api_v1_0/";
        settings.probeUrl = server_->Origin() + "/probe.html";
        settings.addressEchoUrl = server_->Origin() + "/ip";
        settings.storePageUrl = server_->Origin() + "/store.html";
        Files::WriteAtomic(dataDir() / "machine-id", "0123456789abcdef0123456789abcdef\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        Platform::HttpClient::SetTransport(nullptr);
        Platform::Prefs::SetInt(PrefKeys::AppOpen, 1);
        // Today's daily reward already collected, so that its pop-up stays shut.
        const long long now = static_cast<long long>(std::time(nullptr));
        const long long zone = 5 * 3600 + 30 * 60;
        Platform::Prefs::SetString(PrefKeys::PlayDate,
                                   std::to_string((now + zone) / 86400 * 86400 - zone));
    }
    void TearDown() override {
        app_.reset();
        server_.reset();
        Platform::Device::SetMachineIdPath({});
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    App::GameApp& Start() {
        App::GameApp::Options options;
        options.headless = true;
        app_ = std::make_unique<App::GameApp>(options);
        return *app_;
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double end = app_->loop().Time() + seconds;
        while (!done() && app_->loop().Time() < end) app_->RunFor(1.0 / 60);
        return done();
    }
    bool PackListUp() const {
        return app_->packList().IsVisible() && app_->packList().InputActive() &&
               !app_->storyboard().loadingView->IsVisible() &&
               !app_->loading().loadingOject->activeSelf();
    }
    // Taps the button named `name` inside `panel`.
    bool TapIn(Platform::GameObject& panel, const std::string& name) {
        Platform::GameObject* button = panel.FindInDescendants(name);
        return button && app_->scene().Input().TapObject(*button) == button;
    }
    // One number from the server's database, read beside the running server.
    long long ServerScalar(const std::string& sql) const {
        sqlite3* db = nullptr;
        long long value = -1;
        const std::string path = (scratch_.path() / "marlowen.db").string();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                value = sqlite3_column_int64(statement, 0);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }
    void Shot(const std::string& name) {
        ASSERT_TRUE(app_->host().SaveScreenshot(shots_.Path(name)));
        shots_.Publish(name);
    }

    Testing::TempDir scratch_;
    Testing::ScreenShots shots_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<Testing::ServerProcess> server_;
    std::unique_ptr<App::GameApp> app_;
    Platform::DeviceRecorder device_;
};

TEST_F(RatePromptsJourneyTest, TheReviewPromptPaysFiftyWhenThePlayerComesBackFromTheStore) {
    Platform::Prefs::SetInt(PrefKeys::ShowRateScore, 30);
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ReviewAndRatePopUp& review = *ReviewAndRatePopUp::instance;
    ASSERT_TRUE(RunUntil([&] { return review.reviewPopUp->activeSelf(); }, 10))
        << "the review prompt never came";
    EXPECT_EQ(Platform::Prefs::GetInt(PrefKeys::ShowRateScore), 15);
    app.RunFor(1.0);
    EXPECT_EQ(review.gameObject().localScale.x, 1.0f);
    Shot("review-prompt.png");

    const int coins = UserData::coins;
    ASSERT_TRUE(TapIn(*review.reviewPopUp, "Review"));
    EXPECT_EQ(device_.OpenedUrls(), (std::vector<std::string>{server_->Origin() + "/store.html"}));
    app.RunFor(1.0);
    EXPECT_EQ(UserData::coins, coins) << "nothing paid before the player comes back";
    app.scene().SendApplicationFocus(false);
    app.RunFor(0.5);
    app.scene().SendApplicationFocus(true);
    EXPECT_EQ(UserData::coins, coins + ReviewAndRatePopUp::ReviewReward);
    const long long paid = coins + ReviewAndRatePopUp::ReviewReward;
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
    ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
    app.RunFor(0.5);
    EXPECT_TRUE(rate.ratePopup->activeSelf());
    Shot("rate-screen-question.png");

    ASSERT_TRUE(TapIn(*rate.ratePopup, "Yes"));
    app.RunFor(0.3);
    EXPECT_TRUE(rate.rateShowPopup->activeSelf());
    Shot("rate-screen-store.png");
    ASSERT_TRUE(TapIn(*rate.rateShowPopup, "RateNow"));
    EXPECT_EQ(device_.LastOpenedUrl(), QuizCore::GameSettings::Current().storePageUrl);
    ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && PackListUp(); }, 2));

    ASSERT_NE(app.scene().Input().TapObject(*app.packList().rateButton), nullptr);
    ASSERT_TRUE(RunUntil([&] { return rate.IsVisible() && rate.InputActive(); }, 2));
    EXPECT_TRUE(rate.ratePopup->activeSelf()) << "the first panel again";
    ASSERT_TRUE(TapIn(*rate.ratePopup, "No"));
    app.RunFor(0.3);
    EXPECT_TRUE(rate.emailPopUp->activeSelf());
    Shot("rate-screen-email.png");
    ASSERT_TRUE(TapIn(*rate.emailPopUp, "Email"));
    EXPECT_EQ(device_.LastOpenedUrl(),
              "mailto:" + QuizCore::GameSettings::Current().supportEmail +
                  "?subject=My%20Subject&body=My%20Body%0D%0AFull%20of%20non-escaped%20chars");
    ASSERT_TRUE(RunUntil([&] { return !rate.IsVisible() && PackListUp(); }, 2));
}

}  // namespace
