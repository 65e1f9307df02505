// Unpacking the largest shipped pack archive with ZipExtractor against Info-ZIP's `unzip -o -q`
// and against `cat` copying the archive, all on the same file in the same run. The speed ratios
// are baseline time over ours (above 1: we are faster). ZipExtractor syncs what it wrote to disk
// before the pack directory appears and unzip does not, so `unzip` followed by an fdatasync of
// every file it wrote (and of the directory) is measured too, as the like-for-like durable
// baseline.
//
// Then the frames: the game's loop, paced at 60 frames per second with the download overlay drawn
// headless, while the largest paid pack downloads from a local marlowen-server and unpacks. The
// time reported for these is the longest frame seen, against two baselines of the same run: the
// same scene idle, and the unpacking run inside a frame, as the loop would without the worker.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "app/DownloadProgressScene.h"
#include "app/ModalScene.h"
#include "app/StoryboardScene.h"
#include "catalogue/QuizPacksController.h"
#include "core/GameSettings.h"
#include "core/PackageListData.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Host.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "platform/store/ZipExtractor.h"
#include "play/GameplayController.h"
#include "support/ServerProcess.h"
#include "ui/UIView.h"

// Measures one archive in two ways: whole unpackings timed against child processes, and the
// longest frame of a headless game loop while such an archive is fetched and unpacked. Two lazily
// built statics carry the shared state: Data() holds the chosen archive and a scratch directory,
// and Rig() holds a running server, loop, scene and host. The unpacking benchmarks write to their
// own subdirectories of the scratch directory, while the frame benchmarks step the one rig in turn
// and report a frame time by hand. main builds the fixture first, then hands the library a
// reporter that relates pairs of benchmarks by name.
extern char** environ;

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Chooses the input once for the whole process and owns the scratch directory, which the
// destructor removes with the output left in it.
struct Fixture {
    fs::path dir;
    fs::path archive;
    std::size_t pictures = 0;

    Fixture() {
        const fs::path packs = Files::DefaultAssetsDir().parent_path() / "content/build/packs";
        std::uintmax_t largest = 0;
        std::error_code ec;
        // With the error_code overload a missing directory gives an empty range instead of an
        // exception, so that case ends in the message below.
        for (const auto& entry : fs::directory_iterator(packs, ec)) {
            // The comparison keeps the first of equal sizes: with archives of 5, 9 and 9 bytes,
            // the first 9 stays. As largest starts at 0, an empty archive is never chosen.
            if (entry.path().extension() != ".zip" || entry.file_size() <= largest) continue;
            largest = entry.file_size();
            archive = entry.path();
        }
        if (archive.empty()) {
            std::fprintf(stderr, "no pack archive in %s\n", packs.c_str());
            std::exit(1);
        }
        std::string pattern = (fs::temp_directory_path() / "marlowen-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so the path may be copied to dir
        // only after this call.
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        // One untimed unpacking counts the files. The benchmarks take that count as their limit
        // and as the number a complete run must reach.
        const auto probe = ZipExtractor::Extract(archive, dir / "probe", false);
        pictures = probe.filesExtracted;
        std::printf("archive %s: %ju bytes, %zu pictures\n", archive.filename().c_str(), largest,
                    pictures);
    }
    // The error_code form keeps a failed removal from throwing out of a destructor.
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and destroyed at exit. main makes that call before any benchmark runs,
// so neither the search nor the probe falls into a measured time.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Runs the command; with `output`, its standard output goes to that file.
bool Run(std::vector<std::string> args, const fs::path& output = {}) {
    // The pointers lead into the strings of args, which is taken by value so that they are
    // writable and outlive the spawn. The list must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        // Descriptor 1 is opened in the child only, so this process keeps its own standard output
        // for the report.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    pid_t pid = 0;
    // The p variant looks the program up in PATH. It returns an error number instead of setting
    // errno, and on failure there is no child to wait for.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so WIFEXITED is tested first and such a run
    // counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives a run an empty directory, with the timer stopped so that deleting the previous output is
// not charged to the command being measured.
void FreshOutput(benchmark::State& state, const fs::path& out) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
}

// Makes the output durable after the writing process has ended: syncing a file through a new
// descriptor still flushes the data another process wrote to it. The iterator yields what lies
// under root but not root itself, so root is synced separately at the end to store its entries.
void SyncTree(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        ::fdatasync(fd);
        ::close(fd);
    }
    const int dirFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dirFd);
    ::close(dirFd);
}

// The time includes starting a process, as it does for the unzip command, while ZipExtractor runs
// inside this process.
void BM_CatArchive(benchmark::State& state) {
    const fs::path out = Data().dir / "cat";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"cat", Data().archive.string()}, out / "copy.zip")) {
            state.SkipWithError("cat failed");
        }
    }
}
// Real time is needed because the work happens in a child, which this process's own CPU time would
// not show.
BENCHMARK(BM_CatArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a durable copy of the archive costs: one file, one sync of its data and directory.
void BM_CatArchiveThenFsync(benchmark::State& state) {
    const fs::path out = Data().dir / "cat-sync";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"cat", Data().archive.string()}, out / "copy.zip")) {
            state.SkipWithError("cat failed");
        }
        // Runs with the timer on, unlike FreshOutput, since the cost of the sync is what this
        // variant adds.
        SyncTree(out);
    }
}
BENCHMARK(BM_CatArchiveThenFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommand(benchmark::State& state) {
    const fs::path out = Data().dir / "unzip";
    for (auto _ : state) {
        FreshOutput(state, out);
        // -o overwrites without asking, so the command can't stop at a prompt, and -q keeps file
        // names off the benchmark's output.
        if (!Run({"unzip", "-o", "-q", Data().archive.string(), "-d", out.string()})) {
            state.SkipWithError("unzip failed");
        }
    }
}
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommandThenFsync(benchmark::State& state) {
    const fs::path out = Data().dir / "unzip-sync";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"unzip", "-o", "-q", Data().archive.string(), "-d", out.string()})) {
            state.SkipWithError("unzip failed");
        }
        SyncTree(out);
    }
}
BENCHMARK(BM_UnzipCommandThenFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

// A first unpacking, into a place where no pack directory is yet, like the baselines.
void BM_ZipExtractor(benchmark::State& state) {
    const fs::path parent = Data().dir / "ours";
    const fs::path out = parent / "pack";
    for (auto _ : state) {
        // The parent is cleared, not out: FreshOutput creates the directory it is given, and
        // passing out would turn this into a replacement of an existing directory.
        FreshOutput(state, parent);
        const auto result =
            ZipExtractor::Extract(Data().archive, out, false,
                                  ZipExtractor::Limits::ForPack(static_cast<int>(Data().pictures)));
        // The count is compared as well as ok, because a run that wrote fewer pictures would have
        // timed less work than the baselines.
        if (!result.ok || result.filesExtracted != Data().pictures) {
            state.SkipWithError(result.error.c_str());
        }
    }
}
BENCHMARK(BM_ZipExtractor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pack downloaded again: the old directory is replaced whole and removed.
void BM_ZipExtractorOverOldPack(benchmark::State& state) {
    // FreshOutput is left out on purpose here: what one run leaves behind is the old pack that the
    // next one replaces. The very first run still finds nothing there.
    const fs::path out = Data().dir / "again" / "pack";
    for (auto _ : state) {
        const auto result =
            ZipExtractor::Extract(Data().archive, out, false,
                                  ZipExtractor::Limits::ForPack(static_cast<int>(Data().pictures)));
        if (!result.ok || result.filesExtracted != Data().pictures) {
            state.SkipWithError(result.error.c_str());
        }
    }
}
BENCHMARK(BM_ZipExtractorOverOldPack)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Frames while a pack downloads and unpacks ----

using Clock = std::chrono::steady_clock;

// A running game without a window, joined to a local server. The constructor's order matters: the
// server must be up before its origin can go into the base URL, and loop, scene and host must
// exist before the first request, because requests finish only while RunFrames steps the loop.
class FrameRig {
  public:
    FrameRig() {
        std::string pattern = (fs::temp_directory_path() / "marlowen-frames-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        // Data and preferences both go under the temporary directory, which the destructor
        // deletes.
        Files::SetDataDir(dir_ / "data");
        Prefs::Open((dir_ / "prefs.db").string());
        server_ = std::make_unique<Testing::ServerProcess>(
            dir_ / "marlowen.db", Files::DefaultAssetsDir().parent_path() / "content/build");
        QuizCore::GameSettings::Current().serverBaseUrl =
            server_->Origin() + "/brennick_admin/api_v1_0/";
        // The loop's clock is virtual, so the real pace of 60 frames per second comes from the
        // sleep in RunFrames.
        loop_ = std::make_unique<Loop>(ClockKind::Virtual, 60);
        scene_ = std::make_unique<Scene>(*loop_);
        {
            Scene::BuildScope build(*scene_);
            App::StoryboardScene::Build(
                *scene_,
                [this](GameObject& storyboard) -> UIToolkit::UI::UIView* {
                    App::ModalScene::Build(*scene_, storyboard);
                    App::DownloadProgressScene::Build(*scene_, storyboard);
                    return nullptr;
                },
                0.1f);
            gameplay_ = &scene_->CreateObject("GameplayController")
                             .AddComponent<QuizController::GameplayController>();
        }
        // The static pointer refers to a member of this rig, so it is valid only as long as the
        // rig lives.
        QuizController::QuizPacksController::instace = &packs_;
        host_ = std::make_unique<Host>(*loop_, *scene_,
                                       HostOptions{VideoMode::Headless, 0, 0, "bench", false});
        NetworkController::isDisconnect = false;
        // Registering comes first because it fills in UserData::id, which the request for the pack
        // list sends.
        Register();
        ChooseLargestPaidPack();
    }
    // Takes things down in reverse order of use. A running unpacking is waited for while the scene
    // that holds gameplay_ still exists, the host goes before the scene and loop it was built on,
    // and the directory is removed only after the server has stopped and the preferences are
    // closed.
    ~FrameRig() {
        if (gameplay_->unpacking) gameplay_->unpacking->Wait();
        host_.reset();
        scene_.reset();
        HttpClient::DisposeAll();
        loop_.reset();
        server_.reset();
        Prefs::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Paced frames until done() or the time is up; the longest frame's work in seconds.
    double RunFrames(const std::function<bool()>& done, double seconds,
                     const std::function<void()>& inFrame = {}) {
        double longest = 0;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        // done is asked before a frame, so if it is true at once no frame runs and the result is
        // 0.
        while (!done() && Clock::now() < end) {
            const auto start = Clock::now();
            loop_->Step();
            if (inFrame) inFrame();
            // Taken before the sleep, so only work counts, including inFrame. A frame of 4 ms then
            // sleeps about 12.7 ms. One of 30 ms is past its deadline, doesn't sleep, and the next
            // frame counts from its own start without catching up.
            const auto took = Clock::now() - start;
            longest = std::max(longest, std::chrono::duration<double>(took).count());
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        return longest;
    }
    bool Downloading() const { return gameplay_->isDownloading; }
    // Only starts the download. The caller must go on stepping frames and watch Downloading() for
    // the end, which is why the callback is empty.
    void StartDownload() {
        QuizCore::UserGameData::currentPackage = pack_;
        gameplay_->DownloadPackage(pack_, 0, [] {});
    }
    const std::shared_ptr<QuizCore::PackageData>& pack() const { return pack_; }

  private:
    // Turns an asynchronous request into a blocking one by stepping frames until it is done or 10
    // seconds have passed. With exceptions turned off, a body that is not JSON gives a discarded
    // value instead of a throw.
    nlohmann::json Post(const char* path, const HttpForm& form) {
        auto request = HttpClient::Post(APIConstant::Url(path), form);
        RunFrames([&] { return request->IsDone(); }, 10);
        return nlohmann::json::parse(request->ResponseBody(), nullptr, false);
    }
    // Accepts an id sent either way: the string "42" and the number 42 both give 42, whereas dump
    // alone would keep the quotes of the string.
    static std::string Text(const nlohmann::json& v) {
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    void Register() {
        const auto reply =
            Post(APIConstant::registerDeviceUrl, HttpForm()
                                                     .AddField("identity_id", "bench")
                                                     .AddField("token", "")
                                                     .AddField("device_type", "linux")
                                                     .AddField("ip_address", "127.0.0.1"));
        QuizCore::UserData::id = Text(reply["data"]["id"]);
    }
    void ChooseLargestPaidPack() {
        const auto reply = Post(APIConstant::getTotalPacksUrl,
                                HttpForm().AddField("user_id", QuizCore::UserData::id));
        std::uintmax_t largest = 0;
        for (const auto& json : reply["packages"]) {
            auto pack = QuizController::QuizPacksController::PaserPackageData(json);
            // Each listed pack is registered, even one that has no archive on disk and so can't be
            // chosen below.
            QuizCore::PackageListData::allPackageList.push_back(pack);
            const auto archive = Files::DefaultAssetsDir().parent_path() / "content/build/packs" /
                                 (pack->package_slug + ".zip");
            std::error_code ec;
            const auto size = fs::file_size(archive, ec);
            // A missing archive sets ec and drops out. The size on disk alone decides, and the
            // first of equal sizes wins.
            if (!ec && size > largest) {
                largest = size;
                pack_ = pack;
            }
        }
        if (!pack_) {
            std::fprintf(stderr, "no paid pack in the catalogue\n");
            std::exit(1);
        }
        pack_->package_price = 0;  // the frames are the point, not the balance
        std::printf("frames: pack %s from %s\n", pack_->package_slug.c_str(),
                    server_->Origin().c_str());
    }

    fs::path dir_;
    std::unique_ptr<Testing::ServerProcess> server_;
    std::unique_ptr<Loop> loop_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    // Not owned: the component belongs to scene_ and must not be used once the scene is reset.
    QuizController::GameplayController* gameplay_ = nullptr;
    QuizController::QuizPacksController packs_;
    std::shared_ptr<QuizCore::PackageData> pack_;
};

// Built by the first frame benchmark that runs, so a filter that selects only the unpacking ones
// starts no server. Later callers share the same rig and whatever state it is in.
FrameRig& Rig() {
    static FrameRig rig;
    return rig;
}

void BM_LongestFrameWhileDownloadingAndUnpacking(benchmark::State& state) {
    FrameRig& rig = Rig();
    double worst = 0;
    for (auto _ : state) {
        rig.StartDownload();
        // Ends when the game itself clears its downloading flag, or after 20 seconds, in which
        // case the run is marked as an error.
        const double longest = rig.RunFrames([&] { return !rig.Downloading(); }, 20);
        if (rig.Downloading()) state.SkipWithError("the download did not end");
        // Reports the longest frame as the iteration's time, in place of the length of the whole
        // download.
        state.SetIterationTime(longest);
        worst = std::max(worst, longest);
    }
    // Converted from seconds to milliseconds. Longest frames of 4, 5, 4, 6 and 4 ms give a
    // reported time of 4.6 and a worst_ms of 6.
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_LongestFrameWhileDownloadingAndUnpacking)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_LongestFrameIdle(benchmark::State& state) {
    FrameRig& rig = Rig();
    double worst = 0;
    for (auto _ : state) {
        // The condition never holds, so the full 1.5 seconds are used, about 90 frames.
        const double longest = rig.RunFrames([] { return false; }, 1.5);
        state.SetIterationTime(longest);
        worst = std::max(worst, longest);
    }
    state.counters["worst_ms"] = worst * 1000;
}
// The count is fixed because the library would otherwise repeat until the reported times add up to
// its minimum. At 4 ms a run, half a second would take 125 runs of 1.5 seconds each.
BENCHMARK(BM_LongestFrameIdle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Times are the mean over the runs of each run's longest frame; worst_ms is the longest of all.
// What a frame costs when the unpacking runs inside it, as it would without the worker.
void BM_LongestFrameUnpackingInline(benchmark::State& state) {
    FrameRig& rig = Rig();
    const fs::path archive = Data().archive;
    // Must follow the call to Rig(), whose constructor points the data directory at the temporary
    // one.
    const fs::path out = Files::DataDir() / "inline";
    for (auto _ : state) {
        bool ran = false;
        // ran turns true during the first frame and is checked before a second, so exactly one
        // frame is stepped and its time, unpacking included, is the result.
        const double longest = rig.RunFrames(
            [&] { return ran; }, 5,
            [&] {
                ZipExtractor::Extract(archive, out, false, ZipExtractor::Limits::ForPack(100));
                ran = true;
            });
        state.SetIterationTime(longest);
    }
}
BENCHMARK(BM_LongestFrameUnpackingInline)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so anything left over is a mistyped option
    // and ends the run before any work is done.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Data();
    // A row holds a label, then the benchmark whose time is divided, then the one it is divided
    // by: 300 ms for unzip and 200 ms for ours is 1.5. The names are plain strings that must match
    // the registered functions, so renaming a benchmark means changing its rows too.
    RatioReporter reporter({
        {"speed vs unzip -o -q (unzip time / ours)", "BM_UnzipCommand", "BM_ZipExtractor"},
        {"speed vs unzip then fsync (its time / ours)", "BM_UnzipCommandThenFsync",
         "BM_ZipExtractor"},
        {"speed vs cat of the archive (cat time / ours)", "BM_CatArchive", "BM_ZipExtractor"},
        {"speed vs cat then fsync (its time / ours)", "BM_CatArchiveThenFsync", "BM_ZipExtractor"},
        {"speed over an old pack vs unzip -o -q (unzip time / ours)", "BM_UnzipCommand",
         "BM_ZipExtractorOverOldPack"},
        {"longest frame downloading+unpacking / idle",
         "BM_LongestFrameWhileDownloadingAndUnpacking", "BM_LongestFrameIdle"},
        {"longest frame unpacking inline / on the worker", "BM_LongestFrameUnpackingInline",
         "BM_LongestFrameWhileDownloadingAndUnpacking"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
