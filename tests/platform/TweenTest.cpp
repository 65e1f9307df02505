/*
 * Checks the easing curves as plain functions, then runs tweens on a loop with a virtual clock of
 * 60 frames a second. Frames pass only when a case runs them, so the frame of an update or a
 * completion can be named exactly. The tween cases share the loop and one int, whose address alone
 * serves as the target that tweens are found and killed by.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

TEST(EaseTest, CurvesMatchTheirFormulas) {
    struct Case {
        Ease ease;
        double p, expected;
    } cases[] = {
        {Ease::OutExpo, 0.25, 1 - std::pow(2, -2.5)},
        {Ease::OutExpo, 0.5, 1 - std::pow(2, -5)},
        {Ease::OutExpo, 0.75, 1 - std::pow(2, -7.5)},
        {Ease::OutExpo, 1.0, 1.0},
        {Ease::InOutCubic, 0.25, 4 * 0.25 * 0.25 * 0.25},
        {Ease::InOutCubic, 0.5, 0.5},
        {Ease::InOutCubic, 0.75, 1 - std::pow(-2 * 0.75 + 2, 3) / 2},
        {Ease::Linear, 0.3, 0.3},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::OutCubic, 0.5, 0.875},
        {Ease::InOutQuart, 0.25, 8 * std::pow(0.25, 4)},
        {Ease::InOutQuart, 0.75, 1 - std::pow(0.5, 4) / 2},
        {Ease::OutBack, 0.0, 0.0},
        {Ease::OutBack, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.p), c.expected, 1e-12)
            << "ease " << static_cast<int>(c.ease) << " at p=" << c.p;
    }
    // The ends 0 and 1 fit other curves as well; only going past 1 on the way shows that this is
    // the one that overshoots.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7), 1.0) << "ease-out-back overshoots";
}

class TweenTest : public ::testing::Test {
  protected:
    Loop loop{ClockKind::Virtual, 60};
    int target = 0;
};

TEST_F(TweenTest, DelayedTweenReachesItsEndExactlyOnceAndCompletesOnce) {
    std::vector<std::pair<std::int64_t, double>> updates;
    int completions = 0;
    std::int64_t completedIn = 0;
    TweenValue(&target, 0, 100, 0.5)
        .SetDelay(0.05)
        .SetEase(Ease::Linear)
        .OnUpdate([&](double v) { updates.emplace_back(loop.FrameCount(), v); })
        .OnComplete([&] {
            ++completions;
            completedIn = loop.FrameCount();
        });
    loop.RunFor(2);
    ASSERT_FALSE(updates.empty());
    // The delay of 0.05 s is 3 frames and the duration of 0.5 s is 30, so the first update comes
    // in frame 3 and the last in frame 33.
    EXPECT_EQ(updates.front().first, 3) << "first update in the first frame at or after the delay";
    EXPECT_DOUBLE_EQ(updates.front().second, 0.0);
    int ends = 0;
    // Compared without a tolerance: the last update must give the end value itself, and no earlier
    // one may reach it.
    for (auto& [frame, v] : updates) ends += (v == 100.0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(updates.back(), (std::pair<std::int64_t, double>{33, 100.0}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedIn, 33);
    EXPECT_FALSE(loop.GetTweens().IsTweening(&target));
}

TEST_F(TweenTest, DefaultEaseIsExponentialOut) {
    std::vector<double> values;
    TweenValue(&target, 0, -1080, 0.5).OnUpdate([&](double v) { values.push_back(v); });
    loop.RunFor(1);
    // Made before the first frame, so frames 1..30 report p = 1/30 .. 1.
    ASSERT_EQ(values.size(), 30u);
    // The 15th update is p = 0.5, where the curve has covered 1 - 1/32 of the way: -1046.25 of
    // -1080.
    EXPECT_DOUBLE_EQ(values[14], -1080 * (1 - std::pow(2, -5)));
    EXPECT_DOUBLE_EQ(values.back(), -1080);
}

TEST_F(TweenTest, KillPerTargetStopsWithoutCompletion) {
    int other = 0;
    int completions = 0;
    double last = -1;
    TweenValue(&target, 0, 1, 1).OnComplete([&] { ++completions; });
    TweenValue(&other, 0, 1, 1).OnUpdate([&](double v) { last = v; });
    loop.RunFrames(5);
    KillTweens(&target);
    loop.RunFor(2);
    EXPECT_EQ(completions, 0);
    // The tween on the other target ran on to its end, so the kill touched only its own target.
    EXPECT_DOUBLE_EQ(last, 1.0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    double last = -1;
    int completions = 0;
    TweenValue(&target, 0, 1, 1).OnUpdate([&](double v) { last = v; }).OnComplete([&] {
        ++completions;
    });
    loop.RunFrames(5);
    KillTweens(&target, true);
    // No frame runs after the kill, so both the last update and the completion must happen inside
    // KillTweens.
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, CompletionMayStartTheNextTweenOnTheSameTarget) {
    std::vector<double> ends;
    // The second tween is added from within the first one's completion, while the loop is still
    // busy with it. Ending the first must not take the new one along, though both have the same
    // target.
    TweenValue(&target, 0, 1, 0.1).OnComplete([&] {
        ends.push_back(1);
        TweenValue(&target, 1, 0, 0.1).OnComplete([&] { ends.push_back(0); });
    });
    loop.RunFor(1);
    EXPECT_EQ(ends, (std::vector<double>{1, 0}));
}

TEST_F(TweenTest, UpdateMayKillItsOwnTween) {
    int updates = 0;
    TweenRef ref;
    // The callback captures ref by reference, because ref is assigned only after the whole chain
    // is built. That is in time: the first update comes with the first frame.
    ref = TweenValue(&target, 0, 1, 1).OnUpdate([&](double) {
        if (++updates == 3) ref.Kill();
    });
    loop.RunFor(2);
    EXPECT_EQ(updates, 3);
    EXPECT_FALSE(ref.IsActive());
}

}  // namespace
