/*
 * Picks the storage engine from the target once, when opened, and passes the calls on to that one
 * connection. Prepare adds a cache of statements keyed by their exact SQL text.
 */
#include "store/Database.h"

#include "store/Connection.h"
#include "store/DatabaseTarget.h"
#include "store/PostgresEngine.h"
#include "store/SqliteEngine.h"

Database::Database(const std::string& target)
    : connection_(DatabaseTarget::IsPostgres(target) ? PostgresEngine::Open(target)
                                                     : SqliteEngine::Open(target)),
      postgres_(DatabaseTarget::IsPostgres(target)) {}

Database::~Database() {
    // Statements go before the connection they were prepared on.
    statements_.clear();
}

Query Database::Prepare(std::string_view sql) {
    auto it = statements_.find(std::string(sql));
    if (it == statements_.end()) {
        // If preparing throws, nothing is cached and the next call tries again. Later calls with
        // the same text share this one Statement.
        it = statements_.emplace(std::string(sql), connection_->Prepare(sql)).first;
    }
    return Query(*it->second);
}

void Database::Execute(const char* sql) {
    connection_->Execute(sql);
}

std::int64_t Database::Changes() const {
    return connection_->Changes();
}

void Database::Lock(std::string_view key) {
    connection_->Lock(key);
}

std::int64_t Database::SchemaVersion() {
    return connection_->SchemaVersion();
}

void Database::SetSchemaVersion(std::int64_t version) {
    connection_->SetSchemaVersion(version);
}

std::string Database::IntegrityCheck() {
    return connection_->IntegrityCheck();
}

bool Database::Broken() const {
    return connection_->Broken();
}
