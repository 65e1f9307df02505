#pragma once
// The whole game, headless, against a real marlowen-server on the test's own database: the
// fixture every journey test stands on, with the waits and taps they share.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "catalogue/QuizPacksView.h"
#include "core/BoardText.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/UIStoryboard.h"

namespace Testing {

class ServerGameTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        savedSettings_ = QuizCore::GameSettings::Current();
        StartServer({});
        Platform::Files::WriteAtomic(dataDir() / "machine-id",
                                     "0123456789abcdef0123456789abcdef\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        Platform::HttpClient::SetTransport(nullptr);  // libcurl, to the real server
        sink_ = Platform::Log::AddSink(
            [this](Platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override {
        app_.reset();
        Platform::Log::RemoveSink(sink_);
        server_.reset();
        Platform::Device::SetMachineIdPath({});
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    // The server on the test's database; started again on the same port when it was running.
    void StartServer(const std::vector<std::string>& extraArgs) {
        const int port = server_ ? server_->Port() : 0;
        server_.reset();
        server_ = std::make_unique<ServerProcess>(
            scratch_.path() / "marlowen.db", SourceDir() / "content" / "build", port, extraArgs);
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = server_->Origin() + "/brennick_admin/api_v1_0/";
        settings.probeUrl = server_->Origin() + "/probe.html";
        settings.addressEchoUrl = server_->Origin() + "/ip";
        settings.identityUrl = server_->Origin() + "/identity/";
        settings.storePageUrl = server_->Origin() + "/store.html";
    }

    // The game, headless; with `screenshots` it also saves its own pictures into shots_.
    App::GameApp& Start(bool screenshots = false) {
        App::GameApp::Options options;
        options.headless = true;
        if (screenshots) options.screenshotDir = shots_.dir();
        app_ = std::make_unique<App::GameApp>(options);
        return *app_;
    }
    // The tutorial done on an earlier run: the pack list is where the game starts.
    static void TutorialDone() { Platform::Prefs::SetInt(QuizCore::PrefKeys::AppOpen, 1); }
    // Today's daily reward already collected, so that its pop-up stays shut: collected this
    // very moment by the server's clock, which is this machine's.
    static void TodaysRewardTaken() {
        const long long now = static_cast<long long>(std::time(nullptr));
        Platform::Prefs::SetString(QuizCore::PrefKeys::PlayDate, std::to_string(now));
    }

    // Steps the game until `done` holds, `seconds` at most; false when it never did.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double end = app_->loop().Time() + seconds;
        while (!done() && app_->loop().Time() < end) app_->RunFor(1.0 / 60);
        return done();
    }
    // The pack list in front, taking taps, with the catalogue applied.
    bool PackListUp() const {
        return app_->packList().IsVisible() && app_->packList().InputActive() &&
               !app_->storyboard().loadingView->IsVisible() &&
               !app_->loading().loadingOject->activeSelf() && Logged("ResponseTotalPacks");
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : log_) {
            if (l == line) return true;
        }
        return false;
    }
    bool Tap(const Platform::GameObject& object) {
        return app_->scene().Input().TapObject(object) != nullptr;
    }
    // Taps the answer's letters, one tile each, 0.3 s apart.
    void TapAnswer() {
        const std::string answer = app_->gameScreen().currentQuestionData->answer;
        for (const std::string& letter : QuizView::BoardText::Characters(answer)) {
            if (QuizView::BoardText::IsWhiteSpace(letter)) continue;
            QuizView::QuestionCharacter* pick = nullptr;
            for (QuizView::QuestionCharacter* tile : app_->gameScreen().questionCharacters) {
                if (tile->shown() && !tile->isClick && !tile->isHintUse &&
                    tile->currentChar == letter) {
                    pick = tile;
                    break;
                }
            }
            ASSERT_NE(pick, nullptr) << "no tile for " << letter << " of " << answer;
            app_->scene().Input().TapObject(pick->gameObject());
            app_->RunFor(0.3);
        }
    }
    void Shot(const std::string& name) {
        ASSERT_TRUE(app_->host().SaveScreenshot(shots_.Path(name)));
        shots_.Publish(name);
    }
    // One number from the server's database, read beside the running server; -1 if none.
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

    TempDir scratch_;
    ScreenShots shots_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<App::GameApp> app_;
    int sink_ = 0;
    std::vector<std::string> log_;
};

}  // namespace Testing
