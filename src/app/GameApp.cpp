/*
 * Puts the whole game together, runs it and takes it down. The constructor opens the preferences,
 * sets the language, then makes loop, scene and host, each needing those before it, and calls
 * Build, which creates the screens, introduces them to each other and adds the controllers. Run
 * holds the splash if asked, then drives the loop, for a set time when headless. The destructor
 * goes the opposite way. Many members point into the scene, so they are of use only while scene_
 * lives.
 */
#include "app/GameApp.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "app/BoardAudio.h"
#include "app/BoardScene.h"
#include "app/BuyCoinsScene.h"
#include "app/ConnectionNoticeScene.h"
#include "app/DailyRewardScene.h"
#include "app/DownloadProgressScene.h"
#include "app/HouseAdScene.h"
#include "app/LoadingScene.h"
#include "app/ModalScene.h"
#include "app/PackDetailsScene.h"
#include "app/PackListScene.h"
#include "app/RateScene.h"
#include "app/SettingsScene.h"
#include "app/SignInSheetScene.h"
#include "board/BoardKeyboard.h"
#include "board/GameSceneView.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameLanguage.h"
#include "core/GameSettings.h"
#include "core/JsonReader.h"
#include "core/RunReader.h"
#include "core/Translations.h"
#include "core/UserSocialData.h"
#include "engage/AnalyticsController.h"
#include "engage/MessagingService.h"
#include "engage/PushNotification.h"
#include "engage/SettingsView.h"
#include "net/CertificateNotice.h"
#include "net/FBcontroller.h"
#include "net/GoogleSignInManager.h"
#include "net/InternetPopUp.h"
#include "net/LocalSignIn.h"
#include "net/NetworkController.h"
#include "net/SocialLoginController.h"
#include "net/UserController.h"
#include "platform/http/HttpClient.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/DownloadProgressView.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"
#include "ui/SceneController.h"
#include "ui/UISegue.h"
#include "ui/UIView.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// The compiled catalogues: installed beside the assets (<prefix>/share/locale), else the build
// tree's.
std::filesystem::path LocaleDir() {
    // Two levels up from the assets: with assets in <prefix>/share/game/assets this gives
    // <prefix>/share/locale.
    const std::filesystem::path installed = Files::AssetsDir() / ".." / ".." / "locale";
    std::error_code ec;
    // The French catalogue stands for the whole set. With the error code passed in, a failed
    // lookup counts as not installed instead of throwing.
    if (std::filesystem::exists(installed / "fr" / "LC_MESSAGES" / "marlowen.mo", ec))
        return installed;
#ifdef MARLOWEN_LOCALE_DIR
    return MARLOWEN_LOCALE_DIR;
#else
    // With no build tree to fall back on, this path is returned even though the catalogue was not
    // found there.
    return installed;
#endif
}

}  // namespace

// The order matters: preferences and language come before Build, because labels are translated
// while the screens are made. If the screen cannot be opened the constructor still returns
// normally, but built_ is not set and Run then gives 1.
GameApp::GameApp(Options options) : options_(std::move(options)) {
    // A store that is already open belongs to whoever opened it, and the destructor leaves it
    // alone. Failing to open one is logged and the game goes on.
    if (!Prefs::IsOpen()) {
        ownsPrefs_ = Prefs::Open((Files::DataDir() / "prefs.db").string());
        if (!ownsPrefs_) Log::Error("game: the preference store could not be opened");
    }
    // An empty identifier means none was configured and is passed over without a message; only one
    // that is refused gets logged.
    if (const std::string& id = QuizCore::GameSettings::Current().deviceIdentifier;
        !id.empty() && !Device::SetIdentifier(id))
        Log::Error("game: deviceIdentifier may hold only 1 to 64 letters, digits and ._:-");
    QuizCore::Translations::Bind(LocaleDir());
    QuizCore::Translations::Use(QuizCore::GameLanguage::Current());
    // Headless runs use a virtual clock, which RunFor steps by hand; a window runs on real time.
    loop_ = std::make_unique<Loop>(options_.headless ? ClockKind::Virtual : ClockKind::Real, 60);
    loop_->GetTweens().SetReducedMotion(QuizView::SettingsView::ReducedMotionWanted());
    scene_ = std::make_unique<Scene>(*loop_);
    HostOptions hostOptions;
    hostOptions.video = options_.headless ? VideoMode::Headless : VideoMode::Window;
    hostOptions.audio = !options_.headless;
    // Only a window takes its size from the options; headless keeps the defaults of HostOptions.
    if (!options_.headless) {
        hostOptions.width = options_.windowWidth;
        hostOptions.height = options_.windowHeight;
    }
    host_ = std::make_unique<Host>(*loop_, *scene_, hostOptions);
    if (!host_->renderer()) {
        Log::Error("game: the screen could not be opened");
        return;
    }
    Build();
    built_ = true;
}

// Scheduled calls hold `this`, so they are cancelled first. The host was given the scene and the
// loop, and the scene was given the loop, so they go in the order host, scene, loop. The
// preferences stay open until all three are gone.
GameApp::~GameApp() {
    CancelInvoke(this);
    StopRoutines(this);
    // Transfers still running hold routines of the scene's objects; they go before the scene.
    HttpClient::DisposeAll();
    host_.reset();
    scene_.reset();
    loop_.reset();
    // A static that would otherwise outlive the game and carry over to the next one made in this
    // process.
    QuizController::SceneController::sceneLoader = nullptr;
    if (ownsPrefs_) Prefs::Close();
}

// Builds everything in dependency order. The storyboard's callback has to run before
// StoryboardScene::Build returns, since the code after it uses gameScreen_ and gameplay_.
void GameApp::Build() {
    Scene& scene = *scene_;
    // One scope for the whole scene, so that every Awake sees the others' fields already set.
    Scene::BuildScope build(scene);

    storyboard_ = StoryboardScene::Build(
        scene,
        [&](GameObject& storyboardObject) -> UIView* {
            // The splash is whole now; on screen it stands while the other screens are built.
            if (options_.splashFirst) ShowSplash();
            // The board comes first and the pack list second, because the builders below take one
            // or both of them and add segues to them.
            const BoardScene::Parts game = BoardScene::Build(scene, &storyboardObject, GameDepth);
            gameScreen_ = game.gameSceneView;
            const PackListScene::Parts list =
                PackListScene::Build(scene, &storyboardObject, StoryboardScene::ScreenDepth);
            packList_ = list.packsView;
            catalogue_ = list.controller;
            packScroll_ = list.scroll;
            packDetails_ = &PackDetailsScene::Build(scene, &storyboardObject, DetailsDepth,
                                                    *packList_, *gameScreen_);
            // Details and list need each other: the list was passed to the builder above, and the
            // way back can only be set now.
            packList_->packDetailsView = packDetails_;
            RateScene::Build(scene, &storyboardObject, DetailsDepth, *packList_);
            buyCoins_ = &BuyCoinsScene::Build(scene, &storyboardObject, StoreDepth, *packList_,
                                              *packDetails_, *gameScreen_);
            // Switched on only here, once BuyCoinsScene has given the game screen the segues that
            // lead to the store.
            game.storeButton->SetActive(true);
            // The text's parent, so the coins aim at the counter as a whole and not at its number.
            // Null when there is no text.
            GameObject* coinCounter =
                packList_->coinsTxt ? packList_->coinsTxt->gameObject().parent() : nullptr;
            dailyReward_ = &DailyRewardScene::Build(scene, &storyboardObject, DailyRewardDepth,
                                                    *packList_, coinCounter);
            const SettingsScene::Parts settings = SettingsScene::Build(
                scene, &storyboardObject, StoryboardScene::ScreenDepth, *packList_);
            settings_ = settings.view;
            // Both sign-in kinds are the local identity provider, behind the sheet drawn over
            // the settings screen.
            auto& signIn =
                scene.CreateObject("LocalSignIn").AddComponent<QuizController::LocalSignIn>();
            signIn.sheet = &SignInSheetScene::Build(scene, *settings.safeArea);
            auto& facebook = scene.CreateObject("FBcontroller").AddComponent<FBcontroller>();
            // Both controllers share the one provider, and so the one sheet.
            facebook.sdk = &signIn;
            facebook.message = settings.profileName;
            auto& google = scene.CreateObject("GoogleSignInManager")
                               .AddComponent<QuizController::GoogleSignInManager>();
            google.sdk = &signIn;
            google.webClientId = QuizCore::GameSettings::Current().googleWebClientId;
            scene.CreateObject("SocialLoginController")
                .AddComponent<QuizController::SocialLoginController>();
            QuizCore::UserSocialData::profilePic =
                QuizCore::GameSettings::Current().defaultProfilePicture;

            // The game screen's Back and back key lead to the pack list.
            UISegue& back = game.view->AddChild("SegueQuizPackView").AddComponent<UISegue>();
            back.transitionType = TransitionType::swap;
            back.targetView = packList_;
            back.animatedTransition = true;
            back.animatedTransitionType = AnimatedTransitionType::fade;
            back.transitionTime = 0.5f;
            gameScreen_->segueQuizPackView = &back;

            // Comes after the game screen it drives and before the overlay, which is then stored
            // in it.
            gameplay_ = &BoardScene::BuildController(scene, *gameScreen_);
            gameplay_->packDetailsView = packDetails_;
            // One overlay serves downloads begun from the controller and from the detail screen,
            // so both fields must point to the same view.
            QuizView::DownloadProgressView& overlay =
                DownloadProgressScene::Build(scene, storyboardObject);
            gameplay_->downloadProgressView = &overlay;
            packDetails_->downloadProgressView = &overlay;
            // Depth decides what covers what: the overlay's is 40, and the dialog has to stay
            // above it to report a failed download.
            modal_ = &ModalScene::Build(scene, storyboardObject);
            return packList_;
        },
        options_.splashSeconds);
    loading_ = &LoadingScene::Build(scene);
    ads_ = HouseAdScene::Build(scene).manager;
    BoardAudio::Build(scene, host_->sound());
    // Keys reach the scene as taps: the focus ring on every screen, the letters on the board.
    KeyboardFocus& keys = scene.CreateObject("KeyboardFocus").AddComponent<KeyboardFocus>();
    // These are names of button objects as the scene builders give them, such as "Back" in the
    // coin store and "Collect" in the daily reward. A button renamed there drops out of these
    // lists unless it is renamed here as well.
    keys.backNames = {"Back",  "Close", "CancelButton", "Cancel",
                      "Later", "Okay",  "Collect",      "TryAgain"};
    // "Okay", "Collect" and "TryAgain" are in both lists, so back and confirm can reach the same
    // button; "Submit" is for confirming only.
    keys.confirmNames = {"Okay", "Collect", "TryAgain", "Submit"};
    host_->SetKeyboard(&keys);
    QuizView::BoardKeyboard& boardKeys =
        scene.CreateObject("BoardKeyboard").AddComponent<QuizView::BoardKeyboard>();
    boardKeys.view = gameScreen_;
    boardKeys.focus = &keys;
    scene.CreateObject("AnalyticsController").AddComponent<AnalyticsController>();

    scene.CreateObject("NetworkController").AddComponent<NetworkController>();
    notice_ = &ConnectionNoticeScene::Build(scene);
    scene.CreateObject("CertificateNotice").AddComponent<CertificateNotice>();
    scene.CreateObject("PushNotification").AddComponent<PushNotification>();
    users_ = &scene.CreateObject("UserController").AddComponent<QuizController::UserController>();
    // Writes through gameplay_, so it cannot move above the storyboard.
    SetStarterPacks();

    // Captures nothing, so the static holds no pointer to this object. A request for another scene
    // is logged and changes nothing.
    QuizController::SceneController::sceneLoader = [](const std::string& name) {
        Log::Info("scene " + name + " requested; the game runs one scene");
    };
    MessagingService::Start();
    // Pictures are taken only in a headless run that names a folder; otherwise shots_ stays empty
    // and nothing polls it.
    if (options_.headless && !options_.screenshotDir.empty()) {
        // Not in the first frames: until the storyboard's Start (which runs after the frame's
        // delayed calls) every view still shows.
        shots_ = std::make_unique<ScreenshotPoller>(*host_, *loop_, options_.screenshotDir);
        shots_->Add("game-splash", [this] { return loop_->Time() >= SplashShotSeconds; });
        // In front: not under the first run's tutorial or a dialog.
        shots_->Add(
            "game-packs",
            [this] { return packList_->InFront() && !loading_->loadingOject->activeSelf(); },
            PacksShotSeconds);
        // The callback uses `this` and shots_, which is why the destructor cancels it before
        // anything else.
        InvokeRepeating(this, "Watch", 0.1, 1.0 / 60, [this] { shots_->Poll(); });
    }
}

// Draws one frame outside the loop: nothing is stepped, so no time passes for the scene. Build
// calls it halfway through, when only the splash exists, and Run repeats it while the splash is
// held.
void GameApp::ShowSplash() {
    Renderer* renderer = host_->renderer();
    if (!renderer) return;
    renderer->Render(*scene_);
    renderer->Present();
}

// Fills two parallel lists in the gameplay controller: entry i of the names and entry i of the ids
// belong to the same pack, so they must be appended together. It adds without clearing, so a
// second call would list the packs twice. With no file the lists are left as they were.
void GameApp::SetStarterPacks() {
    // The starter archives' list names the packs every new user owns; their question lists are
    // fetched right after the registration.
    const auto path = Files::AssetsDir() / "starter" / "starter.json";
    const auto text = Files::ReadAll(path);
    if (!text) {
        Log::Error("game: no " + path.string());
        return;
    }
    QuizController::GameplayController& gameplay = *gameplay_;
    QuizCore::RunReader("starter packs", [&] {
        const auto list = QuizCore::JsonReader::Parse(*text);
        QuizCore::JsonReader::ForEachObject(list, "packs", [&](const auto& pack) {
            gameplay.dumpPackgeNames.push_back(QuizCore::JsonReader::Text(pack, "package_slug"));
            gameplay.dumpPackgeID.push_back(QuizCore::JsonReader::Text(pack, "package_id"));
        });
    });
}

// Steps until the loop's own clock has moved on by `seconds` or a quit is requested; zero or less
// makes no step. The pause is real time, which the virtual clock does not count, and gives other
// threads a chance to work between frames.
void GameApp::RunFor(double seconds) {
    const double end = loop_->Time() + seconds;
    const auto pause = std::chrono::duration<double>(options_.realSecondsPerFrame);
    while (loop_->Time() < end && !loop_->QuitRequested()) {
        loop_->Step();
        std::this_thread::sleep_for(pause);
    }
}

// Gives 1 when the screen could not be opened, otherwise 0, also when the player quits during the
// splash.
int GameApp::Run() {
    if (!built_) return 1;
    // The loop is not running yet, so a window's events are polled by hand; without that a quit
    // would go unseen while the splash is held. The splash is drawn again on each pass, and the 15
    // ms sleep keeps the wait from using a whole core.
    while (options_.holdSplash && options_.holdSplash() && !loop_->QuitRequested()) {
        if (!options_.headless) {
            host_->PollEvents();
            ShowSplash();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    if (loop_->QuitRequested()) return 0;
    if (options_.headless) {
        RunFor(options_.seconds);
    } else {
        loop_->Run();
    }
    return 0;
}

}  // namespace App
