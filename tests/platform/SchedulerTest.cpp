/*
 * Pins down when delayed and repeating calls run on a virtual loop of 60 frames a second, and in
 * what order. The tests queue callbacks through Invoke or InvokeRepeating, step the loop by frames
 * or seconds, then check the frame numbers, names or counts the callbacks left behind. An owner's
 * address and a name together identify a call, which is how cancelling and IsInvoking find it. The
 * later tests change the queue from inside a running call, drop an owner and throw from a
 * callback.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

class SchedulerTest : public ::testing::Test {
  protected:
    Loop loop{ClockKind::Virtual, 60};
    int owner = 0;
    std::vector<std::int64_t> frames;  // frame numbers in which calls ran
    std::vector<std::string> order;
    void Record() { frames.push_back(loop.FrameCount()); }
};

TEST_F(SchedulerTest, HalfSecondCallRunsInFrameThirty) {
    Invoke(&owner, "Go", 0.5, [&] { Record(); });
    loop.RunFrames(29);
    EXPECT_TRUE(frames.empty()) << "ran before frame 30";
    loop.RunFrames(1);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{30}));
    loop.RunFrames(60);
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(SchedulerTest, DueTimesLandOnTheFirstFrameAtOrAfterThem) {
    // A call runs in the first frame whose time reaches its delay, but never before frame 1: 0.017
    // s is 1.02 frames, so frame 2, while 0.3 s is 18 frames and must not slip to 19 through
    // rounding.
    struct Case {
        double delay;
        std::int64_t frame;
    } cases[] = {{0.0, 1}, {1.0 / 60, 1}, {0.01, 1}, {0.017, 2}, {0.3, 18}, {1.1, 66}, {2.0, 120}};
    for (const Case& c : cases) {
        // Only this loop is stepped, so a call that landed in the fixture's loop, which is still
        // alive, would leave ran at -1.
        Loop fresh{ClockKind::Virtual, 60};
        std::int64_t ran = -1;
        Invoke(&owner, "X", c.delay, [&] { ran = fresh.FrameCount(); });
        fresh.RunFrames(200);
        EXPECT_EQ(ran, c.frame) << "delay " << c.delay;
    }
}

TEST_F(SchedulerTest, CancelByNameBeforeItIsDueStopsIt) {
    Invoke(&owner, "Go", 0.5, [&] { Record(); });
    Invoke(&owner, "Other", 0.5, [&] { order.push_back("other"); });
    loop.RunFrames(10);
    EXPECT_TRUE(IsInvoking(&owner, "Go"));
    CancelInvoke(&owner, "Go");
    EXPECT_FALSE(IsInvoking(&owner, "Go"));
    EXPECT_TRUE(IsInvoking(&owner, "Other"));
    loop.RunFrames(60);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(order, (std::vector<std::string>{"other"}));
}

TEST_F(SchedulerTest, CancelOnlyTouchesItsOwner) {
    int other = 0;
    Invoke(&owner, "Go", 0.1, [&] { order.push_back("mine"); });
    Invoke(&other, "Go", 0.1, [&] { order.push_back("theirs"); });
    CancelInvoke(&owner, "Go");
    loop.RunFrames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"theirs"}));
}

TEST_F(SchedulerTest, RepeatingCallRunsAtOneThreeAndFiveSeconds) {
    InvokeRepeating(&owner, "Tick", 1.0, 2.0, [&] { Record(); });
    // 330 frames: runs at 60, 60 + 120 and 180 + 120; the next, at 420, lies beyond the end.
    loop.RunFor(5.5);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{60, 180, 300}));
    EXPECT_TRUE(IsInvoking(&owner, "Tick"));
}

TEST_F(SchedulerTest, RepeatingCallCanCancelItself) {
    int runs = 0;
    InvokeRepeating(&owner, "Tick", 0.1, 0.1, [&] {
        if (++runs == 3) CancelInvoke(&owner, "Tick");
    });
    loop.RunFor(2);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(IsInvoking(&owner, "Tick"));
}

TEST_F(SchedulerTest, CallMadeFromACallNeverRunsInTheSameStep) {
    Invoke(&owner, "First", 0.5, [&] {
        Record();
        // Already due when made in frame 30, yet it has to wait for frame 31.
        Invoke(&owner, "Second", 0.0, [&] { Record(); });
    });
    loop.RunFrames(31);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{30, 31}));
}

TEST_F(SchedulerTest, SameFrameCallsRunByDueTimeThenByOrderMade) {
    Invoke(&owner, "C", 0.01, [&] { order.push_back("C"); });   // due at 0.01
    Invoke(&owner, "A", 0.005, [&] { order.push_back("A"); });  // due earlier, made later
    Invoke(&owner, "B1", 0.01, [&] { order.push_back("B1"); });
    Invoke(&owner, "B2", 0.01, [&] { order.push_back("B2"); });
    // One frame lasts about 0.0167 s, so all four calls fall due in it and only the sorting
    // decides their order.
    loop.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "B1", "B2"}));
}

TEST_F(SchedulerTest, CallCancellingALaterCallOfTheSameStep) {
    Invoke(&owner, "A", 0.1, [&] {
        order.push_back("A");
        // Both calls are due in frame 6 and A was made first, so B is cancelled after the step has
        // begun but before its turn.
        CancelInvoke(&owner, "B");
    });
    Invoke(&owner, "B", 0.1, [&] { order.push_back("B"); });
    loop.RunFrames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"A"}));
}

TEST_F(SchedulerTest, ForgettingTheOwnerEndsItsCalls) {
    Invoke(&owner, "A", 0.1, [&] { order.push_back("A"); });
    InvokeRepeating(&owner, "B", 0.1, 0.1, [&] { order.push_back("B"); });
    loop.ForgetOwner(&owner);
    loop.RunFrames(30);
    EXPECT_TRUE(order.empty());
    // The calls must leave the queue, not just stay silent.
    EXPECT_EQ(loop.Invokes().PendingCount(), 0u);
}

}  // namespace

namespace {

TEST_F(SchedulerTest, ThrowingCallIsLoggedAndTheNextCallsStillRun) {
    Platform::LogCapture log;
    Invoke(&owner, "Broken", 0.1, [] { throw std::runtime_error("reply broke"); });
    Invoke(&owner, "After", 0.1, [&] { order.push_back("after"); });
    loop.RunFrames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(log.Contains("Delayed call Broken ended by an exception: reply broke"));
}

}  // namespace
