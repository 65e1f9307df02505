// Two servers on one store, as behind a balancer: what counts once must count once when both get
// it at the same moment. Each case fires the same request at both servers from two threads
// released together, many rounds over, and checks what the store holds afterwards. On SQLite the
// two wait for each other's write lock; on PostgreSQL only the row locks, unique keys and the
// lock keys the server takes keep them apart.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <latch>
#include <thread>

#include "GameBodies.h"
#include "TestServer.h"

namespace {

// Also the number of questions in the bulk pack, so that a test can use a fresh question in each
// round: 4001 in round 0 up to 4024 in round 23, the last one completing the pack.
constexpr int Rounds = 24;
constexpr int BulkQuestions = Rounds;

// Googletest builds this fixture anew for each test, so the whole-table counts below see only the
// rows of their own test.
class SharedStoreTest : public ::testing::Test {
  protected:
    // Runs request(server) on both servers at once; the replies in server order.
    std::array<TestServer::Reply, 2> AtOnce(
        const std::function<TestServer::Reply(const TestServer&)>& request) {
        // Each thread writes its own slot, so the array needs no lock; the join below makes the
        // other thread's reply visible here.
        std::array<TestServer::Reply, 2> replies;
        std::latch start(2);
        // The lambda holds references to locals of this function, so the thread has to be joined
        // before they go out of scope.
        std::thread other([&] {
            start.arrive_and_wait();
            replies[1] = request(second);
        });
        // This is the second of the two arrivals the latch counts. Without it the other thread
        // would wait forever and the join would never return.
        start.arrive_and_wait();
        replies[0] = request(first);
        other.join();
        return replies;
    }

    // Declared before second, which takes its store from this one. Members are built in this order
    // and destroyed in reverse, so second is gone before the server it shares with.
    TestServer first{BulkQuestions};
    TestServer second{TestServer::SameStoreAs{first}, BulkQuestions};
};

TEST_F(SharedStoreTest, AnAnswerQueuePostedToBothIsStoredAndCountedOnce) {
    const auto user = first.Register("shared-answers");
    for (int round = 0; round < Rounds; ++round) {
        // One body for both servers, built before the race, so the two requests can't differ.
        const auto body =
            GameBodies::AnswerReport(user, {{"4", std::to_string(4001 + round), "WORD"}});
        const auto replies = AtOnce([&](const TestServer& server) {
            return server.PostJson("Packages/store_user_answer", body);
        });
        for (const auto& reply : replies) ASSERT_EQ(reply.status, 200) << reply.body;
        // The sum leaves open which server wins: 1 + 0 and 0 + 1 both pass. A 2 would mean that
        // both stored the answer, a 0 that neither did.
        EXPECT_EQ(replies[0].json["stored"].get<int>() + replies[1].json["stored"].get<int>(), 1)
            << "round " << round;
        // The loser still replies with status 200 and reports the answer as already stored, so the
        // same sum is taken over that count.
        EXPECT_EQ(replies[0].json["already_stored"].get<int>() +
                      replies[1].json["already_stored"].get<int>(),
                  1)
            << "round " << round;
    }
    // The rows and the pack's answered counter are checked separately: a counter raised twice for
    // one answer would pass 24 while the rows stayed at 24.
    EXPECT_EQ(first.Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1", user), Rounds);
    EXPECT_EQ(
        first.Scalar("SELECT answered FROM user_packs WHERE pack_id = '4' AND user_id = ?1", user),
        Rounds);
    // The last answer completed the pack, once.
    EXPECT_EQ(first.Scalar("SELECT completed_seq FROM user_packs WHERE user_id = ?1", user), 1);
}

TEST_F(SharedStoreTest, AGuestMergedWhileTheAccountReportsKeepsItsProgressCountingEveryAnswer) {
    const auto account = first.Register("shared-account");
    // Ties the identity to the account first. Each later login with the same identity from a guest
    // then merges that guest into this account.
    auto link = GameBodies::SocialLogin("id-shared", account);
    link.push_back({"id_token", first.IdentityToken("id-shared")});
    ASSERT_EQ(first.PostForm("Login/social_login", link).json["ResultCode"], 1);
    // Two answers a round, in a pack of Rounds questions.
    constexpr int Merges = Rounds / 2;
    // Guest and account take neighbouring questions that no other round uses: 4001 and 4002 in
    // round 0, 4023 and 4024 in round 11. No answer is a duplicate, so every one has to count.
    for (int round = 0; round < Merges; ++round) {
        const auto guest = first.Register("shared-guest-" + std::to_string(round));
        // Stored before the race, so that the merge has an answer to carry over while the
        // account's own is being written.
        first.Answer(guest, {{"4", std::to_string(4001 + 2 * round), "WORD"}});
        auto merge = GameBodies::SocialLogin("id-shared", guest);
        merge.push_back({"id_token", first.IdentityToken("id-shared")});
        const auto report =
            GameBodies::AnswerReport(account, {{"4", std::to_string(4002 + 2 * round), "WORD"}});
        // The guest merged on one server while the account's own answer is stored on the other.
        const auto replies = AtOnce([&](const TestServer& server) {
            // The lambda gets a reference to the fixture's own server, so comparing addresses
            // tells which of the two is calling.
            return &server == &first ? server.PostForm("Login/social_login", merge)
                                     : server.PostJson("Packages/store_user_answer", report);
        });
        for (const auto& reply : replies) {
            ASSERT_EQ(reply.json["ResultCode"], 1) << "round " << round << ": " << reply.body;
        }
    }
    const auto stored =
        first.Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1 AND pack_id = '4'", account);
    EXPECT_EQ(stored, 2 * Merges);
    // Compared with the rows just counted, 24 of them. A merge that worked out the counter before
    // the other server's answer arrived and wrote it afterwards would leave it short.
    EXPECT_EQ(first.Scalar("SELECT answered FROM user_packs WHERE pack_id = '4' AND user_id = ?1",
                           account),
              stored);
}

// Of two registrations of one new device at once, the second shows no credential of the guest the
// first made: it is not handed that guest (nor its credential) but gets one of its own.
TEST_F(SharedStoreTest, ANewDeviceRegisteringWithBothGetsTwoGuestsEachWithItsCredential) {
    for (int round = 0; round < Rounds; ++round) {
        const std::string device = "device-" + std::to_string(round);
        const auto replies = AtOnce([&](const TestServer& server) {
            return server.PostRawAs("Register/register_identity",
                                    GameBodies::Form(GameBodies::Registration(device)),
                                    "application/x-www-form-urlencoded", "");
        });
        for (const auto& reply : replies) {
            ASSERT_EQ(reply.json["ResultCode"], 1) << reply.body;
            EXPECT_TRUE(reply.json["credential"].is_string()) << reply.body;
        }
        EXPECT_NE(replies[0].json["data"]["id"], replies[1].json["data"]["id"]) << device;
        EXPECT_NE(replies[0].json["credential"], replies[1].json["credential"]) << device;
    }
    EXPECT_EQ(first.Scalar("SELECT COUNT(*) FROM users"), 2 * Rounds);
    EXPECT_EQ(first.Scalar("SELECT COUNT(DISTINCT user_id) FROM device_credentials"), 2 * Rounds);
}

TEST_F(SharedStoreTest, ARefreshTokenUsedAtBothSignsInOnce) {
    const auto up = first.PostPath("/identity/sign_up", {{"kind", "google"},
                                                         {"name", "Ada"},
                                                         {"email", "ada@example.com"},
                                                         {"password", "correct horse"}});
    ASSERT_EQ(up.status, 200) << up.body;
    std::string token = up.json["data"]["refresh_token"];
    for (int round = 0; round < Rounds; ++round) {
        const auto replies = AtOnce([&](const TestServer& server) {
            return server.PostPath("/identity/refresh",
                                   {{"kind", "google"}, {"refresh_token", token}});
        });
        // If neither reply is a 200, this picks 1 and the next check fails with its body. If both
        // are, it picks 0 and the 401 check fails.
        const int winner = replies[0].status == 200 ? 0 : 1;
        ASSERT_EQ(replies[winner].status, 200) << replies[winner].body;
        EXPECT_EQ(replies[1 - winner].status, 401) << "round " << round;
        // A token works once, so the next round needs the one just issued to the winner; with the
        // old one both servers would refuse.
        token = replies[winner].json["data"]["refresh_token"];
    }
    // One row after 24 exchanges: using a token replaces it and leaves no spent ones behind.
    EXPECT_EQ(first.Scalar("SELECT COUNT(*) FROM identity_refresh"), 1);
}

TEST_F(SharedStoreTest, OneAddressSigningUpAtBothMakesOneAccountAndOneRefusal) {
    for (int round = 0; round < Rounds; ++round) {
        // Past the hour that slows sign-ups from one address.
        first.SetClock(TestServer::StartTime + round * 3601);
        second.SetClock(TestServer::StartTime + round * 3601);
        const std::string email = "user" + std::to_string(round) + "@example.com";
        const auto replies = AtOnce([&](const TestServer& server) {
            return server.PostPath("/identity/sign_up", {{"kind", "facebook"},
                                                         {"name", "Ada"},
                                                         {"email", email},
                                                         {"password", "correct horse"}});
        });
        const int winner = replies[0].status == 200 ? 0 : 1;
        EXPECT_EQ(replies[winner].status, 200) << replies[winner].body;
        EXPECT_EQ(replies[1 - winner].status, 409) << replies[1 - winner].body;
    }
    EXPECT_EQ(first.Scalar("SELECT COUNT(*) FROM identity_accounts"), Rounds);
}

TEST_F(SharedStoreTest, TheQuizOfTheDayAnsweredAtBothPaysOnce) {
    std::vector<std::int64_t> users;
    for (int round = 0; round < Rounds; ++round) {
        users.push_back(first.Register("quiz-" + std::to_string(round)));
    }
    const auto today =
        first.PostForm("General/quiz_of_the_day", {{"user_id", std::to_string(users[0])}});
    const std::string question = today.json["data"]["question_id"];
    const std::int64_t reward = today.json["data"]["reward_point"];
    for (const auto user : users) {
        const auto replies = AtOnce([&](const TestServer& server) {
            return server.PostForm("General/quiz_answer_store",
                                   {{"user_id", std::to_string(user)}, {"question_id", question}});
        });
        // Both say yes (the second as the same answer sent again); the coins come once.
        EXPECT_EQ(replies[0].json["ResultCode"].get<int>(), 1) << replies[0].body;
        EXPECT_EQ(replies[1].json["ResultCode"].get<int>(), 1) << replies[1].body;
        const std::string messages = replies[0].json["Message"].get<std::string>() + "|" +
                                     replies[1].json["Message"].get<std::string>();
        EXPECT_TRUE(messages == "Quiz answer stored|Quiz answer already stored" ||
                    messages == "Quiz answer already stored|Quiz answer stored")
            << messages;
        EXPECT_EQ(first.Scalar("SELECT coins FROM users WHERE id = ?1", user), 100 + reward);
    }
    EXPECT_EQ(first.Scalar("SELECT COUNT(*) FROM quiz_answers"), Rounds);
}

}  // namespace
