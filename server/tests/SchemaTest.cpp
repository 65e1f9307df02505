// The schema made or brought up to date at start, on the engine of this run of the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include "TestDatabase.h"
#include "game/GameServer.h"
#include "identity/DeviceCredentials.h"
#include "identity/IdentityToken.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Schema.h"
#include "support/TempDir.h"

namespace {

// Returns the first column of the first row. The result of Step is not looked at, so the query
// must yield a row: COUNT(*) does so even on an empty table, a plain SELECT only if the table has
// one.
std::int64_t Count(Database& db, const char* sql) {
    auto query = db.Prepare(sql);
    query.Step();
    return query.Int(0);
}

TEST(SchemaTest, AFreshStoreGetsEveryTableAndTheVersionAndASecondStartChangesNothing) {
    Testing::TempDir dir;
    TestDatabase store(dir.path());
    Database db(store.Target());
    // A store without a schema reads as version 0, the same number an old store may carry.
    EXPECT_EQ(db.SchemaVersion(), 0);
    Schema::Apply(db);
    EXPECT_EQ(db.SchemaVersion(), Schema::Version);
    // A row written between the two starts shows whether the second Apply rebuilt the table: the
    // count must still be 1.
    db.Execute(
        "INSERT INTO users (identity_id, push_token, device_type, claimed_ip, peer_ip, coins, "
        "score, registered_on) VALUES ('d', 't', 'android', '', '', 100, 0, '2023-11-15')");
    Schema::Apply(db);
    EXPECT_EQ(db.SchemaVersion(), Schema::Version);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM users"), 1);
    for (const char* table : {"packs", "questions", "quiz_questions", "user_packs", "answers",
                              "quiz_days", "quiz_answers"}) {
        // Preparing or stepping a query on a missing table throws, so an empty table passes and an
        // absent one fails under its name.
        EXPECT_NO_THROW(db.Prepare("SELECT COUNT(*) FROM " + std::string(table)).Step()) << table;
    }
}

TEST(SchemaTest, AStoreOfAnOlderServerGainsWhatItLacksAndKeepsItsRows) {
    Testing::TempDir dir;
    TestDatabase store(dir.path());
    {
        // As a server before the quiz of the day left it: no quiz tables, version 0.
        Database db(store.Target());
        // The old store is made backwards: build the current schema, drop what the older server
        // did not have, then set the version back.
        Schema::Apply(db);
        db.Execute("DROP TABLE quiz_answers; DROP TABLE quiz_days");
        db.Execute(
            "INSERT INTO users (identity_id, push_token, device_type, claimed_ip, peer_ip, coins, "
            "score, registered_on) VALUES ('d', 't', 'android', '', '', 140, 3, '2023-11-15')");
        // Must come after Apply, which records the current version; the store has to read as an
        // old one when it is opened again.
        db.SetSchemaVersion(0);
    }
    // The first connection closed with the block above, so this one meets the store as a restarted
    // server would.
    Database db(store.Target());
    Schema::Apply(db);
    EXPECT_EQ(db.SchemaVersion(), Schema::Version);
    // The coins are 140 and not the usual starting 100, so a user made anew could not pass for the
    // old row.
    EXPECT_EQ(Count(db, "SELECT coins FROM users"), 140);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM quiz_answers"), 0);
}

// Failed sign-ins moved into the store with version 2: a store of either older version gains
// their table and keeps its rows.
TEST(SchemaTest, AnOlderStoreGainsTheSignInAttempts) {
    for (const int older : {0, 1}) {
        Testing::TempDir dir;
        TestDatabase store(dir.path());
        {
            Database db(store.Target());
            Schema::Apply(db);
            db.Execute("DROP TABLE identity_attempts");
            db.Execute(
                "INSERT INTO users (identity_id, push_token, device_type, claimed_ip, peer_ip, "
                "coins, score, registered_on) VALUES ('d', 't', 'android', '', '', 90, 0, "
                "'2023-11-15')");
            db.SetSchemaVersion(older);
        }
        Database db(store.Target());
        Schema::Apply(db);
        EXPECT_EQ(db.SchemaVersion(), Schema::Version) << "from " << older;
        db.Execute(
            "INSERT INTO identity_attempts (attempt_key, failures, last_at) VALUES ('k', 1, 0)");
        EXPECT_EQ(Count(db, "SELECT failures FROM identity_attempts"), 1) << "from " << older;
        EXPECT_EQ(Count(db, "SELECT coins FROM users"), 90) << "from " << older;
    }
}

// The identity pages' tables and the device credentials joined the version with version 3;
// servers before it made them on every start. A store of any older version, with them (and their
// rows) or without them, comes out with all of them and its rows kept.
TEST(SchemaTest, AnOlderStoreGainsTheIdentityTablesAndKeepsTheirRows) {
    const char* const identityTables[] = {"identity_accounts", "identity_refresh",
                                          "identity_spent_tokens", "device_credentials"};
    for (const int older : {0, 1, 2}) {
        for (const bool hadThem : {true, false}) {
            const std::string name =
                "from " + std::to_string(older) + (hadThem ? " with" : " without") + " them";
            Testing::TempDir dir;
            TestDatabase store(dir.path());
            {
                Database db(store.Target());
                Schema::Apply(db);
                if (hadThem) {
                    db.Execute(
                        "INSERT INTO identity_accounts (public_id, email, name, password_hash, "
                        "created_at) VALUES ('p1', 'a@example.com', 'A', 'h', 0)");
                } else {
                    db.Execute(
                        "DROP TABLE identity_refresh; DROP TABLE identity_spent_tokens; "
                        "DROP TABLE identity_accounts; DROP TABLE device_credentials");
                }
                db.SetSchemaVersion(older);
            }
            Database db(store.Target());
            Schema::Apply(db);
            EXPECT_EQ(db.SchemaVersion(), Schema::Version) << name;
            for (const char* table : identityTables) {
                EXPECT_NO_THROW(db.Prepare("SELECT COUNT(*) FROM " + std::string(table)).Step())
                    << name << ": " << table;
            }
            EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM identity_accounts"), hadThem ? 1 : 0) << name;
        }
    }
}

// A store file as a version-2 server left it (server/tests/data/store-version-2.db): device
// "old-device" registered as user 1, and an identity account signed up for old@example.com with
// one failed sign-in after it. A server starts on it, and every row it held still counts: the
// device's credential still names its user, the refresh token still signs in.
TEST(SchemaTest, AFileOfAVersionTwoServerOpensAndMigrates) {
    if (TestDatabase::OnPostgres()) GTEST_SKIP() << "a SQLite file of an older server";
    Testing::TempDir dir;
    const auto file = dir.path() / "store.db";
    std::filesystem::copy_file(MARLOWEN_SERVER_TESTDATA "/store-version-2.db", file);
    {
        Database db(file.string());
        EXPECT_EQ(db.SchemaVersion(), 2);
    }
    ServerOptions options;
    options.port = 0;
    options.db = file.string();
    options.content = MARLOWEN_SERVER_TESTDATA "/../../../content/build";
    {
        GameServer server(options);
        ASSERT_NO_THROW(server.Bind());
    }
    Database db(file.string());
    EXPECT_EQ(db.SchemaVersion(), Schema::Version);
    EXPECT_EQ(DeviceCredentials::Owner(db, "Bearer pRGGVp0RxJbLxuGy3om2hoLb2gDn-eVWAbbbVp9tkpI"),
              std::optional<std::int64_t>(1));
    EXPECT_EQ(Count(db, "SELECT coins FROM users WHERE identity_id = 'old-device'"), 100);
    auto refresh = db.Prepare(
        "SELECT COUNT(*) FROM identity_refresh r JOIN identity_accounts a ON a.id = r.account_id "
        "WHERE a.email = 'old@example.com' AND r.token_hash = ?1");
    refresh.Bind(1, IdentityToken::StoredHash(
                        "b45f7b537065dcfd33ea786ffe1464a4de824e33a4eb92517df4420038a70a42"));
    ASSERT_TRUE(refresh.Step());
    EXPECT_EQ(refresh.Int(0), 1);
    EXPECT_EQ(Count(db,
                    "SELECT failures FROM identity_attempts WHERE attempt_key = "
                    "'pair:old@example.com 127.0.0.1'"),
              1);
}

// Pack languages came with version 4: an older store gains their table and keeps its packs, which
// stay English until the catalogue names their language.
TEST(SchemaTest, AnOlderStoreGainsThePackLanguages) {
    for (const int older : {1, 2, 3}) {
        Testing::TempDir dir;
        TestDatabase store(dir.path());
        {
            Database db(store.Target());
            Schema::Apply(db);
            db.Execute("DROP TABLE pack_languages");
            db.Execute(
                "INSERT INTO packs (id, name, slug, other_name, description, price, hint_coin, "
                "hint_advertise_coin, starter, total_question, sort_order, active) VALUES ('1', "
                "'Animals', 'animals', 'ZOO', 'd', 0, 10, 10, 1, 3, 0, 1)");
            db.SetSchemaVersion(older);
        }
        Database db(store.Target());
        Schema::Apply(db);
        EXPECT_EQ(db.SchemaVersion(), Schema::Version) << "from " << older;
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM packs"), 1) << "from " << older;
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM pack_languages"), 0) << "from " << older;
    }
}

TEST(SchemaTest, AStoreOfANewerServerIsRefusedUntouched) {
    Testing::TempDir dir;
    TestDatabase store(dir.path());
    Database db(store.Target());
    Schema::Apply(db);
    db.SetSchemaVersion(Schema::Version + 1);
    // FAIL is reached only if Apply returns. At version 2 the expected text is "database schema 3
    // is newer than this server (2)".
    try {
        Schema::Apply(db);
        FAIL() << "a newer schema was taken";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "database schema " + std::to_string(Schema::Version + 1) +
                                             " is newer than this server (" +
                                             std::to_string(Schema::Version) + ")");
    }
    // The refusal must come before any write: the newer version number is still in place.
    EXPECT_EQ(db.SchemaVersion(), Schema::Version + 1);
}

// Servers started together on one store: each makes the schema (the identity tables with it) while
// the others wait, and none fails on a table another is making. A server that cannot even open
// the store still arrives at the start line, so the others go on and the fault is reported
// instead of every thread waiting for it for ever.
TEST(SchemaTest, ServersStartingTogetherTakeTurns) {
    constexpr int Servers = 4;
    for (int round = 0; round < 3; ++round) {
        Testing::TempDir dir;
        TestDatabase store(dir.path());
        std::latch start(Servers);
        std::vector<std::thread> servers;
        std::vector<std::string> errors(Servers);
        for (int i = 0; i < Servers; ++i) {
            servers.emplace_back([&, i] {
                bool arrived = false;
                try {
                    Database db(store.Target());
                    arrived = true;
                    start.arrive_and_wait();
                    Schema::Apply(db);
                } catch (const std::exception& e) {
                    if (!arrived) start.count_down();
                    errors[i] = e.what();
                }
            });
        }
        for (auto& server : servers) server.join();
        for (const auto& error : errors) EXPECT_EQ(error, "") << "round " << round;
        Database db(store.Target());
        EXPECT_EQ(db.SchemaVersion(), Schema::Version);
    }
}

// Opening a new SQLite file turns it to WAL, which needs a lock that the busy timeout does not
// wait for: of several server processes opening one new file at once, about one open in thirty
// failed with "database is locked". Enough rounds that the old opening fails almost surely.
TEST(SchemaTest, ProcessesOpeningANewSqliteFileTogetherAllSucceed) {
    if (TestDatabase::OnPostgres()) GTEST_SKIP() << "a SQLite file's first open";
    constexpr int Processes = 8;
    constexpr int Rounds = 40;
    int failures = 0;
    for (int round = 0; round < Rounds; ++round) {
        Testing::TempDir dir;
        const std::string file = (dir.path() / "new.db").string();
        // The children start together when the pipe closes.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < Processes; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(gate[1]);
                char byte;
                while (read(gate[0], &byte, 1) > 0) {
                }
                int status = 0;
                try {
                    // Each reads the store at once, as a starting server does.
                    Database db(file);
                    db.SchemaVersion();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "round %d: %s\n", round, e.what());
                    status = 1;
                }
                _exit(status);
            }
            children.push_back(child);
        }
        close(gate[0]);
        close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << Processes * Rounds << " opens";
}

}  // namespace
