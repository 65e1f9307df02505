#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/Query.h"
#include "store/Statement.h"
#include "store/Transaction.h"

class Connection;

// One connection to the server's store, SQLite or PostgreSQL as --db names it, with its prepared
// statements. A connection is used by one thread at a time (the ConnectionPool hands it out).
// Callers write SQLite's SQL; see SqlDialect for what the other engine is given.
class Database {
  public:
    // A SQLite file path, or a postgresql:// (postgres://) connection URL.
    explicit Database(const std::string& target);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The statement for a constant SQL text, prepared on first use and kept for the connection's
    // life. Request values go in through Query::Bind only.
    Query Prepare(std::string_view sql);
    // Runs constant SQL that returns no rows (schema, settings).
    void Execute(const char* sql);

    // Rows changed by the last statement.
    std::int64_t Changes() const;

    // Until the current transaction ends, no other connection (of this server or of another on
    // the same store) holds the same key: for read-then-write sequences that no row lock covers.
    void Lock(std::string_view key);

    std::int64_t SchemaVersion();
    void SetSchemaVersion(std::int64_t version);
    // "ok", or what the engine found wrong with the stored data.
    std::string IntegrityCheck();

    bool IsPostgres() const { return postgres_; }
    // The connection is lost for good and should not be used again.
    bool Broken() const;

  private:
    friend class Transaction;

    std::unique_ptr<Connection> connection_;
    bool postgres_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};
