/*
 * Runs the database work of many callers in shared transactions, so that reports arriving together
 * cost one commit. Submit queues an item; a committer thread takes it in RunGroup, runs it in its
 * own savepoint through RunOne and gathers more for a short while. Commit calls the done callbacks
 * only after the group has ended, so a reply without an error is already committed. mutex_ guards
 * the queue, the stop flag and the counters, and is released while work, commits and callbacks
 * run.
 */
#include "store/GroupCommit.h"

#include <sys/prctl.h>

#include <algorithm>
#include <future>

#include "store/ConnectionPool.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Transaction.h"

GroupCommit::GroupCommit(ConnectionPool& pool, std::mutex& writeMutex)
    : GroupCommit(pool, &writeMutex, 1) {}

GroupCommit::GroupCommit(ConnectionPool& pool, int committers)
    : GroupCommit(pool, nullptr, committers) {}

GroupCommit::GroupCommit(ConnectionPool& pool, std::mutex* writeMutex, int committers)
    : pool_(pool), writeMutex_(writeMutex) {
    for (int i = 0; i < std::max(committers, 1); ++i)
        committers_.emplace_back([this] { Commit(); });
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        // Committers leave only on an empty queue, so items queued before the stop are still run
        // and answered.
        stopping_ = true;
    }
    arrived_.notify_all();
    for (auto& committer : committers_) committer.join();
}

void GroupCommit::Submit(Work work, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(done), {}, nullptr});
    }
    arrived_.notify_one();
}

// Blocks until the item's group has ended, then returns the reply or rethrows the error. Called
// from a work or done with a single committer, it would wait for its own thread.
std::string GroupCommit::Run(Work work) {
    std::promise<std::string> result;
    Submit(std::move(work), [&result](std::string reply, std::exception_ptr error) {
        if (error) {
            result.set_exception(error);
        } else {
            result.set_value(std::move(reply));
        }
    });
    return result.get_future().get();
}

void GroupCommit::Commit() {
    // A gather waits tens of microseconds; the default timer slack of 50 us would double that.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    std::unique_lock lock(mutex_);
    std::vector<Item> batch;
    batch.reserve(MaxBatch);
    // Reports the last group held: about as many clients are sending their next one.
    std::size_t expected = 1;
    for (;;) {
        arrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        batch.clear();
        RunGroup(lock, batch, expected);
        lock.unlock();
        // mutex_ is free here, so a done may call Submit; an exception leaving it would end the
        // process.
        for (auto& item : batch) item.done(std::move(item.reply), item.error);
        lock.lock();
    }
}

void GroupCommit::RunOne(Database& db, Item& item) {
    // The savepoint confines a failing item: its writes are undone while the rest of the group can
    // still commit.
    db.Prepare("SAVEPOINT report").Run();
    try {
        item.reply = item.work(db);
        db.Prepare("RELEASE report").Run();
    } catch (...) {
        item.error = std::current_exception();
        // A failure here leaves the transaction unusable: the whole group fails.
        db.Prepare("ROLLBACK TO report").Run();
        db.Prepare("RELEASE report").Run();
    }
}

void GroupCommit::RunGroup(std::unique_lock<std::mutex>& lock, std::vector<Item>& batch,
                           std::size_t& expected) {
    const auto deadline = std::chrono::steady_clock::now() + MaxGather;
    // After a group of 1 the next commits once the queue is empty; after a larger one it holds out
    // for as many. Time spent getting the connection and the write mutex counts towards the
    // deadline.
    const std::size_t wanted = std::clamp<std::size_t>(expected, 1, MaxBatch);
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
    lock.unlock();
    try {
        auto db = pool_.Acquire();
        // Declared between lease and transaction, so the transaction ends before the mutex is
        // released, and the connection goes back last.
        std::unique_lock<std::mutex> writing;
        if (writeMutex_) writing = std::unique_lock(*writeMutex_);
        Transaction transaction(*db, Transaction::Mode::Write);
        RunOne(*db, batch.back());
        lock.lock();
        for (;;) {
            while (!queue_.empty() && batch.size() < MaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
                lock.unlock();
                RunOne(*db, batch.back());
                lock.lock();
            }
            if (batch.size() >= wanted || batch.size() >= MaxBatch || stopping_) break;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) break;
            // Each arrival starts a new GatherGap, but the deadline stays; a gap without one
            // closes the group.
            const bool joined =
                arrived_.wait_until(lock, std::min(deadline, now + GatherGap),
                                    [this] { return stopping_ || !queue_.empty(); });
            if (!joined) break;
        }
        expected = batch.size();
        lock.unlock();
        transaction.Commit();
        lock.lock();
        ++commits_;
        // Bucket i takes groups of up to 2^i reports: given enough buckets, 5 passes 1, 2 and 4
        // and lands in bucket 3.
        std::size_t bucket = 0;
        while (bucket + 1 < SizeBuckets && (std::size_t{1} << bucket) < batch.size()) ++bucket;
        ++groupSizes_[bucket];
        groupedReports_ += batch.size();
    } catch (...) {
        // Nothing of the group is stored, so nothing of it may be acknowledged.
        const auto error = std::current_exception();
        for (auto& item : batch) {
            item.reply.clear();
            item.error = error;
        }
        // The throw may come with the lock held or not; Commit needs it held on return.
        if (!lock.owns_lock()) lock.lock();
    }
}

std::uint64_t GroupCommit::Commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

std::size_t GroupCommit::Waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::string GroupCommit::Metrics() const {
    std::lock_guard lock(mutex_);
    const std::string name = "marlowen_group_commit_size";
    std::string out =
        "# HELP " + name + " Answer reports per committed group.\n# TYPE " + name + " histogram\n";
    // Each bucket includes the smaller ones: groups of 1, 1 and 5 give 2, 2, 2, 3, with sum 7 and
    // count 3.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < SizeBuckets; ++i) {
        cumulative += groupSizes_[i];
        out += name + "_bucket{le=\"" + std::to_string(std::size_t{1} << i) + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    out += name + "_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
    out += name + "_sum " + std::to_string(groupedReports_) + "\n";
    out += name + "_count " + std::to_string(cumulative) + "\n";
    return out;
}
