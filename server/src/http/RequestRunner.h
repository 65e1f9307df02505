#pragma once
// The one path from a request to the store and back, for every route that reads or writes it:
// a pooled connection is leased, a writer takes the server's write lock (so writers queue here,
// not in SQLite's busy handler), the work runs in one transaction, and the transaction commits
// only when the work returns. Whatever the work throws becomes its reply in one place (Reply),
// so every route answers a refusal, a store failure and a fault alike.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "store/ConnectionPool.h"
#include "store/Database.h"
#include "store/Transaction.h"

struct HttpResponse;

class RequestRunner {
  public:
    // What differs between the two kinds of pages that run here: the game's API answers an
    // InputError with 200 and the refusal (resending would not help, and the game reads the
    // envelope), the identity pages answer it with 400 and never let a reply be cached.
    struct Pages {
        int refusalStatus;
        bool noStore;
    };
    static constexpr Pages Api{200, false};
    static constexpr Pages Identity{400, true};

    // writeMutex is shared with every other writer of this server (reloads, the group commit).
    RequestRunner(ConnectionPool& pool, std::mutex& writeMutex)
        : pool_(pool), writeMutex_(writeMutex) {}

    // Runs work(db) in one transaction of mode and commits when it returns; an exception rolls
    // back. A write holds the write lock from before its transaction begins until it ends.
    template <class Work>
    auto InTransaction(Transaction::Mode mode, Work&& work) {
        auto db = pool_.Acquire();
        std::unique_lock<std::mutex> writing(writeMutex_, std::defer_lock);
        if (mode == Transaction::Mode::Write) writing.lock();
        Transaction transaction(*db, mode);
        auto result = work(*db);
        transaction.Commit();
        return result;
    }

    // Sends what produce returns as a JSON reply (200), or the reply of what it throws:
    // AccessRefused its status (and Retry-After), InputError the pages' refusal status,
    // DatabaseError 503 (counted and logged under name: worth retrying), anything else 500.
    // Every refusal is the envelope {"ResultCode":0,"Message":...}.
    void Reply(const std::string& name, const Pages& pages, HttpResponse& response,
               const std::function<std::string()>& produce);

    // The envelope of a refusal, as every page sends it.
    static std::string Refusal(const std::string& message);

    // Requests the store failed (answered 503), for the metrics page; CountStoreFailure adds
    // one for a failure seen outside Reply.
    std::uint64_t StoreFailures() const { return storeFailures_.load(); }
    void CountStoreFailure() { ++storeFailures_; }

  private:
    ConnectionPool& pool_;
    std::mutex& writeMutex_;
    std::atomic<std::uint64_t> storeFailures_{0};
};
