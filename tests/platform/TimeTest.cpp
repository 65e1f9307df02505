// Seconds become ticks in every wait the loop offers: delayed and repeating calls, routine waits,
// tweens and RunFor. The same time must land in the same frame whether it was written as a float
// or a double, and a time that never comes must never come.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Each way of waiting, as "start a wait of this many seconds at time 0, report the frame in
// which it ended"; `ran` stays -1 while it has not.
struct Waiter {
    const char* name;
    std::function<void(Loop&, double, std::int64_t& ran)> start;
};

Routine WaitThenNote(Loop* loop, double seconds, std::int64_t* ran) {
    co_await WaitForSeconds(seconds);
    *ran = loop->FrameCount();
}

int owner = 0;

const Waiter waiters[] = {
    {"Invoke",
     [](Loop& loop, double s, std::int64_t& ran) {
         Invoke(&owner, "Go", s, [&loop, &ran] { ran = loop.FrameCount(); });
     }},
    {"InvokeRepeating first delay",
     [](Loop& loop, double s, std::int64_t& ran) {
         InvokeRepeating(&owner, "Go", s, 1000, [&loop, &ran] {
             if (ran < 0) ran = loop.FrameCount();
         });
     }},
    {"InvokeRepeating period",
     // First due at once (it runs in frame 1), then one period after time 0: the frame of the
     // second run.
     [](Loop& loop, double s, std::int64_t& ran) {
         auto runs = std::make_shared<int>(0);
         InvokeRepeating(&owner, "Go", 0, s, [&loop, &ran, runs] {
             if (++*runs == 2) ran = loop.FrameCount();
         });
     }},
    {"WaitForSeconds",
     [](Loop& loop, double s, std::int64_t& ran) {
         StartRoutine(&owner, WaitThenNote(&loop, s, &ran));
     }},
    {"tween duration",
     [](Loop& loop, double s, std::int64_t& ran) {
         TweenValue(&owner, 0, 1, s).OnComplete([&loop, &ran] { ran = loop.FrameCount(); });
     }},
    {"tween delay",
     [](Loop& loop, double s, std::int64_t& ran) {
         TweenValue(&owner, 0, 1, 1000).SetDelay(s).OnUpdate([&loop, &ran](double) {
             if (ran < 0) ran = loop.FrameCount();
         });
     }},
    {"RunFor",
     [](Loop& loop, double s, std::int64_t& ran) {
         loop.RunFor(s);
         ran = loop.FrameCount();
     }},
};

std::int64_t FrameOf(const Waiter& waiter, double seconds, std::int64_t frames) {
    Loop loop{ClockKind::Virtual, 60};
    std::int64_t ran = -1;
    waiter.start(loop, seconds, ran);
    while (ran < 0 && loop.FrameCount() < frames) loop.Step();
    return ran;
}

TEST(TimeTest, FloatSecondsLandInTheSameFrameAsDoubleSeconds) {
    struct Case {
        float asFloat;
        double asDouble;
        std::int64_t frame;  // at 60 frames a second
    } cases[] = {
        {0.3f, 0.3, 18},  {1.1f, 1.1, 66},       {2.2f, 2.2, 132}, {0.7f, 0.7, 42},
        {0.05f, 0.05, 3}, {0.1f, 0.1, 6},        {0.4f, 0.4, 24},  {3.25f, 3.25, 195},
        {5.3f, 5.3, 318}, {100.3f, 100.3, 6018},
    };
    for (const Waiter& waiter : waiters) {
        for (const Case& c : cases) {
            EXPECT_EQ(FrameOf(waiter, c.asDouble, c.frame + 5), c.frame)
                << waiter.name << " of " << c.asDouble << " as a double";
            EXPECT_EQ(FrameOf(waiter, c.asFloat, c.frame + 5), c.frame)
                << waiter.name << " of " << c.asDouble << " as a float";
        }
    }
}

TEST(TimeTest, FloatAndDoubleSecondsGiveTheSameTicks) {
    struct Case {
        float asFloat;
        double asDouble;
    } cases[] = {{0.3f, 0.3},   {1.1f, 1.1},        {0.15f, 0.15},     {2.2f, 2.2},
                 {7.77f, 7.77}, {59.9f, 59.9},      {1234.5f, 1234.5}, {0.001f, 0.001},
                 {1e-7f, 1e-7}, {86400.7f, 86400.7}};
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsToTicks(c.asFloat), SecondsToTicks(c.asDouble))
            << "seconds " << c.asDouble;
        EXPECT_EQ(SecondsToTicks(c.asDouble), std::llround(c.asDouble * 60e6)) << c.asDouble;
    }
    // A time that is not a float is left as it is.
    EXPECT_EQ(SecondsToTicks(0.30000001), 18000001);
    EXPECT_EQ(SecondsToTicks(1.0 / 3), 20000000);
    EXPECT_EQ(SecondsToTicks(-0.3f), -18000000);
}

TEST(TimeTest, TimesThatNeverComeNeverRunAndNaNIsLogged) {
    struct Case {
        double seconds;
        bool logged;
    } cases[] = {
        {Infinity, false}, {NaN, true},
        {-NaN, true},      {1e30, false},
        {1e300, false},    {std::numeric_limits<double>::max(), false},
        {1.6e11, false},   {static_cast<double>(std::numeric_limits<float>::infinity()), false},
    };
    for (const Waiter& waiter : waiters) {
        if (std::string(waiter.name) == "RunFor") continue;  // it would run forever, as asked
        for (const Case& c : cases) {
            LogCapture log;
            EXPECT_EQ(FrameOf(waiter, c.seconds, 120), -1) << waiter.name << " of " << c.seconds;
            if (c.logged) {
                EXPECT_TRUE(log.Contains("A time of NaN seconds never comes"))
                    << waiter.name << " of " << c.seconds;
            } else {
                EXPECT_TRUE(log.Lines().empty()) << waiter.name << " of " << c.seconds;
            }
        }
    }
}

TEST(TimeTest, PastTimesRunInTheNextFrame) {
    for (const Waiter& waiter : waiters) {
        const std::string name = waiter.name;
        if (name == "RunFor" || name == "InvokeRepeating period") continue;
        EXPECT_EQ(FrameOf(waiter, -Infinity, 120), 1) << waiter.name;
        EXPECT_EQ(FrameOf(waiter, -1e300, 120), 1) << waiter.name;
    }
}

TEST(TimeTest, DueTimesSaturateInsteadOfWrappingRound) {
    // Late in a very long run a finite but huge delay must not wrap round into the past.
    Scheduler scheduler;
    int runs = 0;
    const Ticks late = std::numeric_limits<Ticks>::max() / 2;
    scheduler.Invoke(&owner, "Huge", late, std::numeric_limits<Ticks>::max() / 2 + 10,
                     [&] { ++runs; });
    scheduler.InvokeRepeating(&owner, "Every", late, 0, std::numeric_limits<Ticks>::max(),
                              [&] { ++runs; });
    scheduler.RunDue(late);
    EXPECT_EQ(runs, 1) << "the repeating call ran once";
    scheduler.RunDue(std::numeric_limits<Ticks>::max() - 1);
    EXPECT_EQ(runs, 1) << "neither the huge delay nor the huge period came round";
    EXPECT_EQ(AddTicks(late, NeverTicks), NeverTicks);
    EXPECT_EQ(AddTicks(-late, -NeverTicks), -NeverTicks);
    EXPECT_EQ(AddTicks(late, -late), 0);
}

}  // namespace
