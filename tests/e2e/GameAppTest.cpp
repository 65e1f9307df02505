// The whole game headless against the real marlowen-server on loopback: the splash first, the
// device registered (user.json from the server's reply), then the game screen playing.
//
// The game runs on the virtual clock, so every delay of the start-up is exact to the frame, while
// each frame also gives the real world a few milliseconds (GameApp::Options::realSecondsPerFrame)
// in which the server's replies, which arrive in real time, come back. A reply thus lands within a
// few frames of game time, well inside the splash's two seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/BoardDemo.h"
#include "app/GameApp.h"
#include "board/GameSceneView.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/HttpClient.h"
#include "platform/InputDispatcher.h"
#include "platform/Letterbox.h"
#include "platform/Loop.h"
#include "platform/Picture.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/StaticState.h"
#include "support/GameTest.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/UISegue.h"

namespace {

using Platform::Files;

std::filesystem::path ScreensDir() {
    const char* binary = std::getenv("MARLOWEN_BINARY_DIR");
    return std::filesystem::path(binary ? binary : ".") / "screens";
}

class GameAppTest : public Testing::GameTest {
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
        Files::WriteAtomic(dataDir() / "machine-id", "0123456789abcdef0123456789abcdef\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        Platform::HttpClient::SetTransport(nullptr);  // libcurl, to the real server
        std::filesystem::remove_all(ScreensDir() / "game");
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
        options.screenshotDir = ScreensDir() / "game";
        options.imagesDir = SourceDir() / "content" / "build" / "images";
        app_ = std::make_unique<App::GameApp>(options);
        return *app_;
    }

    static Platform::Picture Load(const std::filesystem::path& path) {
        auto picture = Platform::Picture::Load(path);
        EXPECT_TRUE(picture) << path;
        return picture ? *picture : Platform::Picture();
    }

    // The pixel of a PNG at a point of the reference screen (layout units from its centre).
    static std::array<std::uint8_t, 4> At(const Platform::Picture& frame, Platform::Vec2 screen) {
        const Platform::Letterbox box(frame.width(), frame.height());
        const Platform::Vec2 px = box.ToPixels(screen);
        return frame.PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
    }

    // Keeps the PNG in docs/screens for the readme and the reviews.
    void Publish(const std::string& name) {
        const auto target = SourceDir() / "docs" / "screens" / name;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::filesystem::copy_file(ScreensDir() / "game" / name, target,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << name << ": " << ec.message();
    }

    Testing::TempDir scratch_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<Testing::ServerProcess> server_;
    std::unique_ptr<App::GameApp> app_;
};

TEST_F(GameAppTest, TheSplashShowsWhileTheDeviceRegistersThenTheGameScreenPlays) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    auto& splash = *app.storyboard().loadingView;
    auto& board = app.demo().view();
    ASSERT_EQ(app.storyboard().segueQuizPacks->targetView, &board);

    app.RunFor(0.5);
    EXPECT_TRUE(splash.IsVisible());
    EXPECT_FALSE(board.IsVisible());
    EXPECT_FALSE(Files::Exists(dataDir() / "user.json")) << "registration is due at 1 s";

    app.RunFor(1.0);  // 1.5 s: registered, the splash still up
    EXPECT_TRUE(splash.IsVisible());
    EXPECT_FALSE(board.IsVisible());
    EXPECT_FALSE(app.BoardEntered());
    ASSERT_TRUE(Files::Exists(dataDir() / "user.json"));

    app.RunFor(7.5);  // 9 s of game time: the first right answer is counted after its coins fly
    // The busy indicator of the registration is gone, so the board takes taps.
    EXPECT_FALSE(app.loading().loadingOject->activeSelf());
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_TRUE(board.IsVisible());
    EXPECT_TRUE(app.BoardEntered());
    ASSERT_NE(board.currentQuestionData, nullptr);
    // The self-play has solved the first sample (CAT) and the second is on: the score rose and
    // the server took the new balance of the right answer (100 + 5 for five untouched tiles).
    EXPECT_EQ(board.currentQuestionData->answer, "POLAR BEAR");
    EXPECT_EQ(QuizCore::UserData::score, 1);
    EXPECT_EQ(QuizCore::UserData::coins, 105);

    const auto text = Files::ReadAll(dataDir() / "user.json");
    ASSERT_TRUE(text);
    const auto user = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(user.is_object()) << *text;
    const auto& data = user["data"];
    ASSERT_TRUE(data.is_object()) << *text;
    const std::string id =
        data["id"].is_string() ? data["id"].get<std::string>() : data["id"].dump();
    EXPECT_FALSE(id.empty());
    EXPECT_NE(id, "0");
    EXPECT_EQ(id, QuizCore::UserData::id);
    EXPECT_EQ(Platform::Prefs::GetString(QuizCore::PrefKeys::UserID), id);
    // The starter packs' question lists came from the server after the registration.
    EXPECT_TRUE(Files::Exists(dataDir() / "animals.json"));
    EXPECT_TRUE(Files::Exists(dataDir() / "food.json"));

    const Platform::Picture splashShot = Load(ScreensDir() / "game" / "game-splash.png");
    const Platform::Picture boardShot = Load(ScreensDir() / "game" / "game-board.png");
    ASSERT_GT(splashShot.width(), 0);
    ASSERT_GT(boardShot.width(), 0);
    Publish("game-splash.png");
    Publish("game-board.png");
}

TEST_F(GameAppTest, AnOfflineFirstRunShowsTheConnectionNoticeUntilTheConnectionIsBack) {
    auto& settings = QuizCore::GameSettings::Current();
    const std::string probe = settings.probeUrl;
    settings.probeUrl = server_->Origin() + "/no-such-page";  // every probe fails: offline
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    app.RunFor(0.9);
    NetworkController::isDisconnect = true;  // as the failed probes will leave it
    app.RunFor(0.6);                         // 1.5 s: the user check found no connection
    ASSERT_NE(InternetPopUp::instance, nullptr);
    InternetPopUp& notice = *InternetPopUp::instance;
    EXPECT_TRUE(notice.IsShown());
    EXPECT_FALSE(Files::Exists(dataDir() / "user.json")) << "nothing is sent while offline";

    app.RunFor(1.0);  // the game screen comes up behind the notice
    app.host().RenderFrame();
    ASSERT_TRUE(app.host().SaveScreenshot(ScreensDir() / "game" / "game-offline.png"));
    Publish("game-offline.png");

    ASSERT_NE(notice.closeButton, nullptr);
    app.scene().Input().TapObject(notice.closeButton->gameObject());
    app.RunFor(0.2);
    EXPECT_TRUE(notice.IsShown()) << "Try again while still offline leaves the notice up";

    settings.probeUrl = probe;  // the connection is back; the probe at 3 s sees it
    app.RunFor(1.0);
    ASSERT_FALSE(NetworkController::isDisconnect);
    app.scene().Input().TapObject(notice.closeButton->gameObject());
    app.RunFor(0.2);
    EXPECT_FALSE(notice.IsShown());
    app.RunFor(1.5);  // the user check runs 1 s after Try again and registers the device
    EXPECT_TRUE(Files::Exists(dataDir() / "user.json"));
    EXPECT_NE(QuizCore::UserData::id, "0");
}

}  // namespace
