/*
 * Runs coroutines on a loop with a virtual clock at 60 frames a second and checks in which frame
 * their waits end. StartRoutine, Invoke and the stop calls take no loop argument, so the fixture's
 * Loop has to exist before a test uses them. Routines note their progress in the fixture's trace
 * as text with the frame number, the test advances the loop, and the trace is compared whole,
 * which checks order and timing together. Guard adds an entry when a coroutine frame is destroyed,
 * so early ends can be seen as well.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

class RoutineTest : public ::testing::Test {
  public:
    Loop loop{ClockKind::Virtual, 60};
    int owner = 0;
    std::vector<std::string> trace;
    void Mark(const std::string& what) {
        trace.push_back(what + "@" + std::to_string(loop.FrameCount()));
    }
};

class FakeTransfer : public PendingOperation {
  public:
    bool done = false;
    bool IsDone() const override { return done; }
};

// The second wait is counted from the frame the first one ended in, so the two add up: 0.7 s is 42
// frames and 0.3 s another 18, which gives first@42 and second@60.
Routine Waits(RoutineTest* t, double first, double second) {
    t->Mark("start");
    co_await WaitForSeconds(first);
    t->Mark("first");
    co_await WaitForSeconds(second);
    t->Mark("second");
}

TEST_F(RoutineTest, SecondsWaitsResumeInTheRightFrames) {
    StartRoutine(&owner, Waits(this, 0.7, 0.3));
    loop.RunFor(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "first@42", "second@60"}));
}

TEST_F(RoutineTest, StartedMidRunWaitsCountFromItsStart) {
    Invoke(&owner, "Later", 10.0 / 60.0, [&] { StartRoutine(&owner, Waits(this, 0.7, 0.0)); });
    loop.RunFor(2);
    // Made in frame 10, due 0.7 s later in frame 52; a zero wait still costs one frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"start@10", "first@52", "second@53"}));
}

Routine Frames(RoutineTest* t) {
    t->Mark("a");
    co_await NextFrame();
    t->Mark("b");
    co_await NextFrame();
    t->Mark("c");
    co_await EndOfFrame();
    t->Mark("end");
    co_await EndOfFrame();
    t->Mark("end2");
}

TEST_F(RoutineTest, NextFrameAndEndOfFrame) {
    loop.RunFrames(3);
    StartRoutine(&owner, Frames(this));
    loop.RunFrames(5);
    // The end-of-frame wait begun in step 5 of frame 5 ends in step 8 of that same frame; one
    // begun in step 8 ends in the next frame's step 8.
    EXPECT_EQ(trace, (std::vector<std::string>{"a@3", "b@4", "c@5", "end@5", "end2@6"}));
}

// The flag is already true when the wait begins, yet the routine goes on in frame 1 rather than at
// once: a WaitUntil costs at least one frame.
TEST_F(RoutineTest, WaitUntilChecksFromTheNextFrame) {
    bool flag = true;
    auto r = [](RoutineTest* t, bool* f) -> Routine {
        co_await WaitUntil([f] { return *f; });
        t->Mark("until");
    };
    StartRoutine(&owner, r(this, &flag));
    loop.RunFrames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"until@1"}));
}

Routine AwaitsTransfer(RoutineTest* t, FakeTransfer* op) {
    co_await WaitFor(*op);
    t->Mark("done");
}

TEST_F(RoutineTest, PendingOperationResumesInTheTransferStep) {
    FakeTransfer op;
    StartRoutine(&owner, AwaitsTransfer(this, &op));
    std::vector<std::string> order;
    loop.AddHook(LoopPhase::Transfers, [&] {
        if (loop.FrameCount() == 5) op.done = true;
        order.push_back("poll");
    });
    // Due in frame 5 as well, so the trace shows the order inside that frame: the hook sets done,
    // the waiting routine resumes, and the delayed call comes after.
    Invoke(&owner, "Due", 5.0 / 60.0, [&] { Mark("invoke"); });
    loop.RunFrames(10);
    EXPECT_EQ(trace, (std::vector<std::string>{"done@5", "invoke@5"}));
}

TEST_F(RoutineTest, StoppedRoutineNeverResumes) {
    RoutineId id = StartRoutine(&owner, Waits(this, 0.5, 0.5));
    loop.RunFrames(10);
    EXPECT_TRUE(loop.GetRoutines().IsRunning(id));
    StopRoutine(id);
    EXPECT_FALSE(loop.GetRoutines().IsRunning(id));
    loop.RunFor(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"start@0"}));
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
    auto r = [](RoutineTest* t, int* o) -> Routine {
        t->Mark("before");
        // The routine is running while it is stopped, so its frame cannot go yet: the step carries
        // on to the co_await, and there the routine ends instead of waiting.
        StopRoutines(o);
        t->Mark("still-in-step");
        co_await NextFrame();
        t->Mark("never");
    };
    StartRoutine(&owner, r(this, &owner));
    loop.RunFrames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"before@0", "still-in-step@0"}));
    EXPECT_EQ(loop.GetRoutines().Count(), 0u);
}

struct Guard {
    std::vector<std::string>* trace;
    // Runs when the coroutine frame holding the guard is destroyed, whether the body ended or was
    // cut off at a wait; the trace must therefore outlive the routine.
    ~Guard() { trace->push_back("destroyed"); }
};

TEST_F(RoutineTest, ForgettingTheOwnerDestroysTheRoutineFrame) {
    auto r = [](std::vector<std::string>* tr) -> Routine {
        Guard g{tr};
        co_await WaitForSeconds(10);
        tr->push_back("resumed");
    };
    StartRoutine(&owner, r(&trace));
    loop.RunFrames(2);
    loop.ForgetOwner(&owner);
    EXPECT_EQ(trace, (std::vector<std::string>{"destroyed"}));
    loop.RunFor(11);
    EXPECT_EQ(trace, (std::vector<std::string>{"destroyed"}));
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
    LogCapture log;
    auto bad = [](RoutineTest* t) -> Routine {
        co_await NextFrame();
        t->Mark("bad");
        throw std::runtime_error("reply broke");
    };
    StartRoutine(&owner, bad(this), "Bad");
    StartRoutine(&owner, Waits(this, 0.1, 0.1));
    loop.RunFor(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "bad@1", "first@6", "second@12"}));
    EXPECT_TRUE(log.Contains("Routine Bad ended by an exception: reply broke"));
}

// A predicate that stops its own routine: the routine must never resume, its frame must go, and
// nothing the predicate still holds may be freed under it.
Routine WaitForFlag(RoutineTest* t, RoutineId* self, bool* stop, bool* flag) {
    Guard g{&t->trace};
    // Lives in the coroutine frame and is read by the predicate after its StopRoutine call, so
    // freeing the frame inside that call would leave the predicate reading a dead string.
    const std::string label = "flag";
    co_await WaitUntil([self, stop, flag, &label] {
        if (*stop) StopRoutine(*self);
        return *flag && !label.empty();
    });
    t->Mark("resumed");
}

TEST_F(RoutineTest, WaitUntilPredicateMayStopItsOwnRoutine) {
    // Answering true after stopping is the harder case: the wait is over by its own condition, but
    // the stop has to win.
    for (const bool flag : {false, true}) {
        trace.clear();
        RoutineId self;
        bool stop = false, value = false;
        self = StartRoutine(&owner, WaitForFlag(this, &self, &stop, &value));
        loop.RunFrames(2);
        EXPECT_EQ(trace, (std::vector<std::string>{}));
        stop = true;
        value = flag;
        loop.RunFrames(3);
        EXPECT_EQ(trace, (std::vector<std::string>{"destroyed"}))
            << "predicate answering " << flag << " after stopping its routine";
        EXPECT_FALSE(loop.GetRoutines().IsRunning(self));
        EXPECT_EQ(loop.GetRoutines().Count(), 0u);
    }
}

TEST_F(RoutineTest, ThrowingPredicateIsLoggedAndEndsOnlyItsRoutine) {
    LogCapture log;
    auto r = [](RoutineTest* t) -> Routine {
        Guard g{&t->trace};
        // Thrown while the predicate is being asked, not in the routine's own body, yet it is
        // handled alike: logged under the routine's name, the frame destroyed, and RunFor returns
        // normally.
        co_await WaitUntil([]() -> bool { throw std::runtime_error("no answer"); });
        t->Mark("resumed");
    };
    StartRoutine(&owner, r(this), "Asker");
    StartRoutine(&owner, Waits(this, 0.1, 0.1));
    EXPECT_NO_THROW(loop.RunFor(1));
    EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "destroyed", "first@6", "second@12"}));
    EXPECT_TRUE(log.Contains("Routine Asker ended by an exception: no answer"));
    EXPECT_EQ(loop.GetRoutines().Count(), 0u);
}

Routine Child(RoutineTest* t) {
    t->Mark("child");
    co_await WaitForSeconds(0.25);
    t->Mark("child-end");
}

Routine Parent(RoutineTest* t) {
    t->Mark("parent");
    // The child's 0.25 s wait ends in frame 15 and the parent goes on in that same frame, so
    // awaiting a routine adds no frame of its own.
    co_await Child(t);
    t->Mark("parent-end");
}

TEST_F(RoutineTest, AwaitingARoutineResumesWhenItEnds) {
    StartRoutine(&owner, Parent(this));
    loop.RunFor(1);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"parent@0", "child@0", "child-end@15", "parent-end@15"}));
}

TEST_F(RoutineTest, StoppingTheParentStopsTheChild) {
    RoutineId id = StartRoutine(&owner, Parent(this));
    loop.RunFrames(2);
    // Just the parent's id is known here; the child suspended inside it goes with it, so its end,
    // due in frame 15, is not reached.
    StopRoutine(id);
    loop.RunFor(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"parent@0", "child@0"}));
    EXPECT_EQ(loop.GetRoutines().Count(), 0u);
}

}  // namespace
