// Cost of one frame of the loop under load, as a ratio to an empty frame, and the CPU the
// real-clock loop burns while idling at 60 frames per second.
#include "platform/loop/Loop.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "RatioReporter.h"

using namespace Platform;

namespace {

// Never returns: a resume goes once round the loop and parks at the next co_await, so one started
// copy costs one resume per frame.
Routine Forever() {
    for (;;) co_await NextFrame();
}

void BM_EmptyFrame(benchmark::State& state) {
    Loop loop;
    for (auto _ : state) loop.Step();
}
BENCHMARK(BM_EmptyFrame);

// 10,000 delayed calls far in the future, 1,000 routines resumed every frame, 1,000 tweens.
void BM_LoadedFrame(benchmark::State& state) {
    Loop loop;
    // Sized once and not grown, so the element addresses handed out as owners stay valid. The
    // first 1,000 each own a delayed call, a routine and a tween.
    std::vector<int> owners(10'000);
    for (int i = 0; i < 10'000; ++i) {
        // The due times start at 1,000,000 seconds to keep the calls pending: at 60 frames per
        // second the first would need 60 million frames.
        Invoke(&owners[i], "Later", 1e6 + i, [] {});
    }
    for (int i = 0; i < 1'000; ++i) StartRoutine(&owners[i], Forever());
    double sink = 0;
    for (int i = 0; i < 1'000; ++i) {
        TweenValue(&owners[i], 0, 1, 1e6).OnUpdate([&sink](double v) { sink += v; });
    }
    for (auto _ : state) loop.Step();
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_LoadedFrame);

// User plus system time of the whole process, its threads included: 2 s and 500,000 us count as
// 2.5.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

void BM_RealClockIdle(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        Loop loop(ClockKind::Real, 60);
        int owner = 0;
        // Scheduled before Run(), which holds this thread until the call quits the loop.
        Invoke(&owner, "Quit", seconds, [&] { loop.Quit(); });
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        loop.Run();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        // For example, 0.05 CPU seconds over 10 wall seconds give 0.5.
        state.counters["cpu_percent_of_core"] = 100.0 * (CpuSeconds() - cpu0) / wall;
        state.counters["frames"] = static_cast<double>(loop.FrameCount());
    }
}
BENCHMARK(BM_RealClockIdle)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"loaded frame / empty frame", "BM_LoadedFrame", "BM_EmptyFrame"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
