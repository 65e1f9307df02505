#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads running posted jobs in order of arrival.
class WorkerPool {
  public:
    explicit WorkerPool(int threads);
    // Runs what was posted before it, then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once the pool is closing: the job is not run.
    bool Post(std::function<void()> job);
    // Runs every posted job, takes no new one, and joins the threads.
    void Close();

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};
