#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "http/InputError.h"
#include "store/ConnectionPool.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/DatabaseTarget.h"
#include "store/GroupCommit.h"

namespace {

// Reports held back behind a group that the test keeps open, then let go together.
class GroupCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Database db(server.Db());
        db.Execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        db.Execute(
            "CREATE TABLE rows (seq INTEGER PRIMARY KEY, name TEXT NOT NULL, parent INTEGER "
            "REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    }

    static GroupCommit::Work Insert(const std::string& name, std::int64_t parent = 0) {
        return [name, parent](Database& db) {
            auto insert = db.Prepare("INSERT INTO rows (name, parent) VALUES (?1, NULLIF(?2, 0))");
            insert.Bind(1, name).Bind(2, parent).Run();
            return "stored " + name;
        };
    }

    // Starts a report that stays inside its transaction until release is set, and returns once it
    // is there: every report submitted meanwhile waits in the queue.
    void HoldACommitOpen() {
        held = std::async(std::launch::async, [this] {
            return commit.Run([this](Database& db) {
                Insert("first")(db);
                inside = true;
                release.get_future().wait();
                return std::string("stored first");
            });
        });
        while (!inside) std::this_thread::yield();
    }

    void WaitForQueue(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (commit.Waiting() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(commit.Waiting(), count);
    }

    std::vector<std::string> Rows() const {
        Database db(server.Db());
        auto query = db.Prepare("SELECT name FROM rows ORDER BY seq");
        std::vector<std::string> names;
        while (query.Step()) names.push_back(query.Text(0));
        return names;
    }

    TestServer server;
    ConnectionPool pool{server.Db()};
    std::mutex writeMutex;
    GroupCommit commit{pool, writeMutex};
    std::atomic<bool> inside{false};
    std::promise<void> release;
    std::future<std::string> held;
};

TEST_F(GroupCommitTest, ReportsWaitingWhileAGroupRunsJoinItsCommit) {
    HoldACommitOpen();
    constexpr int Reports = 9;
    std::vector<std::future<bool>> reports;
    for (int i = 0; i < Reports; ++i) {
        reports.push_back(std::async(std::launch::async, [this, i] {
            const auto name = "r" + std::to_string(i);
            const auto reply = commit.Run(Insert(name));
            // Acknowledged means committed: another connection sees the row at once.
            Database other(server.Db());
            auto query = other.Prepare("SELECT COUNT(*) FROM rows WHERE name = ?1");
            query.Bind(1, name);
            query.Step();
            return reply == "stored " + name && query.Int(0) == 1;
        }));
    }
    WaitForQueue(Reports);
    EXPECT_EQ(commit.Commits(), 0u);
    release.set_value();
    EXPECT_EQ(held.get(), "stored first");
    for (auto& report : reports) EXPECT_TRUE(report.get());
    EXPECT_EQ(commit.Commits(), 1u);
    EXPECT_EQ(Rows().size(), 1u + Reports);

    // A group closes once it holds as many as the last one or arrivals pause: a lone report is
    // committed on its own.
    EXPECT_EQ(commit.Run(Insert("alone")), "stored alone");
    EXPECT_EQ(commit.Commits(), 2u);
}

TEST_F(GroupCommitTest, ARefusedReportRollsBackAloneWithinItsGroup) {
    HoldACommitOpen();
    auto a = std::async(std::launch::async, [this] { return commit.Run(Insert("a")); });
    WaitForQueue(1);
    auto refused = std::async(std::launch::async, [this] {
        return commit.Run([](Database& db) -> std::string {
            Insert("refused")(db);
            throw InputError("unknown user 42");
        });
    });
    WaitForQueue(2);
    auto c = std::async(std::launch::async, [this] { return commit.Run(Insert("c")); });
    WaitForQueue(3);
    release.set_value();
    held.get();
    EXPECT_EQ(a.get(), "stored a");
    EXPECT_THROW(refused.get(), InputError);
    EXPECT_EQ(c.get(), "stored c");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"first", "a", "c"}));
    EXPECT_EQ(commit.Commits(), 1u);
}

// A group whose commit fails is stored by no one of its reports, so none is acknowledged: each
// gets the store failure (503), and the game keeps its queue.
TEST_F(GroupCommitTest, AFailedCommitAcknowledgesNoReportOfItsGroup) {
    HoldACommitOpen();
    auto a = std::async(std::launch::async, [this] { return commit.Run(Insert("a")); });
    WaitForQueue(1);
    // Checked only at the commit: a row whose parent does not exist.
    auto orphan =
        std::async(std::launch::async, [this] { return commit.Run(Insert("orphan", 7)); });
    WaitForQueue(2);
    release.set_value();
    EXPECT_THROW(held.get(), DatabaseError);
    EXPECT_THROW(a.get(), DatabaseError);
    EXPECT_THROW(orphan.get(), DatabaseError);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_EQ(commit.Commits(), 0u);

    // The next report starts a clean transaction.
    EXPECT_EQ(commit.Run(Insert("later")), "stored later");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"later"}));
}

// A store whose writers run side by side gets several committers: while one committer's group is
// held open, another commits what arrives meanwhile.
TEST_F(GroupCommitTest, SideBySideCommittersDoNotWaitForEachOther) {
    if (!DatabaseTarget::IsPostgres(server.Db())) GTEST_SKIP() << "SQLite has one writer at a time";
    GroupCommit sideBySide{pool, 2};
    std::promise<void> let;
    std::atomic<bool> in{false};
    auto heldGroup = std::async(std::launch::async, [&] {
        return sideBySide.Run([&](Database& db) {
            Insert("held")(db);
            in = true;
            let.get_future().wait();
            return std::string("stored held");
        });
    });
    while (!in) std::this_thread::yield();
    EXPECT_EQ(sideBySide.Run(Insert("passed")), "stored passed");
    EXPECT_EQ(sideBySide.Commits(), 1u);
    EXPECT_EQ(Rows(), std::vector<std::string>{"passed"});
    let.set_value();
    EXPECT_EQ(heldGroup.get(), "stored held");
    EXPECT_EQ(sideBySide.Commits(), 2u);
    // Numbered as inserted, not as committed.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"held", "passed"}));
}

}  // namespace
