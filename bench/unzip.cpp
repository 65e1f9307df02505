// Unpacking a pack archive of 30 pictures with ZipExtractor against Info-ZIP's `unzip -q` on the
// same archive, as a ratio measured in the same run. ZipExtractor syncs every file to disk before
// renaming it into place and unzip does not, so `unzip -q` followed by an fdatasync of every file
// it wrote (and of the directory) is measured too, as the like-for-like durable baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/Log.h"
#include "platform/ZipExtractor.h"

extern char** environ;

using namespace Platform;
namespace fs = std::filesystem;

namespace {

constexpr int Pictures = 30;
constexpr std::size_t PictureBytes = 90 * 1024;  // a typical 75%-quality JPEG of the game

struct Fixture {
    fs::path dir;
    fs::path archive;
    std::vector<std::string> pictures;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "marlowen-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        archive = dir / "pack.zip";
        // JPEG data hardly compresses; random bytes behave alike under deflate.
        std::mt19937 random(7);
        for (int i = 0; i < Pictures; ++i) {
            std::string bytes(PictureBytes, '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            pictures.push_back(std::move(bytes));
        }
        int error = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < Pictures; ++i) {
            const std::string name = "picture" + std::to_string(i) + ".jpg";
            zip_source_t* source = zip_source_buffer(za, pictures[i].data(), pictures[i].size(), 0);
            zip_file_add(za, name.c_str(), source, 0);
        }
        zip_close(za);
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

bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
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

void BM_UnzipCommand(benchmark::State& state) {
    const fs::path out = Data().dir / "unzip";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"unzip", "-q", "-o", Data().archive.string(), "-d", out.string()})) {
            state.SkipWithError("unzip failed");
        }
    }
}
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommandThenFsync(benchmark::State& state) {
    const fs::path out = Data().dir / "unzip-sync";
    for (auto _ : state) {
        FreshOutput(state, out);
        if (!Run({"unzip", "-q", "-o", Data().archive.string(), "-d", out.string()})) {
            state.SkipWithError("unzip failed");
        }
        for (const auto& entry : fs::directory_iterator(out)) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY);
            ::fdatasync(fd);
            ::close(fd);
        }
        const int dirFd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dirFd);
        ::close(dirFd);
    }
}
BENCHMARK(BM_UnzipCommandThenFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipExtractor(benchmark::State& state) {
    const fs::path out = Data().dir / "ours";
    for (auto _ : state) {
        FreshOutput(state, out);
        const auto result = ZipExtractor::Extract(Data().archive, out, false);
        if (!result.ok || result.filesExtracted != Pictures)
            state.SkipWithError(result.error.c_str());
    }
}
BENCHMARK(BM_ZipExtractor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Data();
    RatioReporter reporter({
        {"ZipExtractor / unzip -q", "BM_ZipExtractor", "BM_UnzipCommand"},
        {"ZipExtractor / unzip -q then fsync", "BM_ZipExtractor", "BM_UnzipCommandThenFsync"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
