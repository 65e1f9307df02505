#include "ConnectionPool.h"

#include "Database.h"

ConnectionPool::ConnectionPool(std::filesystem::path path) : path_(std::move(path)) {}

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
    return DatabaseLease(*this, std::make_unique<Database>(path_));
}

void ConnectionPool::Release(std::unique_ptr<Database> db) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(db));
}
