// Transactions and savepoints as the server uses them, on the engine of this run of the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDatabase.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Transaction.h"
#include "support/TempDir.h"

namespace {

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Execute("CREATE TABLE t (k TEXT PRIMARY KEY)"); }

    void Insert(const std::string& key) {
        db.Prepare("INSERT INTO t (k) VALUES (?1)").Bind(1, key).Run();
    }

    std::vector<std::string> Keys() {
        Database other(store.Target());
        auto query = other.Prepare("SELECT k FROM t ORDER BY k");
        std::vector<std::string> keys;
        while (query.Step()) keys.push_back(query.Text(0));
        return keys;
    }

    Testing::TempDir dir;
    TestDatabase store{dir.path()};
    Database db{store.Target()};
};

TEST_F(TransactionTest, AStatementThatFailsInsideASavepointRollsBackAloneAndTheRestCommits) {
    Transaction transaction(db, Transaction::Mode::Write);
    Insert("a");
    db.Prepare("SAVEPOINT report").Run();
    Insert("b");
    EXPECT_THROW(Insert("a"), DatabaseError);
    db.Prepare("ROLLBACK TO report").Run();
    db.Prepare("RELEASE report").Run();
    db.Prepare("SAVEPOINT report").Run();
    Insert("c");
    db.Prepare("RELEASE report").Run();
    transaction.Commit();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(TransactionTest, EmptyAndAbandonedTransactionsLeaveTheConnectionReady) {
    {
        Transaction read(db, Transaction::Mode::Read);
        read.Commit();
    }
    {
        Transaction nothing(db, Transaction::Mode::Write);
        db.Prepare("SAVEPOINT report").Run();
        db.Prepare("RELEASE report").Run();
        nothing.Commit();
    }
    {
        Transaction abandoned(db, Transaction::Mode::Write);
        Insert("lost");
    }
    {
        Transaction failed(db, Transaction::Mode::Write);
        Insert("x");
        // Left by the exception, as a request is: rolled back. (SQLite would still commit the
        // rest of such a transaction, PostgreSQL would not; the server never tries.)
        EXPECT_THROW(Insert("x"), DatabaseError);
    }
    Transaction kept(db, Transaction::Mode::Write);
    Insert("kept");
    kept.Commit();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"kept"}));
}

}  // namespace
