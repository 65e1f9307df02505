/*
 * Runs closures one at a time on a single thread and lets other threads poll or block until each
 * has ended. Start wraps the closure in a shared job and queues it; the worker's loop pops it and
 * calls Run with the queue unlocked, so more work can be queued meanwhile. The queue's mutex is
 * separate from each job's own, which guards the signal Wait sleeps on.
 */
#include "platform/loop/BackgroundJob.h"

#include <deque>
#include <exception>
#include <thread>

#include "platform/loop/Loop.h"

namespace Platform {

// The one worker thread, started with the first job and joined at exit once its queue is empty.
class BackgroundWorker {
  public:
    static BackgroundWorker& Get() {
        static BackgroundWorker worker;
        return worker;
    }
    ~BackgroundWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    void Queue(std::shared_ptr<BackgroundJob> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
        }
        wake_.notify_one();
    }
    std::thread::id id() const { return id_.load(); }

  private:
    void Work() {
        id_ = std::this_thread::get_id();
        for (;;) {
            // Scoped to one pass, so the worker gives up its reference after Run instead of
            // holding the job while it sleeps.
            std::shared_ptr<BackgroundJob> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Stopping still finishes what was queued: a picture's cache write must land.
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->Run();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<BackgroundJob>> queue_;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
};

std::shared_ptr<BackgroundJob> BackgroundJob::Start(std::function<void()> work) {
    auto job = std::make_shared<BackgroundJob>();
    job->work_ = std::move(work);
    BackgroundWorker::Get().Queue(job);
    return job;
}

void BackgroundJob::Run() {
    try {
        work_();
    } catch (const std::exception& e) {
        error_ = e.what();
    } catch (...) {
        error_ = "unknown exception";
    }
    // What the work captured goes here, on the worker, not on whichever thread drops the job.
    work_ = nullptr;
    {
        // Without the lock, the store and notify could fall between a waiter's check and its
        // sleep, and the waiter would never wake.
        std::lock_guard lock(mutex_);
        // Release pairs with the acquire loads: whoever reads true also sees error_ and what the
        // work wrote.
        done_.store(true, std::memory_order_release);
    }
    ended_.notify_all();
}

bool BackgroundJob::IsDone() const {
    if (done_.load(std::memory_order_acquire)) return true;
    if (Loop::HasCurrent() && Loop::Current().Kind() == ClockKind::Virtual) Wait();
    return done_.load(std::memory_order_acquire);
}

void BackgroundJob::Wait() const {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_.load(std::memory_order_acquire); });
}

bool BackgroundJob::OnWorkerThread() {
    // Until the worker has started, its id is the default one, which matches no running thread, so
    // this gives false.
    return std::this_thread::get_id() == BackgroundWorker::Get().id();
}

}  // namespace Platform
