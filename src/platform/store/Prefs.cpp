#include "platform/store/Prefs.h"

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/loop/Log.h"

namespace Platform {

namespace {

struct CloseDb {
    void operator()(sqlite3* db) const {
        if (sqlite3_close(db) != SQLITE_OK) {
            Log::Error(std::string("Prefs: cannot close the store: ") + sqlite3_errmsg(db));
        }
    }
};
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Members in this order so the statements are finalised before the connection closes.
struct Store {
    Db db;
    Statement get;
    Statement set;
    Statement remove;
    Statement removeAll;
};

std::unique_ptr<Store>& Current() {
    static std::unique_ptr<Store> store;
    return store;
}

// One line per stretch without a store is enough to explain every lost value in it.
bool warnedClosed = false;

constexpr const char* IntType = "int";
constexpr const char* StringType = "string";

// Leaves a statement ready for its next use however the caller returns.
class Use {
  public:
    explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
    ~Use() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return statement_; }

  private:
    sqlite3_stmt* statement_;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw);
}

// Runs a fixed statement to its end, keeping its first row's first column in firstValue.
bool Run(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    Statement statement = Prepare(db, sql);
    if (!statement) return false;
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (first && firstValue) {
            const auto* text = sqlite3_column_text(statement.get(), 0);
            *firstValue = text ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    return rc == SQLITE_DONE;
}

Store* OpenStore() {
    Store* store = Current().get();
    if (!store && !warnedClosed) {
        warnedClosed = true;
        Log::Error("Prefs: no store is open; changes are not kept");
    }
    return store;
}

enum class Found { Missing, Int, String, Failed };

// Steps the lookup of key; on Int or String the value is in column 1 until `use` ends.
Found Lookup(Store& store, const Use& use, const std::string& key) {
    BindText(*use, 1, key);
    const int rc = sqlite3_step(*use);
    if (rc == SQLITE_DONE) return Found::Missing;
    if (rc != SQLITE_ROW) {
        Log::Error("Prefs: cannot read \"" + key + "\": " + sqlite3_errmsg(store.db.get()));
        return Found::Failed;
    }
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(*use, 0));
    const std::string_view kind = type ? type : "";
    if (kind == IntType) return Found::Int;
    if (kind == StringType) return Found::String;
    return Found::Failed;
}

void StepWrite(Store& store, sqlite3_stmt* statement, const std::string& failure) {
    // A single statement outside BEGIN is its own transaction: committed (and, with
    // synchronous=FULL, on disk) when step returns.
    if (sqlite3_step(statement) != SQLITE_DONE) {
        Log::Error("Prefs: " + failure + ": " + sqlite3_errmsg(store.db.get()));
    }
}

}  // namespace

namespace {

enum class Opened { Ok, Damaged, Failed };

// Opens the store at path into `out`. Damaged: the file is there but is no sound database
// (`why` says how), so that the caller can move it aside; Failed: anything else, logged here.
Opened TryOpen(const std::string& path, std::unique_ptr<Store>& out, std::string& why) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    auto fail = [&]() {
        const int code = db ? sqlite3_errcode(db.get()) : SQLITE_NOMEM;
        why = db ? sqlite3_errmsg(db.get()) : "out of memory";
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return Opened::Damaged;
        Log::Error("Prefs: cannot open " + path + ": " + why);
        return Opened::Failed;
    };
    if (rc != SQLITE_OK) return fail();
    sqlite3_busy_timeout(db.get(), 5000);
    std::string mode;
    if (!Run(db.get(), "PRAGMA journal_mode = WAL", &mode)) return fail();
    if (mode != "wal") {
        // Still durable with a rollback journal; only worth knowing about.
        Log::Error("Prefs: " + path + " stays in journal mode " + mode + ", not WAL");
    }
    if (!Run(db.get(), "PRAGMA synchronous = FULL")) return fail();
    // A scribbled page only shows when it is read; the store is small, so look at all of it now
    // rather than lose values one by one later.
    std::string check;
    if (!Run(db.get(), "PRAGMA quick_check", &check)) return fail();
    if (check != "ok") {
        why = check;
        return Opened::Damaged;
    }
    if (!Run(db.get(),
             "CREATE TABLE IF NOT EXISTS prefs ("
             "key TEXT PRIMARY KEY NOT NULL, "
             "type TEXT NOT NULL CHECK (type IN ('int', 'string')), "
             "value NOT NULL)")) {
        return fail();
    }
    auto store = std::make_unique<Store>();
    store->get = Prepare(db.get(), "SELECT type, value FROM prefs WHERE key = ?1");
    store->set = Prepare(db.get(),
                         "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT (key) DO UPDATE SET type = excluded.type, "
                         "value = excluded.value");
    store->remove = Prepare(db.get(), "DELETE FROM prefs WHERE key = ?1");
    store->removeAll = Prepare(db.get(), "DELETE FROM prefs");
    if (!store->get || !store->set || !store->remove || !store->removeAll) return fail();
    store->db = std::move(db);
    out = std::move(store);
    return Opened::Ok;
}

// Moves a damaged store and its journal to <path>.broken (and <path>.broken-wal, where SQLite
// looks for it when the broken file is opened for a look); the shared-memory index is dropped.
bool MoveAside(const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".broken", ec);
    if (ec) {
        Log::Error("Prefs: cannot move the damaged " + path + " aside: " + ec.message());
        return false;
    }
    std::error_code ignored;
    if (std::filesystem::exists(path + "-wal", ignored)) {
        std::filesystem::rename(path + "-wal", path + ".broken-wal", ignored);
    }
    std::filesystem::remove(path + "-shm", ignored);
    return true;
}

}  // namespace

bool Prefs::Open(const std::string& path) {
    Close();
    warnedClosed = false;
    std::unique_ptr<Store> store;
    std::string why;
    Opened opened = TryOpen(path, store, why);
    if (opened == Opened::Damaged) {
        // As with the damaged JSON files: kept for a look, and the game goes on with a fresh
        // store (a first run as far as the preferences tell) rather than none at all.
        if (!MoveAside(path)) return false;
        Log::Error("Prefs: " + path + " is damaged (" + why + "); kept as " + path +
                   ".broken, a fresh store opened");
        opened = TryOpen(path, store, why);
        if (opened == Opened::Damaged) Log::Error("Prefs: cannot open " + path + ": " + why);
    }
    if (opened != Opened::Ok) return false;
    Current() = std::move(store);
    return true;
}

void Prefs::Close() {
    Current().reset();
}

bool Prefs::IsOpen() {
    return Current() != nullptr;
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    Store* store = Current().get();
    if (!store) return defaultValue;
    const Use use(store->get.get());
    if (Lookup(*store, use, key) != Found::Int) return defaultValue;
    if (sqlite3_column_type(*use, 1) != SQLITE_INTEGER) return defaultValue;
    const sqlite3_int64 value = sqlite3_column_int64(*use, 1);
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

void Prefs::SetInt(const std::string& key, int value) {
    Store* store = OpenStore();
    if (!store) return;
    const Use use(store->set.get());
    BindText(*use, 1, key);
    sqlite3_bind_text(*use, 2, IntType, -1, SQLITE_STATIC);
    sqlite3_bind_int64(*use, 3, value);
    StepWrite(*store, *use, "cannot write \"" + key + "\"");
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    Store* store = Current().get();
    if (!store) return defaultValue;
    const Use use(store->get.get());
    if (Lookup(*store, use, key) != Found::String) return defaultValue;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(*use, 1));
    const int size = sqlite3_column_bytes(*use, 1);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    Store* store = OpenStore();
    if (!store) return;
    const Use use(store->set.get());
    BindText(*use, 1, key);
    sqlite3_bind_text(*use, 2, StringType, -1, SQLITE_STATIC);
    BindText(*use, 3, value);
    StepWrite(*store, *use, "cannot write \"" + key + "\"");
}

bool Prefs::HasKey(const std::string& key) {
    Store* store = Current().get();
    if (!store) return false;
    const Use use(store->get.get());
    const Found found = Lookup(*store, use, key);
    return found == Found::Int || found == Found::String;
}

void Prefs::DeleteKey(const std::string& key) {
    Store* store = OpenStore();
    if (!store) return;
    const Use use(store->remove.get());
    BindText(*use, 1, key);
    StepWrite(*store, *use, "cannot delete \"" + key + "\"");
}

void Prefs::DeleteAll() {
    Store* store = OpenStore();
    if (!store) return;
    const Use use(store->removeAll.get());
    StepWrite(*store, *use, "cannot delete every key");
}

}  // namespace Platform
