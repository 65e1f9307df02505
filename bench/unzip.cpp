// Unpacking the largest shipped pack archive with ZipExtractor against Info-ZIP's `unzip -o -q`
// and against `cat` copying the archive, all on the same file in the same run. The speed ratios
// are baseline time over ours (above 1: we are faster). ZipExtractor syncs what it wrote to disk
// before the pack directory appears and unzip does not, so `unzip` followed by an fdatasync of
// every file it wrote (and of the directory) is measured too, as the like-for-like durable
// baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/ZipExtractor.h"

extern char** environ;

using namespace Platform;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path dir;
    fs::path archive;
    std::size_t pictures = 0;

    Fixture() {
        const fs::path packs = Files::DefaultAssetsDir().parent_path() / "content/build/packs";
        std::uintmax_t largest = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(packs, ec)) {
            if (entry.path().extension() != ".zip" || entry.file_size() <= largest) continue;
            largest = entry.file_size();
            archive = entry.path();
        }
        if (archive.empty()) {
            std::fprintf(stderr, "no pack archive in %s\n", packs.c_str());
            std::exit(1);
        }
        std::string pattern = (fs::temp_directory_path() / "marlowen-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        const auto probe = ZipExtractor::Extract(archive, dir / "probe", false);
        pictures = probe.filesExtracted;
        std::printf("archive %s: %ju bytes, %zu pictures\n", archive.filename().c_str(), largest,
                    pictures);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Runs the command; with `output`, its standard output goes to that file.
bool Run(std::vector<std::string> args, const fs::path& output = {}) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FreshOutput(benchmark::State& state, const fs::path& out) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
}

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

void BM_CatArchive(benchmark::State& state) {
    const fs::path out = Data().dir / "cat";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"cat", Data().archive.string()}, out / "copy.zip")) {
            state.SkipWithError("cat failed");
        }
    }
}
BENCHMARK(BM_CatArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommand(benchmark::State& state) {
    const fs::path out = Data().dir / "unzip";
    for (auto _ : state) {
        FreshOutput(state, out);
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
        FreshOutput(state, parent);
        const auto result =
            ZipExtractor::Extract(Data().archive, out, false,
                                  ZipExtractor::Limits::ForPack(static_cast<int>(Data().pictures)));
        if (!result.ok || result.filesExtracted != Data().pictures) {
            state.SkipWithError(result.error.c_str());
        }
    }
}
BENCHMARK(BM_ZipExtractor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pack downloaded again: the old directory is replaced whole and removed.
void BM_ZipExtractorOverOldPack(benchmark::State& state) {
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

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Data();
    RatioReporter reporter({
        {"speed vs unzip -o -q (unzip time / ours)", "BM_UnzipCommand", "BM_ZipExtractor"},
        {"speed vs unzip then fsync (its time / ours)", "BM_UnzipCommandThenFsync",
         "BM_ZipExtractor"},
        {"speed vs cat of the archive (cat time / ours)", "BM_CatArchive", "BM_ZipExtractor"},
        {"speed over an old pack vs unzip -o -q (unzip time / ours)", "BM_UnzipCommand",
         "BM_ZipExtractorOverOldPack"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
