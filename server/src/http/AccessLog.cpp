/*
 * Gathers log lines in memory and hands them in batches to one writer thread. Write appends under
 * the mutex and wakes the writer; Writer swaps the buffer out and writes with the mutex free, so
 * callers can go on appending meanwhile. Batches are numbered as they are taken, which lets Flush
 * wait for the one that holds its lines.
 */
#include "http/AccessLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

AccessLog::AccessLog(int fd, std::size_t flushBytes, std::chrono::milliseconds flushEvery)
    : fd_(fd), flushBytes_(std::max<std::size_t>(flushBytes, 1)), flushEvery_(flushEvery) {
    held_.reserve(flushBytes_ + 256);
    writer_ = std::thread([this] { Writer(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void AccessLog::Write(std::string_view line) {
    std::unique_lock lock(mutex_);
    // With the defaults, callers wait once 16 times 64 KiB, 1 MiB, is held.
    written_.wait(lock,
                  [this] { return stopping_ || held_.size() < MaxHeldBatches * flushBytes_; });
    const bool wasEmpty = held_.empty();
    if (wasEmpty) oldest_ = std::chrono::steady_clock::now();
    held_.append(line);
    // The writer hears of the first line (to start its clock) and of a full batch, not of every
    // line in between.
    const bool filled = held_.size() >= flushBytes_ && held_.size() - line.size() < flushBytes_;
    if (wasEmpty || filled) {
        lock.unlock();
        wake_.notify_one();
    }
}

void AccessLog::Flush() {
    std::unique_lock lock(mutex_);
    // Lines still held go out as the next batch, taken_ + 1; with none held, the batch taken last
    // is the one to wait for.
    const std::uint64_t target = taken_ + (held_.empty() ? 0 : 1);
    if (done_ >= target) return;
    flushAsked_ = true;
    wake_.notify_one();
    written_.wait(lock, [this, target] { return done_ >= target; });
}

void AccessLog::Writer() {
    std::string batch;
    batch.reserve(flushBytes_ + 256);
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stopping_ && !flushAsked_ && held_.size() < flushBytes_) {
            if (held_.empty()) {
                wake_.wait(lock);
            } else if (wake_.wait_until(lock, oldest_ + flushEvery_) == std::cv_status::timeout) {
                break;
            }
        }
        flushAsked_ = false;
        if (held_.empty()) {
            if (stopping_) return;
            continue;
        }
        // held_ gets the emptied batch back with its capacity, so two buffers serve in turn.
        batch.swap(held_);
        const std::uint64_t id = ++taken_;
        lock.unlock();
        WriteOut(batch);
        batch.clear();
        lock.lock();
        done_ = id;
        written_.notify_all();
    }
}

void AccessLog::WriteOut(const std::string& batch) const {
    std::size_t at = 0;
    while (at < batch.size()) {
        const auto written = ::write(fd_, batch.data() + at, batch.size() - at);
        if (written < 0 && errno == EINTR) continue;
        // A log that cannot be written (closed, full) must not stop the server.
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}
