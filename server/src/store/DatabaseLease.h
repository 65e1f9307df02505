#pragma once

#include <memory>

class ConnectionPool;
class Database;

// Exclusive use of one pooled connection for the life of a request; gives it back when destroyed.
class DatabaseLease {
  public:
    DatabaseLease(ConnectionPool& pool, std::unique_ptr<Database> db);
    ~DatabaseLease();
    DatabaseLease(DatabaseLease&&) noexcept;
    DatabaseLease(const DatabaseLease&) = delete;
    DatabaseLease& operator=(const DatabaseLease&) = delete;
    DatabaseLease& operator=(DatabaseLease&&) = delete;

    Database& operator*() const { return *db_; }
    Database* operator->() const { return db_.get(); }

  private:
    ConnectionPool* pool_;
    std::unique_ptr<Database> db_;
};
