#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The request log, one line per request. A write of its own per request would be a system call
// on the path of every reply, so lines are held in memory and written in batches by a thread of
// the log's own: once FlushBytes are held, or FlushEvery after the oldest line held arrived, and
// whatever is left when the log is destroyed. A clean stop loses nothing; a crash loses at most
// what arrived in the last FlushEvery.
class AccessLog {
  public:
    static constexpr std::size_t FlushBytes = 64 << 10;
    static constexpr std::chrono::milliseconds FlushEvery{1000};
    // Held before a caller waits for the writer: a log that cannot be written as fast as lines
    // come (a stderr pipe nobody reads) slows requests down instead of growing without end.
    static constexpr std::size_t MaxHeldBatches = 16;

    // Writes to fd, which stays open and the caller's.
    explicit AccessLog(int fd, std::size_t flushBytes = FlushBytes,
                       std::chrono::milliseconds flushEvery = FlushEvery);
    // Writes every line held, then stops the writer.
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Takes one whole line, its newline included; lines are written in the order they came.
    void Write(std::string_view line);
    // Returns once every line taken before it has been written.
    void Flush();

  private:
    void Writer();
    // Writes the batch whole, going on after short writes and interruptions.
    void WriteOut(const std::string& batch) const;

    const int fd_;
    const std::size_t flushBytes_;
    const std::chrono::milliseconds flushEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;     // the writer: a batch is full, a flush or the end is asked
    std::condition_variable written_;  // callers waiting for a batch to be out
    std::string held_;
    std::chrono::steady_clock::time_point oldest_;
    // Batches taken by the writer and written out; a flush waits for the count of its own.
    std::uint64_t taken_ = 0;
    std::uint64_t done_ = 0;
    bool flushAsked_ = false;
    bool stopping_ = false;
    std::thread writer_;
};
