// A database that drops the server's connections (a restart, an operator ending sessions) costs
// one failed request, answered 503 so that the game sends it again, and no more.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Balancer.h"
#include "TestDatabase.h"
#include "TestServer.h"
#include "store/Database.h"

namespace {

TEST(ReconnectTest, ConnectionsCutByTheDatabaseAreOpenedAgain) {
    if (!TestDatabase::OnPostgres()) {
        GTEST_SKIP() << "a SQLite file has no connection to lose";
    }
    TestServer server;
    const auto user = server.Register("reconnect");
    // Requests at once leave several connections in the pool.
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            for (int j = 0; j < 20; ++j) server.Catalogue(user);
        });
    }
    for (auto& reader : readers) reader.join();
    {
        Database store(server.Db());
        auto cut = store.Prepare(R"sql(
            SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity
            WHERE datname = current_database() AND pid <> pg_backend_pid())sql");
        ASSERT_TRUE(cut.Step());
        ASSERT_GE(cut.Int(0), 1);
    }
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i) {
        statuses.push_back(
            server.PostForm("Packages/packages", {{"user_id", std::to_string(user)}}).status);
    }
    // Each server loses its own pool: behind nginx the first request to each may fail.
    const std::size_t servers = Balancer::Requested() ? 2 : 1;
    std::string seen;
    for (const int status : statuses) seen += std::to_string(status) + " ";
    SCOPED_TRACE(seen);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (i < servers) {
            EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 503) << i;
        } else {
            EXPECT_EQ(statuses[i], 200) << i;
        }
    }
    // A write goes through too, and lands.
    server.Answer(user, {{"1", "101", "CAT"}});
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1", user), 1);
}

}  // namespace
