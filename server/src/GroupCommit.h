#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

class ConnectionPool;
class Database;

// Group commit for the answer reports. With synchronous=FULL every commit waits for the disk,
// and a report holds the write lock for far less time than that wait. So reports that arrive
// while a commit is on its way queue up, and the next of them to run takes every report waiting
// into one transaction: each report in a savepoint of its own (a refused one rolls back alone),
// one commit, one sync. Each caller gets its reply only once that commit has returned, so an
// acknowledged report is on disk. A lone report waits GatherGap for company, no more.
class GroupCommit {
  public:
    // Runs inside the shared transaction; throws to refuse (InputError) or fail (DatabaseError).
    using Work = std::function<std::string(Database&)>;

    static constexpr std::size_t MaxBatch = 256;
    // A group gathers while reports keep arriving at most this far apart, up to MaxGather in all.
    static constexpr std::chrono::microseconds GatherGap{100};
    static constexpr std::chrono::microseconds MaxGather{1000};

    // writeMutex is the lock every writer of this server takes before it begins.
    GroupCommit(ConnectionPool& pool, std::mutex& writeMutex);

    // The work's reply once its transaction is durable. Rethrows what the work threw; throws
    // DatabaseError when the shared transaction could not begin or commit.
    std::string Run(Work work);

    // Transactions committed so far, and reports waiting for one.
    std::uint64_t Commits() const;
    std::size_t Waiting() const;

  private:
    struct Item {
        Work work;
        std::string reply;
        std::exception_ptr error;
        bool done = false;
    };

    void RunBatch(std::deque<Item*>& batch);

    ConnectionPool& pool_;
    std::mutex& writeMutex_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a group is done: its callers return, one may lead
    std::condition_variable arrived_;  // a report joined the queue of a gathering leader
    std::deque<Item*> queue_;
    bool leading_ = false;
    std::uint64_t commits_ = 0;
};
