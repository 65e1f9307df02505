// Cost of one headless frame (software renderer, 768 x 1024) of a busy screen — 200 images (plain,
// rounded and pictures) and 100 text labels — as a ratio to drawing a frame of an empty scene,
// measured in the same run: with every label's text changing (each label rasterised again), drawn
// again with nothing changed (every texture reused, the frame forced), and with nothing changed
// as the renderer sees it (the frame compared with the last one and not drawn).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/GridLayout.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Window.h"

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

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    // Set before the benchmarks run, as each of them builds its own scene and renderer.
    Files::SetAssetsDir(Files::DefaultAssetsDir());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // All three rows divide by the same empty frame, so they can be compared with one another.
    RatioReporter reporter({
        {"busy frame, texts changing / empty frame", "BM_BusyFrameTextsChange", "BM_EmptyScene"},
        {"busy frame, redrawn from cached textures / empty frame", "BM_BusyFrameRedrawn",
         "BM_EmptyScene"},
        {"busy frame, nothing changed (not redrawn) / empty frame", "BM_BusyFrameUnchanged",
         "BM_EmptyScene"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
