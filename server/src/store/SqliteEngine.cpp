#include "store/SqliteEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/SqlDialect.h"
#include "store/Statement.h"

namespace {

// Long enough to ride out a checkpoint or a burst of writers, short enough that a stuck writer
// shows up as a server error instead of a hung request.
constexpr int BusyTimeoutMs = 5000;

class SqliteStatement final : public Statement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
        const std::string text = SqlDialect::ForSqlite(sql);
        Check(sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                 SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr),
              "prepare");
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, std::int64_t value) override {
        Check(sqlite3_bind_int64(stmt_, index, value), "bind");
    }
    void Bind(int index, std::string_view value) override {
        Check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8),
              "bind");
    }
    void BindNull(int index) override { Check(sqlite3_bind_null(stmt_, index), "bind"); }

    bool Step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Check(rc, "step");
        return false;
    }
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const override {
        const auto* text = sqlite3_column_text(stmt_, column);
        if (text == nullptr) return {};
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    bool IsNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    int ColumnCount() const override { return sqlite3_column_count(stmt_); }

  private:
    void Check(int rc, const char* what) const {
        if (rc == SQLITE_OK) return;
        throw DatabaseError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_), rc);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(const std::filesystem::path& path) {
        const int rc = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open " + path.string() + ": " + message, rc);
        }
        // The statements and the handle are this object's only once the constructor returns: a
        // throw from here on must close them itself, as no destructor runs.
        try {
            sqlite3_busy_timeout(db_, BusyTimeoutMs);
            sqlite3_extended_result_codes(db_, 1);
            TurnToWal();
            // FULL: every acknowledged answer and balance survives a power loss, not only a
            // crash of the process; the cost is one WAL sync per write request, which the load
            // benchmark shows.
            Execute("PRAGMA synchronous=FULL");
            Execute("PRAGMA foreign_keys=ON");
            begin_[0] = std::make_unique<SqliteStatement>(db_, "BEGIN DEFERRED");
            begin_[1] = std::make_unique<SqliteStatement>(db_, "BEGIN IMMEDIATE");
            commit_ = std::make_unique<SqliteStatement>(db_, "COMMIT");
            rollback_ = std::make_unique<SqliteStatement>(db_, "ROLLBACK");
        } catch (...) {
            Close();
            throw;
        }
    }
    ~SqliteConnection() override { Close(); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::unique_ptr<Statement> Prepare(std::string_view sql) override {
        return std::make_unique<SqliteStatement>(db_, sql);
    }

    void Execute(std::string_view sql) override {
        const std::string text(sql);
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw DatabaseError(std::string("sqlite: ") + message, rc);
        }
    }

    std::int64_t Changes() const override { return sqlite3_changes64(db_); }

    // BEGIN IMMEDIATE takes the write lock up front, so no reader upgrades into a deadlock later.
    void Begin(Transaction::Mode mode) override {
        Run(*begin_[mode == Transaction::Mode::Read ? 0 : 1]);
    }
    void Commit() override { Run(*commit_); }
    void Rollback() override { Run(*rollback_); }
    // One writer at a time already: every write transaction holds the file's write lock.
    void Lock(std::string_view) override {}

    std::int64_t SchemaVersion() override {
        SqliteStatement version(db_, "PRAGMA user_version");
        const std::int64_t found = version.Step() ? version.Int(0) : 0;
        version.Reset();
        return found;
    }
    void SetSchemaVersion(std::int64_t version) override {
        Execute("PRAGMA user_version = " + std::to_string(version));
    }

    std::string IntegrityCheck() override {
        SqliteStatement check(db_, "PRAGMA integrity_check");
        std::string found;
        while (check.Step()) {
            if (!found.empty()) found += '\n';
            found += check.Text(0);
        }
        return found;
    }

    bool Broken() const override { return false; }

  private:
    void Close() {
        begin_[0].reset();
        begin_[1].reset();
        commit_.reset();
        rollback_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // Turning a new file to WAL takes its lock without the busy handler, so with several servers
    // opening one new file at once it may answer "database is locked" at once: try again, for as
    // long as the busy timeout would have waited.
    void TurnToWal() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
        for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, MaxPause)) {
            try {
                Execute("PRAGMA journal_mode=WAL");
                return;
            } catch (const DatabaseError& e) {
                if ((e.Code() & 0xFF) != SQLITE_BUSY && (e.Code() & 0xFF) != SQLITE_LOCKED) throw;
                if (std::chrono::steady_clock::now() + pause > deadline) throw;
            }
            std::this_thread::sleep_for(pause);
        }
    }
    static constexpr std::chrono::milliseconds MaxPause{50};

    static void Run(Statement& statement) {
        statement.Reset();
        while (statement.Step()) {
        }
        statement.Reset();
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> begin_[2];
    std::unique_ptr<Statement> commit_;
    std::unique_ptr<Statement> rollback_;
};

}  // namespace

std::unique_ptr<Connection> SqliteEngine::Open(const std::filesystem::path& path) {
    return std::make_unique<SqliteConnection>(path);
}
