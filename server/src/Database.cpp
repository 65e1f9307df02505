#include "Database.h"

#include <sqlite3.h>

#include "DatabaseError.h"

namespace {

// Long enough to ride out a checkpoint or a burst of writers, short enough that a stuck writer
// shows up as a server error instead of a hung request.
constexpr int BusyTimeoutMs = 5000;

}  // namespace

Database::Database(const std::filesystem::path& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open " + path.string() + ": " + message, rc);
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // FULL: every acknowledged answer and balance survives a power loss, not only a crash of the
    // process; the cost is one WAL sync per write request, which the load benchmark shows.
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA foreign_keys=ON");
}

Database::~Database() {
    statements_.clear();
    sqlite3_close(db_);
}

Query Database::Prepare(std::string_view sql) {
    auto it = statements_.find(std::string(sql));
    if (it == statements_.end()) {
        it = statements_.emplace(std::string(sql), std::make_unique<Statement>(db_, sql)).first;
    }
    return Query(*it->second);
}

void Database::Execute(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DatabaseError(std::string("sqlite: ") + message, rc);
    }
}

std::int64_t Database::Changes() const {
    return sqlite3_changes64(db_);
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}
