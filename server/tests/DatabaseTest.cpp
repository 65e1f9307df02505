// Values through the store and back, on the engine of this run of the tests: what a query binds
// is what it reads, whichever engine holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "TestDatabase.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "support/TempDir.h"

namespace {

class DatabaseTest : public ::testing::Test {
  protected:
    // The members, and so the open database, already exist when this runs; each test gets a new,
    // empty table.
    void SetUp() override {
        db.Execute("CREATE TABLE v (id INTEGER PRIMARY KEY, n INTEGER, t TEXT)");
    }

    // The order of these members matters: each needs the one before it, and destruction in reverse
    // closes the connection before the directory goes.
    Testing::TempDir dir;
    TestDatabase store{dir.path()};
    Database db{store.Target()};
};

TEST_F(DatabaseTest, NumbersAndTextsComeBackAsTheyWereBound) {
    // Numbers at both ends of the 64-bit range and one past the signed 32-bit maximum, 2147483647;
    // texts that look like SQL or placeholders, non-ASCII text, and one of 70000 characters.
    const struct {
        std::int64_t number;
        std::string text;
    } cases[] = {
        {0, ""},
        {-1, "'; DROP TABLE v; --"},
        {std::numeric_limits<std::int64_t>::max(), "Crème brûlée ☕"},
        {std::numeric_limits<std::int64_t>::min(), std::string(70000, 'x')},
        {2147483648, "?1 $1 ?"},
    };
    for (const auto& c : cases) {
        // RETURNING makes the insert yield a row, so Step both runs it and gives the new id.
        auto insert = db.Prepare("INSERT INTO v (n, t) VALUES (?1, ?2) RETURNING id");
        insert.Bind(1, c.number).Bind(2, c.text);
        ASSERT_TRUE(insert.Step());
        const std::int64_t id = insert.Int(0);
        // PostgreSQL yields a boolean for a comparison and SQLite an integer; Int must read both
        // as 1 or 0.
        auto read = db.Prepare("SELECT n, t, n = ?2, t IS NULL FROM v WHERE id = ?1");
        read.Bind(1, id).Bind(2, c.number);
        ASSERT_TRUE(read.Step());
        EXPECT_EQ(read.Int(0), c.number);
        EXPECT_EQ(read.Text(1), c.text);
        EXPECT_EQ(read.Int(2), 1) << "a comparison reads as 1";
        EXPECT_EQ(read.Int(3), 0) << "and a false one as 0";
        EXPECT_FALSE(read.Step());
    }
}

TEST_F(DatabaseTest, NullsAndCountsOfChangedRows) {
    db.Prepare("INSERT INTO v (n, t) VALUES (?1, ?2)").BindNull(1).BindNull(2).Run();
    db.Prepare("INSERT INTO v (n) VALUES (?1)").Bind(1, 7).Run();
    auto read = db.Prepare("SELECT n, t FROM v ORDER BY id");
    ASSERT_TRUE(read.Step());
    EXPECT_TRUE(read.IsNull(0));
    // A null reads as 0 or as empty text, so only IsNull tells it from a real value.
    EXPECT_EQ(read.Int(0), 0);
    EXPECT_EQ(read.Text(1), "");
    ASSERT_TRUE(read.Step());
    EXPECT_FALSE(read.IsNull(0));
    EXPECT_TRUE(read.IsNull(1));
    db.Prepare("UPDATE v SET t = 'x'").Run();
    EXPECT_EQ(db.Changes(), 2);
    // Id 1 is taken, so the row is skipped and the count must be 0, not the 2 left from the
    // update.
    db.Prepare("INSERT OR IGNORE INTO v (id, n) VALUES (1, 9)").Run();
    EXPECT_EQ(db.Changes(), 0);
}

// A text with a NUL byte is stored whole or refused, never cut short at the NUL.
TEST_F(DatabaseTest, ATextWithANulIsNeverCutShort) {
    // The length is given because the constructor would otherwise stop at the NUL and keep only
    // "ab".
    const std::string text("ab\0cd", 5);
    try {
        db.Prepare("INSERT INTO v (t) VALUES (?1)").Bind(1, text).Run();
    } catch (const DatabaseError&) {
        // PostgreSQL text cannot hold a NUL, so a refusal is accepted there only. The test then
        // returns, as there is no row to read.
        EXPECT_TRUE(db.IsPostgres()) << "refused by SQLite";
        return;
    }
    auto read = db.Prepare("SELECT t FROM v");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.Text(0), text);
}

TEST_F(DatabaseTest, ABindPastTheStatementsParametersIsAnError) {
    // Parameters count from 1 and this statement has one, so 2 lies past the end and 0 before the
    // start.
    auto query = db.Prepare("SELECT n FROM v WHERE id = ?1");
    EXPECT_THROW(query.Bind(2, 1), DatabaseError);
    EXPECT_THROW(query.Bind(0, 1), DatabaseError);
}

// A file that is no database opens (SQLite reads lazily) and fails at the first statement, inside
// the constructor: the handle opened before must be closed, which the leak checker of the test
// build sees.
TEST(DatabaseOpenTest, AFileThatIsNoDatabaseIsRefusedAndItsHandleClosed) {
    if (TestDatabase::OnPostgres()) GTEST_SKIP() << "a SQLite file";
    Testing::TempDir dir;
    const auto file = dir.path() / "not-a.db";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string text(4096, 'x');
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    for (int i = 0; i < 3; ++i) {
        try {
            Database db(file.string());
            FAIL() << "a file of x was opened as a database";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
