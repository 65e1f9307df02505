#include "store/ConnectionPool.h"

#include "store/Database.h"

ConnectionPool::ConnectionPool(std::string target) : target_(std::move(target)) {}

ConnectionPool::~ConnectionPool() = default;

DatabaseLease ConnectionPool::Acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return DatabaseLease(*this, std::move(db));
        }
    }
    return DatabaseLease(*this, std::make_unique<Database>(target_));
}

void ConnectionPool::Release(std::unique_ptr<Database> db) {
    std::lock_guard lock(mutex_);
    // A PostgreSQL connection cut by a restart of the database stays broken, and so are the idle
    // ones, which only find out when next used: all are dropped, so that one failed request
    // (answered 503, sent again by the game) is all a restart costs, not one per connection.
    if (db->Broken()) {
        idle_.clear();
        return;
    }
    idle_.push_back(std::move(db));
}
