#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "DatabaseLease.h"

class Database;

// SQLite connections to one file, each used by one request thread at a time. Connections are
// opened on demand and kept, so there are never more than the server has threads, and each keeps
// its prepared statements warm.
class ConnectionPool {
  public:
    explicit ConnectionPool(std::filesystem::path path);
    ~ConnectionPool();

    DatabaseLease Acquire();

  private:
    friend class DatabaseLease;
    void Release(std::unique_ptr<Database> db);

    std::filesystem::path path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
};
