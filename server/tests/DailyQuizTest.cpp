/*
 * Exercises fetching and answering the quiz of the day over a test server whose clock the tests
 * move. The fixture registers one user before each test, and its helpers send requests for
 * whichever user they are given, while balances are read straight from the database. Either of two
 * questions may be today's, so the tests first fetch its id and derive the expected answer and
 * reward from it.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"
#include "game/ServerDay.h"

namespace {

constexpr std::int64_t Day = ServerDay::SecondsPerDay;

class DailyQuizTest : public ::testing::Test {
  protected:
    // Each test gets a new fixture and with it a new server, so balances and stored answers do not
    // carry over.
    void SetUp() override { user = server.Register("device-a"); }

    TestServer::Reply Fetch(std::int64_t who) {
        return server.PostForm("General/quiz_of_the_day", {{"user_id", std::to_string(who)}});
    }

    TestServer::Reply Answer(std::int64_t who, const std::string& questionId) {
        return server.PostForm("General/quiz_answer_store",
                               {{"user_id", std::to_string(who)}, {"question_id", questionId}});
    }

    std::string TodaysId() { return Fetch(user).json["data"]["question_id"]; }

    std::int64_t Coins(std::int64_t who) {
        return server.Scalar("SELECT coins FROM users WHERE id = ?1", who);
    }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(DailyQuizTest, FetchGivesTodaysQuestionWithItsBoard) {
    const auto reply = Fetch(user);
    // Parsed as ordered_json because the plain json type sorts its keys, which would hide the
    // order the server wrote them in.
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "Quiz of the day");
    const auto& data = json["data"];
    EXPECT_EQ(KeysOf(data),
              (std::vector<std::string>{"question_id", "question_image", "reward_point", "answer",
                                        "sequence", "correct_answer", "randomize_character",
                                        "reveal_part"}));
    const bool sun = data["question_id"] == "9001";
    EXPECT_EQ(data["answer"], sun ? "SUN" : "RAIN");
    EXPECT_EQ(data["reward_point"], sun ? 25 : 30);
    EXPECT_EQ(data["question_image"],
              server.Url() + (sun ? "/content/qotd/sun.jpg" : "/content/qotd/rain.jpg"));
    // One entry per letter of the answer, three for SUN and four for RAIN, while the sixteen
    // letters offered and the four reveal flags do not depend on its length.
    EXPECT_EQ(data["sequence"].size(), sun ? 3u : 4u);
    EXPECT_EQ(data["randomize_character"].size(), 16u);
    EXPECT_EQ(data["reveal_part"], nlohmann::ordered_json::array({0, 0, 0, 0}));
}

TEST_F(DailyQuizTest, OneQuestionPerServerDay) {
    // A second user must see the same question, so the choice cannot hang on who asks.
    const auto other = server.Register("device-b");
    const auto today = TodaysId();
    EXPECT_EQ(Fetch(other).json["data"]["question_id"], today);
    server.SetClock(TestServer::StartTime + Day);
    const auto tomorrow = TodaysId();
    EXPECT_NE(tomorrow, today);
    // Going back a day must bring the first question back: the clock decides, not what was fetched
    // before.
    server.SetClock(TestServer::StartTime);
    EXPECT_EQ(TodaysId(), today);
}

// The start time is rounded up to the next UTC midnight and the zone offset taken off: 24:00 less
// 5:30 is 18:30. One second on either side of that moment must give different questions.
TEST_F(DailyQuizTest, TheDayTurnsAtMidnightUtcPlusFiveThirty) {
    // 18:30 UTC is midnight of the server's zone.
    const std::int64_t midnight =
        (TestServer::StartTime / Day + 1) * Day - ServerDay::ZoneOffsetSeconds;
    server.SetClock(midnight - 1);
    const auto before = TodaysId();
    server.SetClock(midnight);
    EXPECT_NE(TodaysId(), before);
}

TEST_F(DailyQuizTest, AnswerPaysOncePerUserAndDay) {
    const auto id = TodaysId();
    const std::int64_t reward = id == "9001" ? 25 : 30;
    const auto first = Answer(user, id);
    EXPECT_EQ(first.json["ResultCode"], 1);
    EXPECT_EQ(first.json["Message"], "Quiz answer stored");
    // A new user starts with 100 coins, so the balance is 125 or 130 depending on the question.
    EXPECT_EQ(Coins(user), 100 + reward);

    // The same answer again (its reply was lost, say): the same yes, and no second credit, so
    // the game, which pays what the yes says once, is paid whichever reply it missed.
    const auto second = Answer(user, id);
    EXPECT_EQ(second.json["ResultCode"], 1);
    EXPECT_EQ(second.json["Message"], "Quiz answer already stored");
    EXPECT_EQ(second.json["reward_point"], reward);
    EXPECT_EQ(second.json["answered_day"], first.json["answered_day"]);
    EXPECT_EQ(Coins(user), 100 + reward);

    // The limit is per user: another user's answer to the same question is still accepted.
    const auto other = server.Register("device-b");
    EXPECT_EQ(Answer(other, id).json["ResultCode"], 1);

    server.SetClock(TestServer::StartTime + Day);
    const auto tomorrow = TodaysId();
    // If both days had the same question, the checks below could not tell a repeat from a new
    // answer.
    ASSERT_NE(tomorrow, id);
    // The question is no longer today's, yet the answer is already stored, so the reply must be
    // the earlier yes with its original day, not a refusal, and the balance stays put.
    const auto late = Answer(user, id);
    EXPECT_EQ(late.json["ResultCode"], 1) << "yesterday's stored answer, sent again after midnight";
    EXPECT_EQ(late.json["Message"], "Quiz answer already stored");
    EXPECT_EQ(late.json["answered_day"], first.json["answered_day"]);
    EXPECT_EQ(Coins(user), 100 + reward);
    EXPECT_EQ(Answer(user, tomorrow).json["Message"], "Quiz answer stored");
}

TEST_F(DailyQuizTest, RefusesOtherQuestionsAndUsers) {
    const auto id = TodaysId();
    const std::string otherId = id == "9001" ? "9002" : "9001";
    const auto before = server.Snapshot();
    // User 1 is the one SetUp registered. The cases cover a quiz question of another day, a pack
    // question, an id that is not digits, and a user_id that is no number.
    const struct {
        std::string userId;
        std::string questionId;
        std::string message;
    } cases[] = {
        {"1", otherId, "question " + otherId + " is not today's quiz"},
        {"1", "101", "question 101 is not today's quiz"},
        {"1", "9001' OR '1'='1", "question_id must be decimal digits"},
        {"", id, "user_id must be a whole number"},
    };
    for (const auto& c : cases) {
        const auto reply = server.PostForm("General/quiz_answer_store",
                                           {{"user_id", c.userId}, {"question_id", c.questionId}});
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.questionId;
        EXPECT_EQ(reply.json["Message"], c.message) << c.questionId;
    }
    // Compared once after the loop, so a change made by any of the refused requests shows here.
    EXPECT_EQ(server.Snapshot(), before);
    // User 9 was never registered, so the request is turned away by HTTP status.
    EXPECT_EQ(Fetch(9).status, 403);
}

}  // namespace
