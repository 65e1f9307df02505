#include "store/PostgresEngine.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/DatabaseTarget.h"
#include "store/SqlDialect.h"
#include "store/Statement.h"

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Settings every connection starts with. synchronous_commit on: a commit returns only once its
// WAL is flushed, as SQLite's synchronous=FULL does. lock_timeout plays SQLite's busy timeout: a
// stuck writer shows up as a server error instead of a hung request. Notices ("relation exists,
// skipping") are not for the server's log.
constexpr const char* SessionSettings =
    "SET synchronous_commit TO on; SET lock_timeout TO '5s'; SET client_min_messages TO warning";

std::string ErrorOf(PGconn* conn, const PGresult* result) {
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (text == nullptr || *text == '\0') text = PQerrorMessage(conn);
    std::string message = text ? text : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

// The five-character SQLSTATE as DatabaseError's number (base 36), -1 when there is none.
int CodeOf(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state == nullptr || std::strlen(state) != 5) return -1;
    int code = 0;
    for (int i = 0; i < 5; ++i) {
        code = code * 36 + (state[i] >= 'A' ? state[i] - 'A' + 10 : state[i] - '0');
    }
    return code;
}

class PostgresConnection;

class PostgresStatement final : public Statement {
  public:
    PostgresStatement(PostgresConnection& connection, std::string name, int parameters)
        : connection_(connection),
          name_(std::move(name)),
          values_(static_cast<std::size_t>(parameters)) {}

    void Bind(int index, std::int64_t value) override { Slot(index) = std::to_string(value); }
    // Values go as C strings: one with a NUL in it would be cut short there, silently, so it is
    // refused (PostgreSQL's text cannot hold a NUL anyway).
    void Bind(int index, std::string_view value) override {
        if (value.find('\0') != std::string_view::npos) {
            throw DatabaseError(
                "postgresql bind: parameter " + std::to_string(index) + " holds a NUL byte", 0);
        }
        Slot(index) = std::string(value);
    }
    void BindNull(int index) override { Slot(index).reset(); }

    bool Step() override;
    void Reset() override {
        result_.reset();
        row_ = -1;
        for (auto& value : values_) value.reset();
    }

    std::int64_t Int(int column) const override {
        if (IsNull(column)) return 0;
        const char* text = PQgetvalue(result_.get(), row_, column);
        const std::size_t length =
            static_cast<std::size_t>(PQgetlength(result_.get(), row_, column));
        // Comparisons and EXISTS come back as booleans, which SQLite gives as 1 and 0.
        if (PQftype(result_.get(), column) == BoolOid) return text[0] == 't' ? 1 : 0;
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(text, text + length, value);
        if (ec != std::errc() || (end != text + length && *end != '.')) {
            throw DatabaseError("postgresql: column " + std::to_string(column) +
                                    " is not a number: " + std::string(text, length),
                                0);
        }
        return value;
    }
    std::string Text(int column) const override {
        if (IsNull(column)) return {};
        return std::string(PQgetvalue(result_.get(), row_, column),
                           static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
    }
    bool IsNull(int column) const override {
        if (!result_ || row_ < 0 || column < 0 || column >= PQnfields(result_.get())) return true;
        return PQgetisnull(result_.get(), row_, column) != 0;
    }
    int ColumnCount() const override { return result_ ? PQnfields(result_.get()) : 0; }

  private:
    static constexpr Oid BoolOid = 16;

    std::optional<std::string>& Slot(int index) {
        if (index < 1 || static_cast<std::size_t>(index) > values_.size()) {
            throw DatabaseError(
                "postgresql bind: parameter " + std::to_string(index) + " is out of range", 0);
        }
        return values_[static_cast<std::size_t>(index) - 1];
    }

    PostgresConnection& connection_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    Result result_{nullptr, &PQclear};
    int row_ = -1;
};

// A statement of transaction control: running it queues it on the connection.
class DeferredStatement final : public Statement {
  public:
    DeferredStatement(PostgresConnection& connection, std::string sql)
        : connection_(connection), sql_(std::move(sql)) {}

    void Bind(int index, std::int64_t) override { OutOfRange(index); }
    void Bind(int index, std::string_view) override { OutOfRange(index); }
    void BindNull(int index) override { OutOfRange(index); }
    bool Step() override;
    void Reset() override { ran_ = false; }
    std::int64_t Int(int) const override { return 0; }
    std::string Text(int) const override { return {}; }
    bool IsNull(int) const override { return true; }
    int ColumnCount() const override { return 0; }

  private:
    [[noreturn]] static void OutOfRange(int index) {
        throw DatabaseError(
            "postgresql bind: parameter " + std::to_string(index) + " is out of range", 0);
    }

    PostgresConnection& connection_;
    std::string sql_;
    bool ran_ = false;
};

class PostgresConnection final : public Connection {
  public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            // libpq's message names the host and the fault, never the password.
            const std::string message = conn_ ? ErrorOf(conn_, nullptr) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError(
                "cannot connect to " + DatabaseTarget::Redacted(url) + ": " + message, 0);
        }
        Execute(SessionSettings);
    }
    ~PostgresConnection() override { PQfinish(conn_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    std::unique_ptr<Statement> Prepare(std::string_view sql) override {
        const std::string text = SqlDialect::ForPostgres(sql);
        if (IsDeferrable(text)) return std::make_unique<DeferredStatement>(*this, text);
        // A statement is prepared inside the transaction's state: a ROLLBACK TO still waiting
        // would leave it to fail in an aborted transaction.
        Flush();
        const std::string name = "s" + std::to_string(++prepared_);
        Check(Result(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr), &PQclear),
              PGRES_COMMAND_OK, "prepare");
        Result described(PQdescribePrepared(conn_, name.c_str()), &PQclear);
        Check(described, PGRES_COMMAND_OK, "prepare");
        return std::make_unique<PostgresStatement>(*this, name, PQnparams(described.get()));
    }

    void Execute(std::string_view sql) override {
        const std::string text = SqlDialect::SchemaForPostgres(sql);
        if (text.empty()) return;
        Result result(PQexec(conn_, WithPending(text).c_str()), &PQclear);
        Check(result, PGRES_COMMAND_OK, "execute");
        changes_ = Affected(result.get());
    }

    std::int64_t Changes() const override { return changes_; }

    // A read sees one snapshot for all its statements, as a SQLite read transaction does. A write
    // runs at READ COMMITTED: what must be atomic across servers takes a row lock, a unique
    // constraint or Lock().
    // BEGIN, SAVEPOINT, RELEASE and ROLLBACK TO return nothing anyone waits for: they travel
    // with the next statement, in one round trip (see Defer).
    void Begin(Transaction::Mode mode) override {
        Defer(mode == Transaction::Mode::Read ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                                              : "BEGIN");
        if (mode == Transaction::Mode::Schema) Lock("marlowen schema");
    }
    void Commit() override {
        // Nothing has reached the database since BEGIN: there is nothing to commit.
        if (!pending_.empty() && pending_.front().rfind("BEGIN", 0) == 0) {
            pending_.clear();
            return;
        }
        Result result(PQexec(conn_, WithPending("COMMIT").c_str()), &PQclear);
        Check(result, PGRES_COMMAND_OK, "commit");
        // A transaction that has failed ends with ROLLBACK however it is closed: never report
        // that as stored.
        if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
            throw DatabaseError("postgresql commit: the transaction was rolled back", 0);
        }
    }
    void Rollback() override {
        const bool begun = pending_.empty() || pending_.front().rfind("BEGIN", 0) != 0;
        pending_.clear();
        if (begun) Run("ROLLBACK");
    }

    // Queues a statement that returns no rows to go out ahead of the next one.
    void Defer(std::string sql) { pending_.push_back(std::move(sql)); }

    void Lock(std::string_view key) override {
        if (!lock_) {
            lock_ = Prepare("SELECT pg_advisory_xact_lock(hashtextextended(?1, 0))");
        }
        lock_->Reset();
        lock_->Bind(1, key);
        while (lock_->Step()) {
        }
        lock_->Reset();
    }

    std::int64_t SchemaVersion() override {
        Execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        auto query = Prepare("SELECT MAX(version) FROM schema_version");
        const std::int64_t found = query->Step() ? query->Int(0) : 0;
        query->Reset();
        return found;
    }
    void SetSchemaVersion(std::int64_t version) override {
        Execute("DELETE FROM schema_version");
        auto insert = Prepare("INSERT INTO schema_version (version) VALUES (?1)");
        insert->Bind(1, version);
        while (insert->Step()) {
        }
        insert->Reset();
    }

    // amcheck reads every heap page and every B-tree index of the server's tables; a broken
    // index makes bt_index_check fail, which is reported like a broken page.
    std::string IntegrityCheck() override {
        Execute("CREATE EXTENSION IF NOT EXISTS amcheck");
        std::string found;
        auto heap = Prepare(R"sql(
            SELECT c.relname || ': ' || v.msg FROM pg_class c
            JOIN pg_namespace n ON n.oid = c.relnamespace
            CROSS JOIN LATERAL verify_heapam(c.oid) v
            WHERE n.nspname = current_schema() AND c.relkind = 'r')sql");
        while (heap->Step()) {
            if (!found.empty()) found += '\n';
            found += heap->Text(0);
        }
        heap->Reset();
        try {
            auto indexes = Prepare(R"sql(
                SELECT COUNT(bt_index_check(c.oid, true)) FROM pg_class c
                JOIN pg_namespace n ON n.oid = c.relnamespace
                JOIN pg_am a ON a.oid = c.relam
                WHERE n.nspname = current_schema() AND c.relkind = 'i' AND a.amname = 'btree')sql");
            while (indexes->Step()) {
            }
            indexes->Reset();
        } catch (const DatabaseError& e) {
            if (!found.empty()) found += '\n';
            found += e.what();
        }
        return found.empty() ? "ok" : found;
    }

    bool Broken() const override { return PQstatus(conn_) != CONNECTION_OK; }

    Result RunPrepared(const std::string& name,
                       const std::vector<std::optional<std::string>>& values) {
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
        Result result =
            pending_.empty()
                ? Result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(pointers.size()),
                                        pointers.data(), nullptr, nullptr, 0),
                         &PQclear)
                : Pipelined(name, pointers);
        const auto status = PQresultStatus(result.get());
        if (status != PGRES_TUPLES_OK) Check(result, PGRES_COMMAND_OK, "step");
        changes_ = Affected(result.get());
        return result;
    }

  private:
    // Statements of transaction control, which return no rows and need no answer of their own.
    static bool IsDeferrable(const std::string& sql) {
        for (const char* start : {"SAVEPOINT ", "RELEASE ", "ROLLBACK TO "}) {
            if (sql.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    // The waiting statements and then sql, as one simple query; empties the queue.
    std::string WithPending(const std::string& sql) {
        std::string text;
        for (const auto& statement : pending_) text += statement + "; ";
        pending_.clear();
        return text + sql;
    }

    void Flush() {
        if (pending_.empty()) return;
        std::string text;
        for (const auto& statement : pending_) text += (text.empty() ? "" : "; ") + statement;
        pending_.clear();
        Run(text.c_str());
    }

    // The waiting statements and the prepared one in one pipeline: one round trip. The first
    // failure is what the statement reports; what follows it in the pipeline is not run.
    Result Pipelined(const std::string& name, const std::vector<const char*>& values) {
        std::vector<std::string> statements;
        statements.swap(pending_);
        if (PQenterPipelineMode(conn_) != 1) {
            throw DatabaseError("postgresql pipeline: " + ErrorOf(conn_, nullptr), -1);
        }
        bool sent = true;
        for (const auto& statement : statements) {
            sent = sent && PQsendQueryParams(conn_, statement.c_str(), 0, nullptr, nullptr, nullptr,
                                             nullptr, 0) == 1;
        }
        sent = sent &&
               PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 0) == 1 &&
               PQpipelineSync(conn_) == 1;
        if (!sent) {
            const std::string message = ErrorOf(conn_, nullptr);
            PQexitPipelineMode(conn_);
            throw DatabaseError("postgresql pipeline: " + message, -1);
        }
        // Each statement's results end with a null; the pipeline ends with its sync.
        Result mine(nullptr, &PQclear);
        std::string failed;
        int failedCode = -1;
        std::size_t index = 0;
        for (int nulls = 0; nulls <= static_cast<int>(statements.size()) + 1;) {
            PGresult* raw = PQgetResult(conn_);
            if (raw == nullptr) {
                ++nulls;
                ++index;
                if (PQstatus(conn_) != CONNECTION_OK) break;
                continue;
            }
            Result result(raw, &PQclear);
            const auto status = PQresultStatus(raw);
            if (status == PGRES_PIPELINE_SYNC) break;
            if (index < statements.size()) {
                if (status != PGRES_COMMAND_OK && failed.empty()) {
                    failed = ErrorOf(conn_, raw);
                    failedCode = CodeOf(raw);
                }
            } else if (!mine) {
                mine = std::move(result);
            }
        }
        PQexitPipelineMode(conn_);
        if (!failed.empty()) throw DatabaseError("postgresql execute: " + failed, failedCode);
        if (!mine) throw DatabaseError("postgresql step: " + ErrorOf(conn_, nullptr), -1);
        return mine;
    }

    static std::int64_t Affected(const PGresult* result) {
        const char* tuples = PQcmdTuples(const_cast<PGresult*>(result));
        std::int64_t count = 0;
        if (tuples != nullptr) std::from_chars(tuples, tuples + std::strlen(tuples), count);
        return count;
    }

    void Run(const char* sql) {
        Check(Result(PQexec(conn_, sql), &PQclear), PGRES_COMMAND_OK, "execute");
    }

    void Check(const Result& result, ExecStatusType wanted, const char* what) const {
        if (result && PQresultStatus(result.get()) == wanted) return;
        throw DatabaseError(std::string("postgresql ") + what + ": " + ErrorOf(conn_, result.get()),
                            CodeOf(result.get()));
    }

    PGconn* conn_;
    std::int64_t changes_ = 0;
    std::uint64_t prepared_ = 0;
    std::unique_ptr<Statement> lock_;
    std::vector<std::string> pending_;
};

bool DeferredStatement::Step() {
    if (!ran_) connection_.Defer(sql_);
    ran_ = true;
    return false;
}

bool PostgresStatement::Step() {
    if (!result_) {
        result_ = connection_.RunPrepared(name_, values_);
        row_ = -1;
    }
    if (row_ + 1 < PQntuples(result_.get())) {
        ++row_;
        return true;
    }
    row_ = PQntuples(result_.get());
    return false;
}

}  // namespace

std::unique_ptr<Connection> PostgresEngine::Open(const std::string& url) {
    return std::make_unique<PostgresConnection>(url);
}
