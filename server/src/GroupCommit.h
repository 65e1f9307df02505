#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ConnectionPool;
class Database;

// Group commit for the answer reports. With synchronous=FULL every commit waits for the disk,
// and a report holds the write lock for far less time than that wait. So one committer thread
// takes every report waiting into one transaction: each report in a savepoint of its own (a
// refused one rolls back alone), one commit, one sync. Each report is answered only once that
// commit has returned, so an acknowledged report is on disk. Reports that arrive while a group
// is written wait for the next one; no request thread waits meanwhile.
class GroupCommit {
  public:
    // Runs inside the shared transaction; throws to refuse (InputError) or fail (DatabaseError).
    using Work = std::function<std::string(Database&)>;
    // Called on the committer thread once the work's group is durable (error empty), or with
    // what the work threw, or with the DatabaseError of a group that could not commit.
    using Done = std::function<void(std::string reply, std::exception_ptr error)>;

    static constexpr std::size_t MaxBatch = 256;
    // Clients answered by one commit send their next reports together: a group gathers while
    // reports keep arriving at most GatherGap apart, up to MaxGather in all, so that the first
    // of a burst does not take a commit of its own.
    static constexpr std::chrono::microseconds GatherGap{100};
    static constexpr std::chrono::microseconds MaxGather{1000};

    // writeMutex is the lock every writer of this server takes before it begins.
    GroupCommit(ConnectionPool& pool, std::mutex& writeMutex);
    // Writes what was submitted before it, then stops the committer.
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    void Submit(Work work, Done done);
    // Submit and wait: the reply once durable, or rethrows the error.
    std::string Run(Work work);

    // Transactions committed so far, and reports waiting for one.
    std::uint64_t Commits() const;
    std::size_t Waiting() const;

  private:
    struct Item {
        Work work;
        Done done;
        std::string reply;
        std::exception_ptr error;
    };

    void Commit();
    void RunBatch(std::deque<Item>& batch);

    ConnectionPool& pool_;
    std::mutex& writeMutex_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::uint64_t commits_ = 0;
    std::thread committer_;
};
