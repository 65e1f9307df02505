/*
 * Kills a server process while sixteen clients report answers, then checks that each answer it
 * acknowledged is in the database. RegisterOn() has to come first: it fills the shared headers
 * that the posters then only read. The posters collect acknowledged ids under a mutex while the
 * main thread waits for enough of them and sends the kill. Once they have joined, the store is
 * read directly, and a second server is started on it.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ChildServer.h"
#include "GameBodies.h"
#include "TestContent.h"
#include "TestDatabase.h"
#include "game/GameServer.h"
#include "store/Database.h"
#include "support/TempDir.h"

namespace {

// Must stay well above KillAfterAcks, or the posters run out of questions before the kill lands.
constexpr int Questions = 2000;
// Enough posters at once that reports share commits (GroupCommit): the kill lands while a group
// is being written, and each acknowledged answer must still be there.
constexpr int Posters = 16;
constexpr std::size_t KillAfterAcks = 200;

// The credential the registration gave, sent with every request as the game sends its own.
httplib::Headers deviceHeaders;

// Returns the new user's id, which the reply carries as text, and replaces deviceHeaders without a
// lock, so no poster may be running yet.
std::int64_t RegisterOn(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post(std::string(GameServer::ApiBase) + "Register/register_identity",
                                    GameBodies::Form(GameBodies::Registration("crash-device")),
                                    "application/x-www-form-urlencoded");
    if (!result) throw std::runtime_error("registration failed");
    const auto reply = nlohmann::json::parse(result->body);
    deviceHeaders = {{"Authorization", "Bearer " + reply["credential"].get<std::string>()}};
    return std::stoll(reply["data"]["id"].get<std::string>());
}

TEST(CrashTest, AcknowledgedAnswersSurviveSigkill) {
    Testing::TempDir dir;
    const auto content = dir.path() / "content";
    const TestDatabase testDb(dir.path(), "crash.db");
    const auto& db = testDb.Target();
    // The signing key stays in the test's own directory on either engine.
    const std::vector<std::string> dataDir = {"--data-dir", dir.path().string()};
    TestContent::Write(content, Questions);

    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::int64_t user = 0;
    {
        ChildServer server(db, content, dataDir);
        user = RegisterOn(server.Port());
        std::vector<std::thread> posters;
        for (int t = 0; t < Posters; ++t) {
            posters.emplace_back([&, t] {
                httplib::Client client("127.0.0.1", server.Port());
                // Bounds the wait for a reply that a killed server will not send, so the join
                // below cannot hang on it.
                client.set_read_timeout(5);
                // Each poster takes every sixteenth question: poster 3 sends q = 3, 19, 35, which
                // are ids 4004, 4020, 4036. No id is sent twice, so a repeated row could not come
                // from two posters.
                for (int q = t; q < Questions; q += Posters) {
                    const auto id = std::to_string(4001 + q);
                    const auto result = client.Post(
                        std::string(GameServer::ApiBase) + "Packages/store_user_answer",
                        deviceHeaders, GameBodies::AnswerReport(user, {{"4", id, "WORD"}}),
                        "application/json");
                    if (!result || result->status != 200) return;  // the server is gone
                    // A reply without a ResultCode counts as a refusal. Only a clear yes reaches
                    // the list, as the test may demand nothing of other answers.
                    if (nlohmann::json::parse(result->body).value("ResultCode", 0) != 1) return;
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(id);
                }
            });
        }
        // If acknowledgements stop coming, the loop ends here and the count check below fails
        // instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The lock is released before the sleep; held through it, it would stall the
                // posters.
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= KillAfterAcks) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // SIGKILL cannot be caught, so the server gets no chance to flush or close anything.
        const int status = server.Stop(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Destroying a thread that is still joinable would terminate the test process. After the
        // join the list can also be read without the lock.
        for (auto& poster : posters) poster.join();
    }
    ASSERT_GE(acknowledged.size(), KillAfterAcks);
    // With all 2000 acknowledged, the kill would have hit an idle server and proved nothing.
    ASSERT_LT(acknowledged.size(), static_cast<std::size_t>(Questions)) << "killed too late";

    std::int64_t stored = 0;
    {
        Database store(db);
        EXPECT_EQ(store.IntegrityCheck(), "ok");
        for (const auto& id : acknowledged) {
            auto query = store.Prepare(
                "SELECT COUNT(*) FROM answers WHERE user_id = ?1 AND question_id = ?2");
            query.Bind(1, user).Bind(2, id);
            query.Step();
            EXPECT_EQ(query.Int(0), 1) << "acknowledged answer " << id << " lost";
        }
        auto count = store.Prepare("SELECT COUNT(*) FROM answers WHERE user_id = ?1");
        count.Bind(1, user);
        count.Step();
        // May exceed the acknowledged count, since an answer can be committed and its reply lost.
        // With 203 acknowledged and 210 rows, the pack's progress must say 210.
        stored = count.Int(0);
        auto progress =
            store.Prepare("SELECT answered FROM user_packs WHERE user_id = ?1 AND pack_id = '4'");
        progress.Bind(1, user);
        ASSERT_TRUE(progress.Step());
        EXPECT_EQ(progress.Int(0), stored) << "progress and stored answers disagree";
    }

    // The restarted server carries on from the same store.
    ChildServer again(db, content, dataDir);
    httplib::Client client("127.0.0.1", again.Port());
    // Sends the credential issued before the kill, so that has to have survived too.
    const auto result =
        client.Post(std::string(GameServer::ApiBase) + "Packages/packages", deviceHeaders,
                    "user_id=" + std::to_string(user), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    const auto catalogue = nlohmann::json::parse(result->body);
    // Without this flag a catalogue lacking pack 4 would pass the loop unnoticed.
    bool found = false;
    for (const auto& pack : catalogue["your_packages"]) {
        if (pack["package_id"] == "4") {
            EXPECT_EQ(pack["total_attemping"], stored);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Unlike the kill, SIGTERM must lead to an orderly exit with status 0.
    const int status = again.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
