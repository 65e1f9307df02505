#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ConnectionPool;
class Database;

// Group commit for the answer reports. With synchronous=FULL every commit waits for the disk,
// and a report holds the write lock for far less time than that wait. So one committer thread
// runs every report waiting in one transaction: each report in a savepoint of its own (a refused
// one rolls back alone), one commit, one sync. Each report is answered only once that commit has
// returned, so an acknowledged report is on disk.
//
// Reports that arrive while a group is written join it; those that arrive during its commit wait
// for the next one. The clients one commit answers send their next reports together, so a group
// stays open until as many reports as the last group held have joined it (or arrivals pause for
// GatherGap, or MaxGather has passed): a lone client is answered at once, and a crowd is not cut
// into a commit for its first report and another for the rest.
class GroupCommit {
  public:
    // Runs inside the shared transaction; throws to refuse (InputError) or fail (DatabaseError).
    using Work = std::function<std::string(Database&)>;
    // Called on the committer thread once the work's group is durable (error empty), or with
    // what the work threw, or with the DatabaseError of a group that could not commit.
    using Done = std::function<void(std::string reply, std::exception_ptr error)>;

    static constexpr std::size_t MaxBatch = 256;
    static constexpr std::chrono::microseconds GatherGap{100};
    static constexpr std::chrono::microseconds MaxGather{1000};

    // writeMutex is the lock every writer of this server takes before it begins: for a store
    // with one writer at a time, served by one committer.
    GroupCommit(ConnectionPool& pool, std::mutex& writeMutex);
    // For a store whose writers run side by side, where each statement is a round trip: several
    // committers each fill and commit groups of their own from the one queue.
    GroupCommit(ConnectionPool& pool, int committers);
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
    // The sizes of the groups committed, a histogram in the Prometheus text format.
    std::string Metrics() const;

  private:
    struct Item {
        Work work;
        Done done;
        std::string reply;
        std::exception_ptr error;
    };

    GroupCommit(ConnectionPool& pool, std::mutex* writeMutex, int committers);
    void Commit();
    // Runs the first report and every one that joins it, and commits; the batch ends up holding
    // each report with its outcome. expected is the size of this committer's last group.
    void RunGroup(std::unique_lock<std::mutex>& lock, std::vector<Item>& batch,
                  std::size_t& expected);
    // Runs one report in a savepoint of its own, keeping its reply or what it threw.
    static void RunOne(Database& db, Item& item);

    ConnectionPool& pool_;
    std::mutex* writeMutex_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Item> queue_;
    // Committed groups by size: up to 1, 2, 4, ... 256 reports (MaxBatch).
    static constexpr std::size_t SizeBuckets = 9;
    std::array<std::uint64_t, SizeBuckets> groupSizes_{};
    std::uint64_t groupedReports_ = 0;
    bool stopping_ = false;
    std::uint64_t commits_ = 0;
    std::vector<std::thread> committers_;
};
