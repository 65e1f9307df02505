#include "ConnectionPool.h"

#include "Database.h"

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
    // A PostgreSQL connection cut by a server restart stays broken; the next request opens anew.
    if (db->Broken()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(db));
}
