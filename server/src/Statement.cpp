/*
 * Takes one SQLite statement through its cycle: prepared once, then bound, stepped, read and reset
 * for each run. Column reads are meaningful only after Step has returned true and before the next
 * Step or Reset.
 */
#include "Statement.h"

#include <sqlite3.h>

#include <string>

#include "DatabaseError.h"

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    Check(sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr),
          "prepare");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value), "bind");
}

void Statement::Bind(int index, std::string_view value) {
    // SQLite copies the bytes here, so value need not outlive the call.
    Check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "bind");
}

void Statement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_, index), "bind");
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Check(rc, "step");
    return false;
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // A reset keeps old bindings; clearing them makes unbound parameters NULL in the next run.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
    // Fetched before the byte count, since this call may convert the value and change its length.
    const auto* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void Statement::Check(int rc, const char* what) const {
    if (rc == SQLITE_OK) return;
    // The message belongs to the connection's latest failure, so nothing may use the handle in
    // between.
    throw DatabaseError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_), rc);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}
