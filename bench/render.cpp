// Cost of one headless frame (software renderer, 768 x 1024) of a busy screen — 200 images (plain,
// rounded and pictures) and 100 text labels — as a ratio to drawing a frame of an empty scene,
// measured in the same run: with every label's text changing (each label rasterised again), drawn
// again with nothing changed (every texture reused, the frame forced), and with nothing changed
// as the renderer sees it (the frame compared with the last one and not drawn).
//
// And the game screen as played (the largest board over a shipped pack's picture) in a 1920 x 1080
// window, its 810 x 1080 reference screen drawn whole every frame by the software renderer, with
// the median and the 99th percentile of its frames, beside the least such a frame costs: one
// full-screen blended blit of a texture of the screen's own size.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "app/BoardScene.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "core/PackageData.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/QuestionData.h"
#include "core/UserGameData.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Host.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/ComponentKind.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"

using namespace Platform;

namespace {

// Everything one frame needs, built anew for each benchmark function so that no textures or layout
// carry over. Declaration order matters: the scene takes the loop by reference and the renderer
// takes the window, so each must come after what it uses.
struct Frame {
    Loop loop;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(loop);
    std::unique_ptr<Window> window = std::make_unique<Window>("bench", 768, 1024, true);
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(*window, true);
    GameObject* canvas = nullptr;
    // Borrowed pointers to the Text components that Fill adds; the scene's objects own them, so
    // they are good only while the scene lives.
    std::vector<Text*> labels;

    // A camera and a canvas with no children is the empty scene that serves as the baseline; Fill
    // adds the busy content on top.
    Frame() {
        GameObject& view = scene->CreateObject("View");
        view.AddComponent<Camera>();
        canvas = &view.AddChild("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // The renderer was made from the window and has to go before it. The loop is the first member,
    // so it outlives the scene that refers to it.
    ~Frame() {
        renderer.reset();
        window.reset();
        scene.reset();
    }

    // The tiles fit the grid: 12 columns take 12 * 116 + 11 * 8 = 1480 of 1536 units, and 200
    // tiles make 17 rows, which take 17 * 116 + 16 * 4 = 2036 of 2048.
    void Fill() {
        GameObject& grid = canvas->AddChild("Grid");
        grid.size = {1536, 2048};
        GridLayout& layout = grid.AddComponent<GridLayout>();
        layout.cellSize = {116, 116};
        layout.spacing = {8, 4};
        layout.columnCount = 12;
        const Picture picture = Picture::Solid(128, 128, Colour::Hex(0x7EC8E3));
        for (int i = 0; i < 200; ++i) {
            GameObject& tile = grid.AddChild("Tile" + std::to_string(i));
            Image& image = tile.AddComponent<Image>();
            image.colour = Colour::Hex(0xF4E9D8);
            // Remainders 0 and 1 are rounded, 2 and 3 stay plain and 4 gets the picture, so 200
            // tiles split into 80, 80 and 40.
            if (i % 5 < 2) image.cornerRadius = 24;   // 80 rounded
            if (i % 5 == 4) image.picture = picture;  // 40 pictures
            // Every second tile has a label, 100 in all; labels[k] sits on tile 2k.
            if (i % 2 == 0) {
                GameObject& label = tile.AddChild("Label");
                label.size = {116, 60};
                Text& text = label.AddComponent<Text>();
                text.text = 'L' + std::to_string(i);
                text.fontSize = 36;
                labels.push_back(&text);
            }
        }
    }

    void Draw(bool force = false) {
        // Invalidate must come before Render, or an unchanged scene would be compared with the
        // last frame and not drawn.
        if (force) renderer->Invalidate();
        scene->ApplyLayout();
        renderer->Render(*scene);
        renderer->Present();
    }
};

// The first Draw keeps one-time setup out of the timing. The timed frames are forced because
// nothing in this scene changes; unforced, the baseline would measure only the comparison.
void BM_EmptyScene(benchmark::State& state) {
    Frame frame;
    frame.Draw();
    for (auto _ : state) frame.Draw(true);
}
BENCHMARK(BM_EmptyScene)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameTextsChange(benchmark::State& state) {
    Frame frame;
    frame.Fill();
    frame.Draw();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (std::size_t i = 0; i < frame.labels.size(); ++i) {
            // The first letter flips each round, R on odd rounds and L on even ones, so every
            // label differs from the frame before. Round 1 turns the starting "L0" into "R0", and
            // round 2 turns it back.
            std::string text(1, round % 2 ? 'R' : 'L');
            text += std::to_string(i);
            frame.labels[i]->text = std::move(text);
        }
        frame.Draw();
    }
    // The count includes the untimed first frame, hence the + 1: 100 labels drawn in 99 timed
    // frames and the first one give 10,000 / 100 = 100 per frame.
    state.counters["rasterised_per_frame"] =
        static_cast<double>(frame.renderer->textRasterisations()) /
        static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_BusyFrameTextsChange)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameRedrawn(benchmark::State& state) {
    Frame frame;
    frame.Fill();
    frame.Draw();
    // Taken after the first frame, so the labels rasterised there are not counted and full reuse
    // of textures shows as 0.
    const auto before = frame.renderer->textRasterisations();
    for (auto _ : state) frame.Draw(true);
    state.counters["rasterised_per_frame"] =
        static_cast<double>(frame.renderer->textRasterisations() - before) /
        static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(frame.renderer->drawCalls());
}
BENCHMARK(BM_BusyFrameRedrawn)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameUnchanged(benchmark::State& state) {
    Frame frame;
    frame.Fill();
    frame.Draw();
    const auto before = frame.renderer->textRasterisations();
    // Not forced, so layout, the comparison and Present still run and are what this measures.
    for (auto _ : state) frame.Draw();
    state.counters["rasterised_per_frame"] =
        static_cast<double>(frame.renderer->textRasterisations() - before) /
        static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(frame.renderer->drawCalls());
}
BENCHMARK(BM_BusyFrameUnchanged)->Unit(benchmark::kMicrosecond);

// --- the game screen at 1920 x 1080 -------------------------------------------------------------

constexpr int WideWidth = 1920, WideHeight = 1080;
using Clock = std::chrono::steady_clock;

// Frame times in microseconds as the median and the 99th percentile counters.
void ReportFrames(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// The game screen on a question of the shipped "animals" pack with the longest answer the board
// takes, as a player sees it between two taps; each frame one letter tile fades a little or back,
// as in a tween, so every frame is drawn whole (the window's pixels are not lost).
struct PlayScreen {
    Loop loop{ClockKind::Virtual, 60};
    Scene scene{loop};
    NullSoundPlayer sound;
    std::unique_ptr<Host> host;
    GameObject* moving = nullptr;

    PlayScreen() {
        const std::filesystem::path data =
            std::filesystem::temp_directory_path() / "marlowen-bench-render";
        std::filesystem::create_directories(data / "animals");
        std::filesystem::copy_file(Files::DefaultAssetsDir().parent_path() / "content" / "build" /
                                       "images" / "animals" / "cat.jpg",
                                   data / "animals" / "cat.jpg",
                                   std::filesystem::copy_options::overwrite_existing);
        Files::SetDataDir(data);
        StaticState::ResetAll();
        host = std::make_unique<Host>(
            loop, scene, HostOptions{VideoMode::Headless, WideWidth, WideHeight, "bench", false});
        QuizView::GameSceneView* view = nullptr;
        {
            Scene::BuildScope build(scene);
            view = App::BoardScene::Build(scene, nullptr, 1).gameSceneView;
            App::BoardScene::BuildController(scene, *view);
        }
        loop.Step();
        auto pack = std::make_shared<QuizCore::PackageData>();
        pack->package_slug = "animals";
        pack->total_question = 1;
        QuizCore::UserGameData::currentPackage = pack;
        auto q = std::make_shared<QuizCore::QuestionData>();
        q->question_id = "bench";
        q->question_image = "cat.jpg";
        q->answer = "ABCDEFGHIJK LMNOPQRSTUVW";
        for (char c : q->answer) {
            if (c == ' ') continue;
            q->sequence.push_back("");
            q->sequence_fit.push_back("0");
            q->randomize_character.push_back(std::string(1, c));
        }
        q->reveal_part = {0, 1, 0, 0};
        QuizCore::PackageQuestion::packageQuestionList = {q};
        view->currentQuestionData = q;
        view->ManageCharacterSet();
        loop.RunFor(2.0);
        moving = WithImage(view->questionCharacters.front()->gameObject());
    }
    static GameObject* WithImage(GameObject& object) {
        if (object.builtIn(ComponentKind::Image)) return &object;
        for (const auto& child : object.children()) {
            if (GameObject* found = WithImage(*child)) return found;
        }
        return nullptr;
    }
    void Draw(Renderer& renderer, int frame) {
        static_cast<Image*>(moving->builtIn(ComponentKind::Image))->colour.a =
            frame % 2 ? 0.9f : 1.0f;
        scene.ApplyLayout();
        renderer.Render(scene);
        renderer.Present();
    }
    ~PlayScreen() {
        host.reset();
        StaticState::ResetAll();
    }
};

void BM_PlayScreenRedrawn1080(benchmark::State& state) {
    PlayScreen screen;
    Renderer& renderer = *screen.host->renderer();
    std::vector<double> us;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        screen.Draw(renderer, ++frame);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["draw_calls"] = static_cast<double>(renderer.drawCalls());
    state.counters["skipped"] = static_cast<double>(renderer.framesSkipped());
    ReportFrames(state, us);
}
BENCHMARK(BM_PlayScreenRedrawn1080)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One blended copy of a texture the reference screen's size onto the window: the least a full
// redraw of the screen costs the software renderer.
void BM_OneScreenBlit1080(benchmark::State& state) {
    Window window("bench", WideWidth, WideHeight, true);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window.sdl(), -1, SDL_RENDERER_SOFTWARE);
    const int w = WideHeight * 3 / 4, h = WideHeight;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h, 0xC0806040u);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const SDL_Rect dst{(WideWidth - w) / 2, 0, w, h};
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ReportFrames(state, us);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
}
BENCHMARK(BM_OneScreenBlit1080)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    Files::SetAssetsDir(Files::DefaultAssetsDir());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({
        {"busy frame, texts changing / empty frame", "BM_BusyFrameTextsChange", "BM_EmptyScene"},
        {"busy frame, redrawn from cached textures / empty frame", "BM_BusyFrameRedrawn",
         "BM_EmptyScene"},
        {"busy frame, nothing changed (not redrawn) / empty frame", "BM_BusyFrameUnchanged",
         "BM_EmptyScene"},
        {"game screen redrawn at 1920x1080 / one blended screen-sized blit",
         "BM_PlayScreenRedrawn1080", "BM_OneScreenBlit1080"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
