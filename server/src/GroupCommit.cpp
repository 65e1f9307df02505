/*
 * Queues work from any thread and runs it in shared transactions on one committer thread. Submit
 * adds to queue_ under mutex_ and wakes Commit, which gathers a batch, hands it to RunBatch and
 * then calls each item's done with its reply or error. The destructor sets stopping_ and joins,
 * which returns once the queue is drained.
 */
#include "GroupCommit.h"

#include <future>

#include "ConnectionPool.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Transaction.h"

// The thread starts here, which works because committer_ is declared last: every member it uses is
// already built.
GroupCommit::GroupCommit(ConnectionPool& pool, std::mutex& writeMutex)
    : pool_(pool), writeMutex_(writeMutex), committer_([this] { Commit(); }) {}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    arrived_.notify_all();
    committer_.join();
}

void GroupCommit::Submit(Work work, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(done), {}, nullptr});
    }
    arrived_.notify_one();
}

// The promise can live on this stack because get() blocks until done has run. Calling this from
// the committer thread would wait on itself forever.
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
    std::unique_lock lock(mutex_);
    for (;;) {
        arrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // An empty queue here means stopping_ is set, so work queued before the stop is still
        // written.
        if (queue_.empty()) return;
        const auto deadline = std::chrono::steady_clock::now() + MaxGather;
        // Gathering ends when a wait brings nothing new: with 3 queued and still 3 afterwards, the
        // batch goes; with 5, it waits again.
        for (std::size_t seen = queue_.size(); !stopping_ && queue_.size() < MaxBatch;) {
            arrived_.wait_for(lock, GatherGap);
            if (queue_.size() == seen || std::chrono::steady_clock::now() >= deadline) break;
            seen = queue_.size();
        }
        std::deque<Item> batch;
        while (!queue_.empty() && batch.size() < MaxBatch) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        // Unlocked so that Submit can go on queueing, and because RunBatch takes mutex_ itself to
        // count the commit.
        lock.unlock();
        RunBatch(batch);
        for (auto& item : batch) item.done(std::move(item.reply), item.error);
        lock.lock();
    }
}

void GroupCommit::RunBatch(std::deque<Item>& batch) {
    try {
        auto db = pool_.Acquire();
        std::lock_guard writing(writeMutex_);
        Transaction transaction(*db, Transaction::Mode::Write);
        for (auto& item : batch) {
            db->Prepare("SAVEPOINT report").Run();
            try {
                item.reply = item.work(*db);
                db->Prepare("RELEASE report").Run();
            } catch (...) {
                item.error = std::current_exception();
                // A failure here leaves the transaction unusable: the whole batch fails below.
                db->Prepare("ROLLBACK TO report").Run();
                // ROLLBACK TO undoes the work but keeps the savepoint open, so it still has to be
                // released.
                db->Prepare("RELEASE report").Run();
            }
        }
        transaction.Commit();
        std::lock_guard lock(mutex_);
        ++commits_;
    } catch (...) {
        // Nothing of the batch is stored, so nothing of it may be acknowledged.
        const auto error = std::current_exception();
        // Overwrites earlier results too, including items that had been refused on their own.
        for (auto& item : batch) {
            item.reply.clear();
            item.error = error;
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
