#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/Transaction.h"

class Statement;

// One open connection of a storage engine. Callers write SQLite's SQL; each engine turns it into
// its own dialect once, when a statement is prepared.
class Connection {
  public:
    virtual ~Connection() = default;

    virtual std::unique_ptr<Statement> Prepare(std::string_view sql) = 0;
    // Constant SQL that returns no rows, possibly several statements (the schema).
    virtual void Execute(std::string_view sql) = 0;
    // Rows changed by the last statement run.
    virtual std::int64_t Changes() const = 0;

    virtual void Begin(Transaction::Mode mode) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Holds off every other connection asking for the same key until this transaction ends;
    // an engine whose writers already run one at a time does nothing.
    virtual void Lock(std::string_view key) = 0;

    virtual std::int64_t SchemaVersion() = 0;
    virtual void SetSchemaVersion(std::int64_t version) = 0;
    // "ok", or what the engine found wrong with the stored data.
    virtual std::string IntegrityCheck() = 0;
    // True once the connection is lost for good: the pool then drops it.
    virtual bool Broken() const = 0;
};
