#include <gtest/gtest.h>

#include <functional>

#include "TestContent.h"
#include "TestServer.h"
#include "store/Database.h"

namespace {

// A fresh user's bound on the day of registration: 100 to start, the tutorial's 15, the review's
// 50, the first day's reward of 10 and twenty videos of 25.
constexpr std::int64_t FreshBound = 100 + 15 + 50 + 10 + 20 * 25;

// A registered player on a server of their own, posting balances as the game does.
struct Player {
    Player() { user = server.Register("device-a"); }

    // The balance the server keeps and answers with.
    std::int64_t Post(std::int64_t coins) {
        const auto reply = server.PostJson("Rewards/update_reward_points",
                                           GameBodies::Balance(std::to_string(user), coins, 1));
        EXPECT_EQ(reply.json["ResultCode"], 1) << reply.body;
        const std::int64_t kept = reply.json["response"]["coins"];
        EXPECT_EQ(server.Scalar("SELECT coins FROM users WHERE id = ?1", user), kept);
        return kept;
    }

    void AnswerSpace(int from, int to) {
        std::vector<GameBodies::Answer> answers;
        for (int i = from; i < to; ++i) {
            answers.push_back({"3", std::to_string(301 + i), TestContent::SpaceAnswer(i)});
        }
        server.Answer(user, answers);
    }

    void NextDay() { server.SetClock(TestServer::StartTime + 86400 * ++days); }

    void Execute(const char* sql) {
        Database db(server.Db());
        db.Execute(sql);
    }

    TestServer server;
    std::int64_t user = 0;
    int days = 0;
};

TEST(CoinLedgerTest, BalancesAboveWhatTheServerGrantedAreClamped) {
    const struct {
        const char* name;
        std::function<void(Player&)> history;
        std::int64_t posted;
        std::int64_t kept;
    } cases[] = {
        {"forged balance", [](Player&) {}, 99999, FreshBound},
        {"the bound itself", [](Player&) {}, FreshBound, FreshBound},
        {"one right answer",
         [](Player& t) {
             t.server.Answer(t.user, {{"1", "101", "CAT"}});
         },
         FreshBound + 5, FreshBound + 5},
        {"a right answer posted twice",
         [](Player& t) {
             t.server.Answer(t.user, {{"1", "101", "CAT"}});
             t.server.Answer(t.user, {{"1", "101", "CAT"}});
         },
         FreshBound + 10, FreshBound + 5},
        {"a skipped question pays nothing",
         [](Player& t) {
             t.server.Answer(t.user, {{"1", "101", "CAT", true}});
         },
         FreshBound + 5, FreshBound},
        {"a pack completed twice",
         [](Player& t) {
             t.server.Answer(t.user, {{"2", "201", "APPLE PIE"}, {"2", "202", "BREAD"}});
             t.server.Answer(t.user, {{"2", "201", "APPLE PIE"}, {"2", "202", "BREAD"}});
         },
         FreshBound + 2 * (10 + 4), FreshBound + 10 + 4},
        {"two daily rewards on one server day", [](Player&) {}, FreshBound + 10, FreshBound},
        {"the second day's reward and videos", [](Player& t) { t.NextDay(); },
         FreshBound + 20 + 500 + 1, FreshBound + 20 + 500},
        {"the seventh day on pays a hundred a day",
         [](Player& t) {
             for (int i = 0; i < 7; ++i) t.NextDay();
         },
         99999, 100 + 15 + 50 + (10 + 20 + 30 + 40 + 50 + 75 + 100 + 100) + 8 * 500},
        {"a paid pack's price, booked once",
         [](Player& t) {
             t.server.Unlock(t.user, "3", 8);
             t.server.Unlock(t.user, "3", 8);
         },
         FreshBound, FreshBound - 40},
        {"the quiz of the day's reward",
         [](Player& t) {
             const auto quiz = t.server.PostForm("General/quiz_of_the_day",
                                                 {{"user_id", std::to_string(t.user)}});
             const std::string id = quiz.json["data"]["question_id"];
             t.server.PostForm("General/quiz_answer_store",
                               {{"user_id", std::to_string(t.user)}, {"question_id", id}});
             t.server.PostForm("General/quiz_answer_store",
                               {{"user_id", std::to_string(t.user)}, {"question_id", id}});
         },
         99999, FreshBound + 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player t;
        c.history(t);
        EXPECT_EQ(t.Post(c.posted), c.kept);
    }
}

TEST(CoinLedgerTest, ABalanceThatGoesDownIsAlwaysTaken) {
    Player player;
    // A balance stored before the ledger existed, far above what this user could have earned.
    player.Execute("UPDATE users SET coins = 5000 WHERE id = 1");
    EXPECT_EQ(player.Post(4000), 4000);  // spent
    EXPECT_EQ(player.Post(4500), 4000);  // a clamp never raises
    EXPECT_EQ(player.Post(3990), 3990);
    EXPECT_EQ(player.Post(0), 0);
    EXPECT_EQ(player.Post(FreshBound + 1), FreshBound);
}

// A player who takes every allowance the server knows of, plays part of it offline and
// downloads a pack again, ends ten coins (one hint) below the bound and is never clamped.
TEST(CoinLedgerTest, AnHonestJourneyIsNeverClamped) {
    Player player;
    auto& server = player.server;
    const auto user = player.user;
    const auto Post = [&](std::int64_t coins) { return player.Post(coins); };
    std::int64_t balance = 100;
    const auto post = [&](std::int64_t change, const char* step) {
        balance += change;
        EXPECT_EQ(Post(balance), balance) << step;
    };
    post(15, "the tutorial");
    post(10, "the first day's reward");
    // A video watched while the previous post was still on its way: the older post arrives
    // last and the next one brings the server up to date again.
    post(25, "a video");
    EXPECT_EQ(Post(balance - 25), balance - 25) << "the older post, late";
    post(0, "the next post");
    for (int i = 1; i < 20; ++i) post(25, "a video");
    server.Answer(user, {{"1", "101", "CAT"}});
    post(5, "a right answer");
    post(-10, "a hint");
    post(-40, "the space pack's price, taken when it is unpacked");
    server.Unlock(user, "3", 8);
    for (int i = 0; i < 8; ++i) {
        player.AnswerSpace(i, i + 1);
        post(5, "a space answer");
    }
    post(16, "space completed");
    // Offline: two answers and the completion of the animals pack are queued and saved locally;
    // the next start sends the queue before any balance.
    balance += 5 + 5 + 6;
    server.Answer(user, {{"1", "102", "DOG"}, {"1", "103", "HORSE"}});
    post(0, "the balance after the queue was resent");
    server.Unlock(user, "3", 8);
    post(0, "space downloaded again");
    player.NextDay();
    post(20, "the second day's reward");
    for (int i = 0; i < 20; ++i) post(25, "a video");
    const auto quiz =
        server.PostForm("General/quiz_of_the_day", {{"user_id", std::to_string(user)}});
    const std::string quizId = quiz.json["data"]["question_id"];
    const std::int64_t reward = quiz.json["data"]["reward_point"];
    server.PostForm("General/quiz_answer_store",
                    {{"user_id", std::to_string(user)}, {"question_id", quizId}});
    post(reward, "the quiz of the day");
    post(50, "the review");
    // Only the hint's ten coins are below the bound.
    EXPECT_EQ(Post(balance + 11), balance + 10);
}

}  // namespace
