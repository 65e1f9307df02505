// A catalogue of 1,000 packs (the shipped packs over and over under new ids) applied and its
// tiles built, as a ratio to a bare JSON parse of the same reply; and one frame of the pack list
// holding those 1,000 tiles, scrolled and drawn headless (software renderer, 768 x 1024), as a
// ratio to a frame of an empty scene; and the keyboard's look-up of every reachable control (what
// Enter and the arrows do first) over a list of 2,000 tiles, as a ratio to an empty frame; the
// longest frame from a catalogue's arrival until its tiles are built (2,000 and 10,000 packs)
// beside all of it done in one frame; the share of a core the real loop takes on a list at rest,
// resting beside stepping every frame; and a downloaded picture's cost to its frame, on the
// worker beside in the frame. The tiles' pictures come from the picture cache, filled with the
// shipped pack pictures, so no frame waits for the network.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "RatioReporter.h"
#include "app/PackListScene.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "core/PackageListData.h"
#include "core/UserData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/loop/BackgroundJob.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/store/Files.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "support/CatalogueReply.h"

using namespace Platform;

namespace {

constexpr int Packs = 1000;
constexpr int ManyPacks = 2000;

// The content tree is looked up beside the assets directory, not inside it: assets at /x/assets
// give /x/content/build.
std::filesystem::path ContentDir() {
    return Files::DefaultAssetsDir().parent_path() / "content" / "build";
}

// The reply the server would send for a player owning a third of the packs and done with a third.
std::string Catalogue(int count) {
    return Testing::CatalogueReply({.contentDir = ContentDir(),
                                    .origin = "http://127.0.0.1:8080",
                                    .count = count,
                                    .firstId = 10000,
                                    .progressStep = 1,
                                    .hintCoins = true});
}

const std::string& CatalogueText() {
    static const std::string text = Catalogue(Packs);
    return text;
}

// A data directory of its own whose picture cache holds the shipped pack pictures.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marlowen-bench-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, hence the writable buffer. The path is
        // set only when the directory was made.
        if (mkdtemp(pattern.data())) path = pattern;
        Files::SetDataDir(path);
        // With an error code these calls report failure without throwing, and a directory that
        // can't be opened gives an empty loop.
        std::error_code ec;
        std::filesystem::create_directories(path / "DownloadFile", ec);
        for (const auto& entry :
             std::filesystem::directory_iterator(ContentDir() / "package_images", ec))
            std::filesystem::copy_file(entry.path(),
                                       path / "DownloadFile" / entry.path().filename(), ec);
    }
    ~DataDir() {
        std::error_code ec;
        // An empty path means no directory was created, so there is nothing to remove.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

struct PackList {
    DataDir data;
    Loop loop;
    explicit PackList(bool withList, ClockKind clock) : loop(clock) { Build(withList); }
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(loop);
    std::unique_ptr<Window> window = std::make_unique<Window>("bench", 768, 1024, true);
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(*window, true);
    App::PackListScene::Parts parts;

    explicit PackList(bool withList) { Build(withList); }
    void Build(bool withList) {
        if (withList) {
            parts = App::PackListScene::Build(*scene, nullptr, 1);
        } else {
            GameObject& view = scene->CreateObject("Empty");
            view.AddComponent<Camera>();
            view.AddChild("Canvas").AddComponent<Canvas>();
        }
        loop.Step();
    }
    ~PackList() {
        HttpClient::DisposeAll();
        renderer.reset();
        window.reset();
        scene.reset();
    }
    void Frame() {
        loop.Step();
        renderer->Invalidate();
        renderer->Render(*scene);
        renderer->Present();
    }
};

void BM_BareParse(benchmark::State& state) {
    const std::string& text = CatalogueText();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ApplyAndBuildTiles(benchmark::State& state) {
    PackList list(true);
    const std::string& text = CatalogueText();
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the previous round's tiles, and the frame after it, run with the timer stopped,
        // so each timed apply starts from a cleared list.
        list.parts.controller->DeleteAllPacks();
        list.loop.Step();
        state.ResumeTiming();
        list.parts.controller->ResponseTotalPacks(200, text, false);
    }
    state.counters["tiles"] =
        static_cast<double>(QuizCore::PackageListData::allPackageList.size() +
                            QuizCore::PackageListData::yourPackageList.size() +
                            QuizCore::PackageListData::completePackageList.size());
}
BENCHMARK(BM_ApplyAndBuildTiles)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    PackList empty(false);
    for (auto _ : state) empty.Frame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_ScrolledFrame(benchmark::State& state) {
    PackList list(true);
    list.parts.controller->ResponseTotalPacks(200, CatalogueText(), false);
    // Every tile's two pictures from the cache, 0.1 s after the tiles were built.
    list.loop.RunFor(0.2);
    ScrollView& scroll = *list.parts.scroll;
    // One frame is drawn untimed before the scroll range is read, so first-draw work stays out of
    // the loop.
    list.Frame();
    const float far = scroll.MaxOffset();
    // Multiplying by 997 modulo 100 gives 0, 97, 94, 91 and so on, visiting all 100 positions
    // before repeating; 97 scrolls to 0.97 of the range.
    int round = 0;
    for (auto _ : state) {
        // A different part of the list each frame.
        scroll.ScrollTo(static_cast<float>((round++ * 997) % 100) / 100.0f * far);
        list.Frame();
    }
    state.counters["draw_calls"] = static_cast<double>(list.renderer->drawCalls());
    state.counters["content_units"] = far;
}
BENCHMARK(BM_ScrolledFrame)->Unit(benchmark::kMicrosecond);

// Resident memory of the process in MiB, from /proc/self/statm.
double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A catalogue of `count` packs each with pictures of its own (the shipped pictures copied under
// one name per pack into the picture cache), as a real catalogue has: what the list keeps in
// memory once every tile has loaded, over what an empty list keeps.
std::string OwnPictures(const std::filesystem::path& data, int count) {
    auto reply = nlohmann::ordered_json::parse(Catalogue(count));
    std::error_code ec;
    for (const char* key : {"packages", "your_packages", "completed_packages"}) {
        for (auto& pack : reply[key]) {
            const std::string id = pack["package_id"];
            const std::string slug = pack["package_slug"];
            std::filesystem::copy_file(data / "DownloadFile" / (slug + ".jpg"),
                                       data / "DownloadFile" / ("p" + id + ".jpg"), ec);
            pack["package_image_name"] = "p" + id + ".jpg";
            pack["package_slug"] = slug + "-" + id;
            std::filesystem::copy_file(data / "DownloadFile" / (slug + ".jpg"),
                                       data / "DownloadFile" / (slug + "-" + id + ".jpg"), ec);
        }
    }
    return reply.dump();
}

void BM_MemoryOfPacks(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double grown = 0;
    for (auto _ : state) {
        PackList list(true);
        const std::string text = count > 0 ? OwnPictures(list.data.path, count) : "";
        list.Frame();
        const double before = ResidentMiB();
        if (count > 0) list.parts.controller->ResponseTotalPacks(200, text, false);
        list.loop.RunFor(0.5);
        list.Frame();
        grown = ResidentMiB() - before;
    }
    state.counters["packs"] = count;
    state.counters["grown_MiB"] = grown;
}
BENCHMARK(BM_MemoryOfPacks)
    ->Arg(0)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A frame of the list at rest, as the host runs it (no forced redraw): 2,000 tiles that do not
// move, against the empty scene's frame.
void BM_FrameAtRest(benchmark::State& state) {
    PackList list(true);
    list.parts.controller->ResponseTotalPacks(200, Catalogue(ManyPacks), false);
    list.loop.RunFor(0.5);
    list.Frame();
    for (auto _ : state) {
        list.loop.Step();
        list.renderer->Render(*list.scene);
        list.renderer->Present();
    }
}
BENCHMARK(BM_FrameAtRest)->Unit(benchmark::kMicrosecond);

// The longest frame of the pack list from the catalogue's arrival until every tile is built and
// the tiles on screen show their pictures: the reply comes from a scripted server, so the frame
// that reads it is the game's own (on the real clock, so that background work runs beside the
// loop as in play). Beside it, the same catalogue read, applied and all its tiles built in one
// frame, as the game did before it read on the worker and built a slice a frame.
double FrameMs(PackList& list) {
    const auto start = std::chrono::steady_clock::now();
    list.Frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void WorstFrame(benchmark::State& state, bool inOneFrame) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = Catalogue(count);
    double worst = 0, arrival = 0;
    int frames = 0;
    for (auto _ : state) {
        PackList list(true, ClockKind::Real);
        auto net = std::make_shared<HttpScriptedTransport>();
        HttpClient::SetTransport(net);
        QuizCore::UserData::id = "57";
        NetworkController::isDisconnect = false;
        list.Frame();
        worst = 0;
        frames = 0;
        if (inOneFrame) {
            const auto start = std::chrono::steady_clock::now();
            list.parts.controller->ResponseTotalPacks(200, text, true);
            list.parts.controller->FinishSpawning();
            list.Frame();
            worst =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            arrival = worst;
        } else {
            net->On(APIConstant::Url(APIConstant::getTotalPacksUrl),
                    HttpScriptedTransport::Reply::Ok(text));
            list.parts.controller->GetTotalPacks();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Until the reply is applied, every tile is built and the tiles on screen are shown.
            auto settled = [&] {
                const auto& tiles = list.parts.controller->yourPackageListObj;
                return QuizCore::PackageListData::yourPackageList.size() > 0 &&
                       !list.parts.controller->spawning() && !tiles.empty() &&
                       tiles.front()->packPictureLoaded();
            };
            while (!settled() && std::chrono::steady_clock::now() < end) {
                const double ms = FrameMs(list);
                if (ms > worst) worst = ms;
                if (arrival == 0 && !QuizCore::PackageListData::yourPackageList.empty())
                    arrival = ms;
                ++frames;
            }
        }
        HttpClient::SetTransport(nullptr);
    }
    state.counters["packs"] = count;
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames"] = frames;
}

void BM_WorstFrameInOneFrame(benchmark::State& state) {
    WorstFrame(state, true);
}
BENCHMARK(BM_WorstFrameInOneFrame)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WorstFrameOfArrival(benchmark::State& state) {
    WorstFrame(state, false);
}
BENCHMARK(BM_WorstFrameOfArrival)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The real loop on the pack list at rest, 2,000 and 10,000 tiles that do not move, run for three
// seconds of wall time: the share of a core it takes, resting as the game does and, beside it,
// stepping every frame as it did before it rested.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void AtRest(benchmark::State& state, bool rest) {
    const int count = static_cast<int>(state.range(0));
    PackList list(true, ClockKind::Real);
    list.parts.controller->ResponseTotalPacks(200, Catalogue(count), false);
    list.parts.controller->FinishSpawning();
    // Hosted as the game is (headless: drawn off screen, no sound), so that a frame that draws
    // something new keeps the loop awake.
    HostOptions options;
    options.video = VideoMode::Headless;
    options.audio = false;
    Host host(list.loop, *list.scene, options);
    Loop& loop = list.loop;
    loop.SetRestWhenIdle(rest);
    for (auto _ : state) {
        int owner = 0;
        // Settled first: pictures in, nothing left moving.
        Invoke(&owner, "Settled", 1.0, [] {});
        Invoke(&owner, "Quit", 4.0, [&loop] { loop.Quit(); });
        double cpu0 = 0;
        auto wall0 = std::chrono::steady_clock::now();
        std::int64_t frames0 = 0;
        Invoke(&owner, "Measure", 1.0, [&] {
            cpu0 = CpuSeconds();
            wall0 = std::chrono::steady_clock::now();
            frames0 = loop.FrameCount();
        });
        loop.Run();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent_of_core"] = 100.0 * (CpuSeconds() - cpu0) / wall;
        state.counters["frames_per_s"] = static_cast<double>(loop.FrameCount() - frames0) / wall;
    }
    state.counters["packs"] = count;
}

void BM_AtRestStepping(benchmark::State& state) {
    AtRest(state, false);
}
BENCHMARK(BM_AtRestStepping)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AtRestResting(benchmark::State& state) {
    AtRest(state, true);
}
BENCHMARK(BM_AtRestResting)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// What a downloaded tile picture cost the frame it arrived in when the loop decoded it,
// re-encoded it as JPEG and wrote it with a sync (a shipped pack picture), against what handing
// the same work to the worker costs the frame now (the wait for the worker is not the frame's).
const std::string& ShippedPicture() {
    static const std::string bytes = [] {
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(ContentDir() / "package_images", ec))
            return Files::ReadAll(entry.path()).value_or("");
        return std::string();
    }();
    return bytes;
}

void BM_PictureInTheFrame(benchmark::State& state) {
    DataDir data;
    const auto cache = data.path / "DownloadFile" / "bench.jpg";
    for (auto _ : state) {
        const auto picture = Picture::Decode(ShippedPicture());
        const std::string jpeg = picture->EncodeJpeg(75);
        benchmark::DoNotOptimize(Files::WriteAtomic(cache, jpeg));
    }
}
BENCHMARK(BM_PictureInTheFrame)->Unit(benchmark::kMillisecond);

void BM_PictureHandedToTheWorker(benchmark::State& state) {
    DataDir data;
    const auto cache = data.path / "DownloadFile" / "bench.jpg";
    for (auto _ : state) {
        auto done = std::make_shared<bool>(false);
        const auto job = BackgroundJob::Start([cache, done, body = ShippedPicture()] {
            const auto picture = Picture::Decode(body);
            *done = picture && Files::WriteAtomic(cache, picture->EncodeJpeg(75));
        });
        state.PauseTiming();
        job->Wait();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PictureHandedToTheWorker)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FocusLookUp(benchmark::State& state) {
    PackList list(true);
    KeyboardFocus& focus = list.scene->CreateObject("Keys").AddComponent<KeyboardFocus>();
    list.parts.controller->ResponseTotalPacks(200, Catalogue(ManyPacks), false);
    list.loop.RunFor(0.2);
    list.Frame();
    std::size_t reachable = 0;
    for (auto _ : state) reachable = focus.Reachable().size();
    state.counters["reachable"] = static_cast<double>(reachable);
}
BENCHMARK(BM_FocusLookUp)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    Files::SetAssetsDir(Files::DefaultAssetsDir());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({
        {"1,000-pack catalogue applied, tiles built / bare JSON parse", "BM_ApplyAndBuildTiles",
         "BM_BareParse"},
        {"pack list of 1,000 tiles, one scrolled frame / empty frame", "BM_ScrolledFrame",
         "BM_EmptyFrame"},
        {"keyboard look-up over 2,000 tiles / empty frame", "BM_FocusLookUp", "BM_EmptyFrame"},
        {"frame at rest, 2,000 tiles / empty frame", "BM_FrameAtRest", "BM_EmptyFrame"},
        {"a downloaded picture's cost to its frame: handed to the worker / done in the frame",
         "BM_PictureHandedToTheWorker", "BM_PictureInTheFrame"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
