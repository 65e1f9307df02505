#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Query.h"
#include "Statement.h"

struct sqlite3;

// One SQLite connection in WAL mode with its prepared statements. A connection is used by one
// thread at a time (the ConnectionPool hands it out), so it is opened without SQLite's own mutex.
class Database {
  public:
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The statement for a constant SQL text, prepared on first use and kept for the connection's
    // life. Request values go in through Query::Bind only.
    Query Prepare(std::string_view sql);
    // Runs constant SQL that returns no rows (schema, pragmas).
    void Execute(const char* sql);

    std::int64_t Changes() const;
    std::int64_t LastInsertId() const;

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};
