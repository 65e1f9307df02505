#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

// Something that registers a hook and removes it when it goes, as the scene and the host do.
struct Hooked {
    Hooked(Loop& loop, std::vector<std::string>& trace) : loop(loop) {
        handle = loop.AddHook(LoopPhase::Update, [this, &trace] { trace.push_back(name); });
    }
    ~Hooked() { loop.RemoveHook(handle); }
    Loop& loop;
    int handle;
    std::string name = "second";
};

TEST(LoopTest, AHookRemovedByAnEarlierHookOfTheSamePhaseIsNotCalled) {
    Loop loop;
    std::vector<std::string> trace;
    std::unique_ptr<Hooked> second;
    loop.AddHook(LoopPhase::Update, [&] {
        trace.push_back("first");
        second.reset();  // the owner of the next hook goes, its hook with it
    });
    second = std::make_unique<Hooked>(loop, trace);
    int added = 0;
    loop.AddHook(LoopPhase::Update, [&] {
        if (added++ == 0) loop.AddHook(LoopPhase::Update, [&] { trace.push_back("added"); });
    });
    loop.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
    loop.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "first", "added"}))
        << "a hook added during a phase runs from the next frame";
}

// What the loop rests on after one frame, for each kind of thing that may be waiting.
TEST(LoopTest, RestsOnlyWhileNothingMovesAndKnowsWhenTheNextThingIsDue) {
    const Ticks frame = TicksPerSecond / 60;
    struct Case {
        const char* name;
        std::function<void(Loop&, int&)> arrange;  // run before the frame
        bool atRest;
        Ticks due;  // after the frame; NeverTicks for nothing due
    };
    const Case cases[] = {
        {"nothing at all", [](Loop&, int&) {}, true, NeverTicks},
        {"a delayed call in 2 s", [](Loop&, int& owner) { Invoke(&owner, "Later", 2.0, [] {}); },
         true, 2 * TicksPerSecond},
        {"a repeating call, first in 1 s, then every 2 s",
         [](Loop&, int& owner) { InvokeRepeating(&owner, "Probe", 1.0, 2.0, [] {}); }, true,
         TicksPerSecond},
        {"a routine waiting 0.5 s",
         [](Loop&, int& owner) {
             StartRoutine(&owner, []() -> Routine { co_await WaitForSeconds(0.5); }());
         },
         true, TicksPerSecond / 2},
        {"a routine waiting for the next frame",
         [](Loop&, int& owner) {
             StartRoutine(&owner, []() -> Routine {
                 for (;;) co_await NextFrame();
             }());
         },
         false, frame},
        {"a routine waiting for a condition",
         [](Loop&, int& owner) {
             StartRoutine(&owner, []() -> Routine { co_await WaitUntil([] { return false; }); }());
         },
         false, frame},
        {"a tween", [](Loop&, int& owner) { TweenValue(&owner, 0, 1, 10); }, false, NeverTicks},
        {"a frame that asked to keep awake",
         [](Loop& loop, int&) { loop.AddHook(LoopPhase::Render, [&loop] { loop.KeepAwake(); }); },
         false, NeverTicks},
        {"work posted after the frame",
         [](Loop& loop, int&) { loop.AddHook(LoopPhase::Cleanup, [&loop] { loop.Post([] {}); }); },
         false, NeverTicks},
    };
    for (const Case& c : cases) {
        Loop loop;
        int owner = 0;
        c.arrange(loop, owner);
        loop.Step();
        EXPECT_EQ(loop.AtRest(), c.atRest) << c.name;
        EXPECT_EQ(loop.NextDue(), c.due) << c.name;
    }
}

TEST(LoopTest, AFrameThatAskedToKeepAwakeLetsTheNextOneRest) {
    Loop loop;
    bool keep = true;
    loop.AddHook(LoopPhase::Update, [&] {
        if (std::exchange(keep, false)) loop.KeepAwake();
    });
    loop.Step();
    EXPECT_FALSE(loop.AtRest());
    loop.Step();
    EXPECT_TRUE(loop.AtRest());
}

// The real clock: a delayed call far apart from the next is reached by resting, not by stepping
// every 1/60 s, and still runs in a frame at or after its time.
TEST(LoopTest, TheRealLoopRestsUntilADelayedCallIsDue) {
    Loop loop(ClockKind::Real, 60);
    int owner = 0;
    double ranAt = -1;
    Invoke(&owner, "Later", 0.3, [&] {
        ranAt = loop.Time();
        loop.Quit();
    });
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ranAt, 0.3);
    EXPECT_GE(wall, 0.29);
    EXPECT_LT(wall, 2.0);
    EXPECT_GE(loop.RestCount(), 1);
    // Stepping at the frame rate would have taken 18 frames or more.
    EXPECT_LE(loop.FrameCount(), 6) << "the loop stepped instead of resting";
}

TEST(LoopTest, WorkPostedFromAnotherThreadEndsARest) {
    Loop loop(ClockKind::Real, 60);
    int owner = 0;
    // Nothing would wake the loop for a minute but the posted work.
    Invoke(&owner, "Far", 60.0, [] {});
    std::thread poster([&loop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loop.Post([&loop] { loop.Quit(); });
    });
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    poster.join();
    EXPECT_LT(wall, 5.0) << "the posted work did not end the rest";
    EXPECT_GE(loop.RestCount(), 1);
}

TEST(LoopTest, TheRealLoopStepsAtTheFrameRateWhileSomethingMoves) {
    Loop loop(ClockKind::Real, 60);
    int owner = 0;
    TweenValue(&owner, 0, 1, 0.25).OnComplete([&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(loop.RestCount(), 0);
    EXPECT_GE(loop.FrameCount(), 10) << "a tween must move every frame";
}

}  // namespace
