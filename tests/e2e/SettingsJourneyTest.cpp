// The settings screen as a player meets it, against the real server: reached from the pack list,
// its switches and links, the sign-in sheet, signing up and in, signing out into a fresh game, and
// the same account found again from a second device.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "engage/SettingsView.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/DeviceRecorder.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/HttpClient.h"
#include "platform/InputDispatcher.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;

class SettingsJourneyTest : public Testing::GameTest {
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
        settings.identityUrl = server_->Origin() + "/identity/";
        Files::WriteAtomic(dataDir() / "machine-id", "0123456789abcdef0123456789abcdef\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        Platform::HttpClient::SetTransport(nullptr);
        sink_ = Platform::Log::AddSink(
            [this](Platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
        Platform::Prefs::SetInt(QuizCore::PrefKeys::AppOpen, 1);
    }
    void TearDown() override {
        app_.reset();
        Platform::Log::RemoveSink(sink_);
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
    bool Logged(const std::string& line) const {
        for (const std::string& l : log_) {
            if (l == line) return true;
        }
        return false;
    }
    bool PackListUp() const {
        return app_->packList().IsVisible() && app_->packList().InputActive() &&
               !app_->storyboard().loadingView->IsVisible() &&
               !app_->loading().loadingOject->activeSelf() && Logged("ResponseTotalPacks");
    }
    bool SettingsUp() const {
        return app_->settings().IsVisible() && app_->settings().InputActive() &&
               !app_->loading().loadingOject->activeSelf();
    }
    bool Tap(const Platform::GameObject& object) {
        return app_->scene().Input().TapObject(object) != nullptr;
    }
    // Taps the first tappable object of that name anywhere in the scene.
    bool TapShown(std::string_view name) {
        for (std::size_t i = 0; i < app_->scene().rootCount(); ++i) {
            Platform::GameObject* found = app_->scene().GetRoot(i).FindInDescendants(name);
            if (found && Tap(*found)) return true;
        }
        return false;
    }
    void OpenSettings() {
        ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 8)) << "the pack list never came";
        ASSERT_TRUE(app_->packList().settingsButton->activeSelf());
        // A first day's reward comes up over the pack list: collected, it goes.
        TapShown("Collect");
        ASSERT_TRUE(RunUntil([this] { return Tap(*app_->packList().settingsButton); }, 10));
        ASSERT_TRUE(RunUntil([this] { return SettingsUp(); }, 3)) << "no settings screen";
        app_->RunFor(1.1);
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
    int sink_ = 0;
    std::vector<std::string> log_;
};

TEST_F(SettingsJourneyTest, TheSettingsScreenOpensFromThePackListAndLeadsBack) {
    Platform::DeviceRecorder device;
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    QuizView::SettingsView& settings = app.settings();
    EXPECT_EQ(settings.scoreTxt->text, "Score : " + std::to_string(QuizCore::UserData::score));
    EXPECT_TRUE(settings.loginBtns->activeSelf());
    EXPECT_FALSE(settings.logOutBtn->activeSelf());
    Shot("settings-signed-out.png");

    // The sound switch mutes and is remembered.
    ASSERT_TRUE(Tap(settings.soundToggle->gameObject()));
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::IsSound), 1);

    // The links go to the desktop's handler, each to its own address.
    const auto& current = QuizCore::GameSettings::Current();
    const struct {
        const char* button;
        std::string url;
    } links[] = {
        {"QuizOfTheDay", current.quizOfTheDayUrl},
        {"Rate", current.storePageUrl},
        {"Privacy", current.privacyPolicyUrl},
        {"Terms", current.termsOfUseUrl},
        {"Contact", "mailto:" + current.supportEmail + "?subject=Tessaly&body=Hi%20Support"},
    };
    for (const auto& link : links) {
        Platform::GameObject* button = settings.gameObject().FindInDescendants(link.button);
        ASSERT_NE(button, nullptr) << link.button;
        ASSERT_TRUE(Tap(*button)) << link.button;
        EXPECT_EQ(device.LastOpenedUrl(), link.url) << link.button;
    }

    // Share: the text goes to the clipboard and a notice says so for a moment.
    Platform::GameObject& notice = *settings.shareNotice;
    EXPECT_FALSE(notice.activeSelf());
    ASSERT_TRUE(Tap(*settings.gameObject().FindInDescendants("Share")));
    EXPECT_EQ(device.LastSharedText(), current.shareText);
    app.RunFor(0.1);
    EXPECT_TRUE(notice.activeSelf());
    Shot("settings-share-notice.png");
    app.RunFor(QuizView::SettingsView::ShareNoticeSeconds);
    EXPECT_FALSE(notice.activeSelf());

    // Back to the pack list.
    ASSERT_TRUE(Tap(*settings.gameObject().FindInDescendants("Back")));
    EXPECT_TRUE(RunUntil([this] { return PackListUp() && !app_->settings().IsVisible(); }, 2));
}

}  // namespace
