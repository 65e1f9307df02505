// The SQLite floor under the server's answer report: how many answer rows SQLite itself stores
// per second on this disk with the server's settings (WAL, synchronous=FULL), committed one row
// per transaction and in groups of rows. bench/server_load.sh divides the server's report rate
// by these, measured in the same run on the same disk.
//
// usage: bench_sqlite_floor DIR [SECONDS] [GROUP] [USERS]
//   prints "per-row <rows/s>" and "grouped <GROUP> <rows/s>" lines. Those rows are appended in
//   key order, each commit touching a page or two. With USERS it also prints
//   "report-order <GROUP> <USERS> <rows/s>": the same grouped rows keyed as the load benchmark's
//   answer reports arrive, each question for USERS users in turn, so that a commit touches as
//   many pages of the table as the server's does.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Check(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::fprintf(stderr, "sqlite_floor: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
}

void Exec(sqlite3* db, const char* sql) {
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// Rows stored per second when each transaction holds `group` rows; `users` 0 appends in key
// order, otherwise row n is question n / users of user n % users.
double Rate(const std::filesystem::path& file, double seconds, int group, long long users) {
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.c_str(), &db), db, "open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    // The shape of the server's answers table.
    Exec(db,
         "CREATE TABLE answers (user_id INTEGER NOT NULL, question_id TEXT NOT NULL, pack_id TEXT "
         "NOT NULL, is_skip INTEGER NOT NULL, answered_on TEXT NOT NULL, received_at INTEGER NOT "
         "NULL, PRIMARY KEY (user_id, question_id)) WITHOUT ROWID");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO answers VALUES (?1, ?2, '1', 0, '2020-03-07T18:05:09', "
                             "1700000000)",
                             -1, &insert, nullptr),
          db, "prepare");
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long long rows = 0;
    while (std::chrono::steady_clock::now() < end) {
        Exec(db, "BEGIN IMMEDIATE");
        for (int i = 0; i < group; ++i, ++rows) {
            const long long user = users > 0 ? rows % users + 2 : rows / 26 + 1;
            const long long index = users > 0 ? rows / users : rows % 26;
            sqlite3_bind_int64(insert, 1, user);
            const std::string question = std::to_string(1000 + index);
            sqlite3_bind_text(insert, 2, question.c_str(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        Exec(db, "COMMIT");
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(rows) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sqlite_floor DIR [SECONDS] [GROUP] [USERS]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const int group = argc > 3 ? std::atoi(argv[3]) : 32;
    const long long users = argc > 4 ? std::atoll(argv[4]) : 0;
    if (seconds <= 0 || group <= 0 || users < 0) {
        std::fprintf(stderr,
                     "sqlite_floor: SECONDS and GROUP must be positive, USERS not negative\n");
        return 2;
    }
    const auto file = dir / "sqlite-floor.db";
    std::printf("per-row %.0f\n", Rate(file, seconds, 1, 0));
    std::printf("grouped %d %.0f\n", group, Rate(file, seconds, group, 0));
    if (users > 0) {
        std::printf("report-order %d %lld %.0f\n", group, users, Rate(file, seconds, group, users));
    }
    std::fflush(stdout);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    return 0;
}
