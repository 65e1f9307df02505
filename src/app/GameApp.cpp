#include "app/GameApp.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "app/BoardDemo.h"
#include "app/ConnectionNoticeScene.h"
#include "app/LoadingScene.h"
#include "app/ModalScene.h"
#include "board/GameSceneView.h"
#include "core/JsonReader.h"
#include "core/RunReader.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/MessagingService.h"
#include "engage/PushNotification.h"
#include "net/CertificateNotice.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "net/UserController.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"
#include "ui/SceneController.h"
#include "ui/UIView.h"

namespace App {

using namespace Platform;

GameApp::GameApp(Options options) : options_(std::move(options)) {
    if (!Prefs::IsOpen()) {
        ownsPrefs_ = Prefs::Open((Files::DataDir() / "prefs.db").string());
        if (!ownsPrefs_) Log::Error("game: the preference store could not be opened");
    }
    loop_ = std::make_unique<Loop>(options_.headless ? ClockKind::Virtual : ClockKind::Real, 60);
    scene_ = std::make_unique<Scene>(*loop_);
    HostOptions hostOptions;
    hostOptions.video = options_.headless ? VideoMode::Headless : VideoMode::Window;
    hostOptions.audio = !options_.headless;
    if (!options_.headless) {
        hostOptions.width = 600;
        hostOptions.height = 800;
    }
    host_ = std::make_unique<Host>(*loop_, *scene_, hostOptions);
    if (!host_->renderer()) {
        Log::Error("game: the screen could not be opened");
        return;
    }
    Build();
    built_ = true;
}

GameApp::~GameApp() {
    CancelInvoke(this);
    StopRoutines(this);
    if (demo_) {
        CancelInvoke(demo_.get());
        StopRoutines(demo_.get());
    }
    // Transfers still running hold routines of the scene's objects; they go before the scene.
    HttpClient::DisposeAll();
    demo_.reset();
    host_.reset();
    scene_.reset();
    loop_.reset();
    QuizController::SceneController::sceneLoader = nullptr;
    if (ownsPrefs_) Prefs::Close();
}

void GameApp::Build() {
    Scene& scene = *scene_;
    // One scope for the whole scene, so that every Awake sees the others' fields already set.
    Scene::BuildScope build(scene);

    storyboard_ = StoryboardScene::Build(
        scene,
        [&](GameObject& storyboardObject) -> UIToolkit::UI::UIView* {
            // The demo brings the game screen, its play controller, the sounds with their clips
            // and analytics; its screen is built at the top level, so it is moved under the
            // storyboard, which hides it until the splash hands over.
            demo_ = std::make_unique<BoardDemo>(scene, host_->sound(), options_.imagesDir);
            demo_->view().gameObject().SetParent(&storyboardObject);
            modal_ = &ModalScene::Build(scene, storyboardObject);
            return &demo_->view();
        },
        options_.splashSeconds);
    loading_ = &LoadingScene::Build(scene);

    scene.CreateObject("NetworkController").AddComponent<NetworkController>();
    ConnectionNoticeScene::Build(scene);
    scene.CreateObject("CertificateNotice").AddComponent<CertificateNotice>();
    scene.CreateObject("PushNotification").AddComponent<PushNotification>();
    users_ = &scene.CreateObject("UserController").AddComponent<QuizController::UserController>();
    SetStarterPacks();

    QuizController::SceneController::sceneLoader = [](const std::string& name) {
        Log::Info("scene " + name + " requested; the game runs one scene");
    };
    MessagingService::Start();
    // Not in the first frames: until the storyboard's Start (which runs after the frame's delayed
    // calls) every view still shows, the game screen too.
    InvokeRepeating(this, "Watch", 0.1, 1.0 / 60, [this] { Watch(); });
}

void GameApp::SetStarterPacks() {
    // The starter archives' list names the packs every new user owns; their question lists are
    // fetched right after the registration.
    const auto path = Files::AssetsDir() / "starter" / "starter.json";
    const auto text = Files::ReadAll(path);
    if (!text) {
        Log::Error("game: no " + path.string());
        return;
    }
    auto& gameplay = demo_->controller();
    QuizCore::RunReader("starter packs", [&] {
        const auto list = QuizCore::JsonReader::Parse(*text);
        QuizCore::JsonReader::ForEachObject(list, "packs", [&](const auto& pack) {
            gameplay.dumpPackgeNames.push_back(QuizCore::JsonReader::Text(pack, "package_slug"));
            gameplay.dumpPackgeID.push_back(QuizCore::JsonReader::Text(pack, "package_id"));
        });
    });
}

void GameApp::Watch() {
    if (options_.headless && !splashShot_ && loop_->Time() >= SplashShotSeconds) {
        splashShot_ = true;
        Shot("game-splash");
    }
    // The registration shows the busy indicator and leaves it to the catalogue's reply to hide.
    // The catalogue fetch is still a seam (GetTotalPacks only logs), so once the user check has
    // run and user.json holds the user, the indicator goes here; otherwise it would cover the
    // game screen for good.
    if (!userKnown_ && loop_->Time() > QuizController::UserController::CheckDelaySeconds &&
        Files::Exists(Files::DataDir() / "user.json") && !QuizCore::UserData::id.empty()) {
        userKnown_ = true;
        loading_->EnableLoading(false);
    }
    if (entered_ || !demo_->view().IsVisible()) return;
    entered_ = true;
    Log::Info("game: the game screen shows at " + std::to_string(loop_->Time()) + " s");
    // A first run marks the tutorial as due; its questions and pointing hand arrive with the
    // pack list, so until then the sample pack is played as a pack.
    QuizCore::UserGameData::isTutorialStart = false;
    demo_->Enter(0);
    if (options_.headless) {
        StartRoutine(demo_.get(), demo_->AutoPlay([this](const std::string&) {
            if (boardShot_) return;
            boardShot_ = true;
            Shot("game-board");
        }),
                     "AutoPlay");
    } else {
        // Each round ends on the pack's end; the next starts a few seconds later.
        BoardDemo* demo = demo_.get();
        InvokeRepeating(demo, "NextRound", 1.0, 1.0, [demo] {
            if (demo->Finished() && !IsInvoking(demo, "Restart")) {
                Invoke(demo, "Restart", 3.0, [demo] { demo->Restart(); });
            }
        });
    }
}

void GameApp::Shot(const char* name) {
    if (options_.screenshotDir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(options_.screenshotDir, ec);
    host_->RenderFrame();
    const auto path = options_.screenshotDir / (std::string(name) + ".png");
    if (!host_->SaveScreenshot(path)) Log::Error("game: could not save " + path.string());
}

void GameApp::RunFor(double seconds) {
    const double end = loop_->Time() + seconds;
    const auto pause = std::chrono::duration<double>(options_.realSecondsPerFrame);
    while (loop_->Time() < end && !loop_->QuitRequested()) {
        loop_->Step();
        std::this_thread::sleep_for(pause);
    }
}

int GameApp::Run() {
    if (!built_) return 1;
    if (options_.headless) {
        RunFor(options_.seconds);
    } else {
        loop_->Run();
    }
    return 0;
}

}  // namespace App
