#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/DatabaseLease.h"

class Database;

// Connections to one store (a SQLite file or a PostgreSQL database), each used by one request
// thread at a time. Connections are opened on demand and kept, so there are never more than the
// server has threads, and each keeps its prepared statements warm; a lost one is dropped.
class ConnectionPool {
  public:
    explicit ConnectionPool(std::string target);
    ~ConnectionPool();

    DatabaseLease Acquire();

  private:
    friend class DatabaseLease;
    void Release(std::unique_ptr<Database> db);

    std::string target_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
};
