#pragma once
// The game as a player meets it, in one scene: the splash with its spinner while the device
// registers with the server (or loads user.json), then the game screen playing the sample pack,
// with the dialog and the busy indicator above every view. Until the pack list is assembled the
// splash leads straight to the game screen.
#include <filesystem>
#include <memory>

#include "app/StoryboardScene.h"

namespace Platform {
class Host;
class Loop;
class Scene;
}  // namespace Platform
namespace QuizController {
class UserController;
}
namespace QuizView {
class ModalView;
}
class LoadingManager;

namespace App {

class BoardDemo;

class GameApp {
  public:
    struct Options {
        bool headless = false;
        // Headless: game seconds Run() plays on the virtual clock.
        double seconds = 8;
        // Headless: where game-splash.png and game-board.png go; empty takes none.
        std::filesystem::path screenshotDir;
        // The question pictures by pack; empty looks for them beside the assets.
        std::filesystem::path imagesDir;
        // Headless: wall-clock time given to every virtual frame, so that the server's replies,
        // which arrive in real time, come back within a few frames of game time.
        double realSecondsPerFrame = 0.004;
        float splashSeconds = 2;
    };

    static constexpr double SplashShotSeconds = 1.0;

    // The data and assets directories must be set; the preference store is opened in the data
    // directory unless it is open already.
    explicit GameApp(Options options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // False when the screen could not be opened; nothing else is built then.
    bool Ready() const { return built_; }

    // Window: until the window closes. Headless: options.seconds of game time. Returns 0, or 1
    // when the screen could not be shown.
    int Run();
    // Headless: steps the virtual clock `seconds` further, a frame at a time.
    void RunFor(double seconds);

    Platform::Loop& loop() const { return *loop_; }
    Platform::Scene& scene() const { return *scene_; }
    Platform::Host& host() const { return *host_; }
    const StoryboardScene::Parts& storyboard() const { return storyboard_; }
    BoardDemo& demo() const { return *demo_; }
    QuizView::ModalView& modal() const { return *modal_; }
    LoadingManager& loading() const { return *loading_; }
    QuizController::UserController& users() const { return *users_; }
    // True once the game screen has taken its first question.
    bool BoardEntered() const { return entered_; }

  private:
    void Build();
    void SetStarterPacks();
    // Per frame: the first question once the game screen shows, and the headless screenshots.
    void Watch();
    void Shot(const char* name);

    Options options_;
    bool ownsPrefs_ = false;
    std::unique_ptr<Platform::Loop> loop_;
    std::unique_ptr<Platform::Scene> scene_;
    std::unique_ptr<Platform::Host> host_;
    std::unique_ptr<BoardDemo> demo_;
    StoryboardScene::Parts storyboard_;
    QuizView::ModalView* modal_ = nullptr;
    LoadingManager* loading_ = nullptr;
    QuizController::UserController* users_ = nullptr;
    bool built_ = false;
    bool entered_ = false;
    bool splashShot_ = false;
    bool boardShot_ = false;
    bool userKnown_ = false;
};

}  // namespace App
