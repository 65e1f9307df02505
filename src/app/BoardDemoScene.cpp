/*
 * Assembles the game screen, its controller, sounds and analytics in one scene, puts the demo on
 * top and runs it to an exit code. The run settles the data directory and opens the prefs, then
 * creates loop, scene, host and demo in that order. Headless, a routine plays while a bounded loop
 * steps it; in a window, a repeating check starts new rounds.
 */
#include "app/BoardDemoScene.h"

#include <cstdlib>
#include <system_error>

#include "app/BoardArt.h"
#include "app/BoardAudio.h"
#include "app/BoardScene.h"
#include "board/GameSceneView.h"
#include "engage/AnalyticsController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Picture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"

namespace App {

std::unique_ptr<Diagnostics::BoardDemo> BoardDemoScene::Build(
    Platform::Scene& scene, Platform::SoundPlayer& player, const std::filesystem::path& imagesDir) {
    QuizView::GameSceneView* view = nullptr;
    QuizController::GameplayController* controller = nullptr;
    {
        // The scope ends before the demo is made, hence the two pointers declared outside it.
        Platform::Scene::BuildScope build(scene);
        const BoardScene::Parts parts = BoardScene::Build(scene, nullptr, 1);
        view = parts.gameSceneView;
        controller = &BoardScene::BuildController(scene, *view);
        BoardAudio::Build(scene, player);
        scene.CreateObject("AnalyticsController").AddComponent<AnalyticsController>();
    }
    return std::make_unique<Diagnostics::BoardDemo>(scene, *view, *controller, imagesDir,
                                                    [] { return BoardArt::SkippedPicture(); });
}

int RunBoardDemo(const BoardDemoOptions& options) {
    std::filesystem::path dataDir = options.dataDir;
    std::filesystem::path made;
    if (dataDir.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marlowen-board-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` then holds the real path. Only this
        // branch sets `made`, which keeps the final removal away from a directory the caller
        // named.
        if (!mkdtemp(pattern.data())) return 1;
        made = dataDir = pattern;
    }
    Platform::Files::SetDataDir(dataDir);
    Platform::Prefs::Open((dataDir / "prefs.db").string());

    int result = 0;
    {
        // This block ends before the prefs close, so host, scene and loop are destroyed while they
        // are still open.
        Platform::Loop loop(
            options.headless ? Platform::ClockKind::Virtual : Platform::ClockKind::Real, 60);
        Platform::Scene scene(loop);
        Platform::HostOptions hostOptions;
        hostOptions.video =
            options.headless ? Platform::VideoMode::Headless : Platform::VideoMode::Window;
        hostOptions.title = "Marlowen - board demo";
        hostOptions.audio = !options.headless;
        if (!options.headless) {
            hostOptions.width = 600;
            hostOptions.height = 800;
        }
        Platform::Host host(loop, scene, hostOptions);
        if (!host.renderer()) {
            Platform::Log::Error("board demo: the screen could not be opened");
            result = 1;
        } else {
            const std::unique_ptr<Diagnostics::BoardDemo> built =
                BoardDemoScene::Build(scene, host.sound(), options.imagesDir);
            Diagnostics::BoardDemo& demo = *built;
            loop.Step();  // the screen starts and spawns its board
            demo.Enter(0);
            if (options.headless) {
                if (!options.screenshotDir.empty())
                    std::filesystem::create_directories(options.screenshotDir);
                bool done = false;
                const auto shot = [&](const std::string& name) {
                    if (!options.screenshotDir.empty()) {
                        host.RenderFrame();
                        host.SaveScreenshot(options.screenshotDir / (name + ".png"));
                    }
                };
                struct Done {
                    // A coroutine keeps its parameters in its own frame, so `play` lives through
                    // the wait; `flag` still refers to the local `done`, which must outlast every
                    // step.
                    static Platform::Routine Mark(Platform::Routine play, bool& flag) {
                        co_await std::move(play);
                        flag = true;
                    }
                };
                Platform::StartRoutine(&demo, Done::Mark(demo.AutoPlay(shot), done), "AutoPlay");
                // Gives up after 60 * 120 = 7200 steps; `done` is then still false and the result
                // becomes 1.
                for (int frame = 0; frame < 60 * 120 && !done; ++frame) loop.Step();
                if (!done) result = 1;
            } else {
                // Each round ends on the pack's end; the next starts a few seconds later.
                Platform::InvokeRepeating(&demo, "NextRound", 1.0, 1.0, [&demo] {
                    // A finished round seen at second 10 queues a restart for 13; the checks at 11
                    // and 12 find it pending and add no second one.
                    if (demo.Finished() && !Platform::IsInvoking(&demo, "Restart")) {
                        Platform::Invoke(&demo, "Restart", 3.0, [&demo] { demo.Restart(); });
                    }
                });
                loop.Run();
            }
            // The window's callbacks hold `demo` by reference, so they are dropped while it is
            // alive.
            Platform::CancelInvoke(&demo);
            Platform::StopRoutines(&demo);
        }
    }
    Platform::Prefs::Close();
    if (!made.empty()) {
        // The prefs file lies in this directory, hence the close first. A failed removal leaves
        // the result unchanged.
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
    return result;
}

}  // namespace App
