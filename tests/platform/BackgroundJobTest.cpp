/*
 * Exercises jobs run on a worker thread and the routines that wait for them on the loop. A routine
 * starts a job, suspends on WaitFor and goes on once the job is done, while plain code can block
 * on the job's Wait instead. On the real clock a waiter resumes from Loop::Step, so the test has
 * to keep stepping; on the virtual clock no step is needed. The remaining tests pin the worker's
 * order, a job that outlives its last handle, and an exception that stays with its job.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/BackgroundJob.h"
#include "platform/loop/Loop.h"

using namespace Platform;

namespace {

// Work that takes a while, so that a frame comes before it is done.
void Busy(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TEST(BackgroundJobTest, WorkRunsOnTheWorkerAndRoutinesSeeItInTheOrderItWasStarted) {
    // The real clock, stepped by hand: nothing waits for a job, routines resume when it is done.
    Loop loop(ClockKind::Real, 60);
    int owner = 0;
    std::vector<std::string> seen;
    // Atomic because the jobs increment it on the worker, while seen is touched only by routines
    // that the loop resumes.
    std::atomic<int> offTheLoop{0};
    const auto start = [&](std::string name, int milliseconds) {
        // The routine's lambda takes everything as parameters and captures nothing: parameters are
        // copied into the coroutine's frame, whereas captures would die with the temporary lambda
        // at the first suspension.
        StartRoutine(&owner,
                     [](std::string name, int milliseconds, std::vector<std::string>& seen,
                        std::atomic<int>& offTheLoop) -> Routine {
                         const auto job = BackgroundJob::Start([milliseconds, &offTheLoop] {
                             Busy(milliseconds);
                             if (BackgroundJob::OnWorkerThread()) ++offTheLoop;
                         });
                         co_await WaitFor(*job);
                         seen.push_back(name);
                     }(std::move(name), milliseconds, seen, offTheLoop));
    };
    // The first takes longest: run at once, the others would end first.
    start("first", 60);
    start("second", 1);
    start("third", 20);
    EXPECT_TRUE(seen.empty()) << "a job's waiter resumed before the loop stepped";
    // Bounds the loop below, so a job that never finishes fails the comparison after ten seconds
    // instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        loop.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(offTheLoop.load(), 3);
    EXPECT_FALSE(BackgroundJob::OnWorkerThread());
}

TEST(BackgroundJobTest, OnTheVirtualClockAJobIsDoneByTheTimeAnyoneAsks) {
    Loop loop;
    int owner = 0;
    std::int64_t resumedIn = -1;
    StartRoutine(&owner, [](Loop& loop, std::int64_t& resumedIn) -> Routine {
        const auto job = BackgroundJob::Start([] { Busy(30); });
        co_await WaitFor(*job);
        resumedIn = loop.FrameCount();
    }(loop, resumedIn));
    // No Step has been called, so the frame count is still 0; the initial -1 would show a routine
    // that is still suspended.
    EXPECT_EQ(resumedIn, 0) << "the routine went on in the frame it started the job";
}

TEST(BackgroundJobTest, AJobNobodyWaitsForStillRunsToItsEnd) {
    std::atomic<bool> ended{false};
    std::weak_ptr<BackgroundJob> watch;
    {
        const auto job = BackgroundJob::Start([&ended] {
            Busy(20);
            ended = true;
        });
        watch = job;
    }
    // A later job ends after it: the worker runs them in order.
    BackgroundJob::Start([] {})->Wait();
    EXPECT_TRUE(ended.load());
}

TEST(BackgroundJobTest, AnExceptionEndsOnlyItsJob) {
    const auto failing = BackgroundJob::Start([] { throw std::runtime_error("no room"); });
    const auto next = BackgroundJob::Start([] {});
    // Wait returns normally for a job that threw; the exception's text is found in Error, which is
    // empty for a job that succeeded.
    failing->Wait();
    next->Wait();
    EXPECT_EQ(failing->Error(), "no room");
    EXPECT_EQ(next->Error(), "");
}

}  // namespace
