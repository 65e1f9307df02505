/*
 * Ties a pooled connection to a scope: the lease still holding it gives it back, a moved-from one
 * does nothing.
 */
#include "store/DatabaseLease.h"

#include "store/ConnectionPool.h"
#include "store/Database.h"

DatabaseLease::DatabaseLease(ConnectionPool& pool, std::unique_ptr<Database> db)
    : pool_(&pool), db_(std::move(db)) {}

DatabaseLease::DatabaseLease(DatabaseLease&& other) noexcept
    : pool_(other.pool_), db_(std::move(other.db_)) {}

DatabaseLease::~DatabaseLease() {
    if (db_) pool_->Release(std::move(db_));
}
