#pragma once
// Work taken off the frame loop. One worker thread runs the jobs one after another, in the order
// they were started, so routines that wait for them (`co_await WaitFor(*job)`, resumed at step 3)
// see them finish in that same order. A job runs to its end even when nobody waits for it any
// longer, and the worker finishes every queued job before the program ends, so a file a job
// writes is never cut off by leaving a screen or by quitting.
//
// On the virtual clock (tests) background work takes no game time: asking whether a job is done
// waits for it, so what a routine does after it lands on the same frame as if it ran inline.
//
// The work may not touch the scene, the loop or any other state of the main thread; it gets what
// it needs by value and leaves its result in what it captured, read once the job is done.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/loop/Routine.h"

namespace Platform {

class BackgroundJob : public PendingOperation {
  public:
    // Queues `work` on the worker. An exception escaping it ends the job, its text kept in Error().
    static std::shared_ptr<BackgroundJob> Start(std::function<void()> work);

    bool IsDone() const override;
    // Blocks until the work has ended.
    void Wait() const;
    // Only once done: why the work threw, or empty.
    const std::string& Error() const { return error_; }

    // The thread that runs the jobs has its own id; tests check that work ran there.
    static bool OnWorkerThread();

    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

  private:
    friend class BackgroundWorker;
    void Run();

    std::function<void()> work_;
    std::string error_;
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
};

}  // namespace Platform
