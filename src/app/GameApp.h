#pragma once
// The game as a player meets it, in one scene: the splash with its spinner while the device
// registers with the server (or loads user.json), then the pack list once the catalogue has
// arrived, the pack detail screen over it and the game screen behind a tap, with the dialog, the
// connection notice and the busy indicator above every view.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/StoryboardScene.h"
#include "platform/render/ScreenshotPoller.h"

namespace Platform {
class Host;
class Loop;
class Scene;
class ScrollView;
}  // namespace Platform
namespace QuizController {
class GameplayController;
class QuizPacksController;
class UserController;
}  // namespace QuizController
namespace QuizView {
class BuyCoinsView;
class DailyRewardView;
class GameSceneView;
class ModalView;
class PackDetailsView;
class QuizPacksView;
class SettingsView;
}  // namespace QuizView
class GoolgeAdsManager;
class InternetPopUp;
class LoadingManager;

namespace App {

class GameApp {
  public:
    struct Options {
        bool headless = false;
        // Headless: game seconds Run() plays on the virtual clock.
        double seconds = 8;
        // Headless: where game-splash.png and game-packs.png go; empty takes none.
        std::filesystem::path screenshotDir;
        // Headless: wall-clock time given to every virtual frame, so that the server's replies,
        // which arrive in real time, come back within a few frames of game time.
        double realSecondsPerFrame = 0.004;
        float splashSeconds = 2;
        // The splash is drawn and shown as soon as it is built, before the other screens are:
        // the first frame a player sees comes without waiting for what it does not show. The
        // game's logic starts as before, on the loop's first frame.
        bool splashFirst = false;
        // Asked before the first frame, again and again while it answers true: the splash stays
        // on screen meanwhile (a window's events are read, so it can be closed), and the game's
        // logic starts once it answers false. Empty: the game starts at once.
        std::function<bool()> holdSplash;
        // The window's size in pixels (a window run only).
        int windowWidth = 600;
        int windowHeight = 800;
    };

    static constexpr double SplashShotSeconds = 1.0;
    // The pack list is pictured this long after it has appeared, once the tiles' pictures are in.
    static constexpr double PacksShotSeconds = 1.5;
    // The game screen over the pack list and its detail screen.
    static constexpr float DetailsDepth = StoryboardScene::ScreenDepth + 1;
    static constexpr float GameDepth = StoryboardScene::ScreenDepth + 2;
    // The coin store over the game screen, and the daily reward over them all.
    static constexpr float StoreDepth = StoryboardScene::ScreenDepth + 3;
    static constexpr float DailyRewardDepth = StoryboardScene::ScreenDepth + 4;

    // The data and assets directories must be set; the preference store is opened in the data
    // directory unless it is open already.
    explicit GameApp(Options options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // False when the screen could not be opened; nothing else is built then.
    bool Ready() const { return built_; }

    // Window: until the window closes or the player quits. Headless: options.seconds of game
    // time. Returns 0, or 1 when the screen could not be shown.
    int Run();
    // Headless: steps the virtual clock `seconds` further, a frame at a time (less when the
    // player quits).
    void RunFor(double seconds);

    Platform::Loop& loop() const { return *loop_; }
    Platform::Scene& scene() const { return *scene_; }
    Platform::Host& host() const { return *host_; }
    const StoryboardScene::Parts& storyboard() const { return storyboard_; }
    QuizView::ModalView& modal() const { return *modal_; }
    LoadingManager& loading() const { return *loading_; }
    InternetPopUp& notice() const { return *notice_; }
    QuizController::UserController& users() const { return *users_; }
    QuizController::QuizPacksController& catalogue() const { return *catalogue_; }
    QuizController::GameplayController& gameplay() const { return *gameplay_; }
    QuizView::QuizPacksView& packList() const { return *packList_; }
    QuizView::PackDetailsView& packDetails() const { return *packDetails_; }
    QuizView::GameSceneView& gameScreen() const { return *gameScreen_; }
    Platform::ScrollView& packScroll() const { return *packScroll_; }
    QuizView::BuyCoinsView& buyCoins() const { return *buyCoins_; }
    QuizView::DailyRewardView& dailyReward() const { return *dailyReward_; }
    GoolgeAdsManager& ads() const { return *ads_; }
    QuizView::SettingsView& settings() const { return *settings_; }

  private:
    void Build();
    void ShowSplash();
    void SetStarterPacks();

    Options options_;
    bool ownsPrefs_ = false;
    std::unique_ptr<Platform::Loop> loop_;
    std::unique_ptr<Platform::Scene> scene_;
    std::unique_ptr<Platform::Host> host_;
    StoryboardScene::Parts storyboard_;
    QuizView::ModalView* modal_ = nullptr;
    LoadingManager* loading_ = nullptr;
    InternetPopUp* notice_ = nullptr;
    QuizController::UserController* users_ = nullptr;
    QuizController::QuizPacksController* catalogue_ = nullptr;
    QuizController::GameplayController* gameplay_ = nullptr;
    QuizView::QuizPacksView* packList_ = nullptr;
    QuizView::PackDetailsView* packDetails_ = nullptr;
    QuizView::GameSceneView* gameScreen_ = nullptr;
    Platform::ScrollView* packScroll_ = nullptr;
    QuizView::BuyCoinsView* buyCoins_ = nullptr;
    QuizView::DailyRewardView* dailyReward_ = nullptr;
    GoolgeAdsManager* ads_ = nullptr;
    QuizView::SettingsView* settings_ = nullptr;
    bool built_ = false;
    // Headless: the screenshots of the splash and of the pack list.
    std::unique_ptr<Platform::ScreenshotPoller> shots_;
};

}  // namespace App
