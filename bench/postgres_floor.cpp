// The PostgreSQL floor under the server's answer report: how many answer rows PostgreSQL itself
// stores per second with the server's settings (synchronous_commit on), from one connection over
// libpq, committed one row per transaction and in groups of rows. bench/server_load.sh divides the
// server's report rate on PostgreSQL by these, measured in the same run on the same cluster.
//
// usage: bench_postgres_floor URL [SECONDS] [GROUP]
//   prints "per-row <rows/s>" and "grouped <GROUP> <rows/s>" lines.
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(PGconn* conn, PGresult* result, const char* what) {
    const auto status = PQresultStatus(result);
    PQclear(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    std::fprintf(stderr, "postgres_floor: %s: %s", what, PQerrorMessage(conn));
    std::exit(1);
}

void Exec(PGconn* conn, const char* sql) {
    Check(conn, PQexec(conn, sql), sql);
}

// Rows stored per second when each transaction holds `group` rows.
double Rate(PGconn* conn, double seconds, int group) {
    Exec(conn, "DROP TABLE IF EXISTS floor_answers");
    // The shape of the server's answers table on PostgreSQL.
    Exec(conn,
         "CREATE TABLE floor_answers (user_id BIGINT NOT NULL, question_id TEXT NOT NULL, pack_id "
         "TEXT NOT NULL, is_skip BIGINT NOT NULL, answered_on TEXT NOT NULL, received_at BIGINT "
         "NOT NULL, PRIMARY KEY (user_id, question_id))");
    Check(conn,
          PQprepare(conn, "insert",
                    "INSERT INTO floor_answers VALUES ($1, $2, '1', 0, '2020-03-07T18:05:09', "
                    "1700000000)",
                    2, nullptr),
          "prepare");
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long long rows = 0;
    while (std::chrono::steady_clock::now() < end) {
        Exec(conn, "BEGIN");
        for (int i = 0; i < group; ++i, ++rows) {
            const std::string user = std::to_string(rows / 26 + 1);
            const std::string question = std::to_string(1000 + rows % 26);
            const char* values[] = {user.c_str(), question.c_str()};
            Check(conn, PQexecPrepared(conn, "insert", 2, values, nullptr, nullptr, 0), "insert");
        }
        Exec(conn, "COMMIT");
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Exec(conn, "DEALLOCATE insert");
    return static_cast<double>(rows) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_postgres_floor URL [SECONDS] [GROUP]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const int group = argc > 3 ? std::atoi(argv[3]) : 32;
    if (seconds <= 0 || group <= 0) {
        std::fprintf(stderr, "postgres_floor: SECONDS and GROUP must be positive\n");
        return 2;
    }
    PGconn* conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq's message never holds the password.
        std::fprintf(stderr, "postgres_floor: cannot connect: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return 1;
    }
    Exec(conn, "SET synchronous_commit TO on");
    Exec(conn, "SET client_min_messages TO warning");
    std::printf("per-row %.0f\n", Rate(conn, seconds, 1));
    std::printf("grouped %d %.0f\n", group, Rate(conn, seconds, group));
    Exec(conn, "DROP TABLE floor_answers");
    PQfinish(conn);
    return 0;
}
