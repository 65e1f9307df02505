#include "GroupCommit.h"

#include <chrono>

#include "ConnectionPool.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Transaction.h"

GroupCommit::GroupCommit(ConnectionPool& pool, std::mutex& writeMutex)
    : pool_(pool), writeMutex_(writeMutex) {}

std::string GroupCommit::Run(Work work) {
    Item item;
    item.work = std::move(work);
    std::unique_lock lock(mutex_);
    queue_.push_back(&item);
    arrived_.notify_one();
    while (!item.done) {
        if (leading_) {
            changed_.wait(lock);
            continue;
        }
        // No transaction is being written: this caller writes one for everyone waiting. Clients
        // send their next report as soon as the last commit answered them, so reports arrive in
        // a burst: wait while they still come, briefly, so that the burst shares one commit
        // rather than its first report taking a commit of its own.
        leading_ = true;
        const auto deadline = std::chrono::steady_clock::now() + MaxGather;
        for (std::size_t seen = queue_.size(); queue_.size() < MaxBatch;) {
            arrived_.wait_for(lock, GatherGap);
            if (queue_.size() == seen || std::chrono::steady_clock::now() >= deadline) break;
            seen = queue_.size();
        }
        std::deque<Item*> batch;
        while (!queue_.empty() && batch.size() < MaxBatch) {
            batch.push_back(queue_.front());
            queue_.pop_front();
        }
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        for (auto* done : batch) done->done = true;
        leading_ = false;
        changed_.notify_all();
    }
    if (item.error) std::rethrow_exception(item.error);
    return std::move(item.reply);
}

void GroupCommit::RunBatch(std::deque<Item*>& batch) {
    try {
        auto db = pool_.Acquire();
        std::lock_guard writing(writeMutex_);
        Transaction transaction(*db, Transaction::Mode::Write);
        for (auto* item : batch) {
            db->Prepare("SAVEPOINT report").Run();
            try {
                item->reply = item->work(*db);
                db->Prepare("RELEASE report").Run();
            } catch (...) {
                item->error = std::current_exception();
                // A failure here leaves the transaction unusable: the whole batch fails below.
                db->Prepare("ROLLBACK TO report").Run();
                db->Prepare("RELEASE report").Run();
            }
        }
        transaction.Commit();
        std::lock_guard lock(mutex_);
        ++commits_;
    } catch (...) {
        // Nothing of the batch is stored, so nothing of it may be acknowledged.
        const auto error = std::current_exception();
        for (auto* item : batch) {
            item->reply.clear();
            item->error = error;
        }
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
