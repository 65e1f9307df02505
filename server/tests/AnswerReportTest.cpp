#include <gtest/gtest.h>

#include "TestServer.h"

namespace {

class AnswerReportTest : public ::testing::Test {
  protected:
    void SetUp() override { user = server.Register("device-a"); }

    TestServer::Reply Report(const std::string& body) {
        return server.PostJson("Packages/store_user_answer", body);
    }

    std::int64_t Attempted(const std::string& packageId) {
        const auto catalogue = server.Catalogue(user);
        for (const char* list : {"packages", "your_packages", "completed_packages"}) {
            for (const auto& pack : catalogue[list]) {
                if (pack["package_id"] == packageId) return pack["total_attemping"];
            }
        }
        return -1;
    }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(AnswerReportTest, StoresTheGamesBody) {
    const auto reply = Report(
        R"({"user_id":1,"answer_array":[{"package_id":"1","answer":[{"question_id":"101",)"
        R"("user_answer":"CAT","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(reply.json["Message"], "Answers stored");
    EXPECT_EQ(reply.json["stored"], 1);
    EXPECT_EQ(Attempted("1"), 1);
    EXPECT_EQ(
        server.Scalar("SELECT COUNT(*) FROM answers WHERE answered_on = '2020-03-07T18:05:09'"), 1);
}

TEST_F(AnswerReportTest, AResentQueueCountsOnce) {
    const auto queue = GameBodies::AnswerReport(
        user, {{"1", "101", "CAT"}, {"1", "102", "DOG", true}, {"2", "201", "APPLE PIE"}});
    EXPECT_EQ(Report(queue).json["stored"], 3);
    const auto again = Report(queue);
    EXPECT_EQ(again.json["ResultCode"], 1);
    EXPECT_EQ(again.json["stored"], 0);
    EXPECT_EQ(again.json["already_stored"], 3);
    EXPECT_EQ(Attempted("1"), 2);
    EXPECT_EQ(Attempted("2"), 1);
    // The same answer twice within one queue counts once as well.
    Report(GameBodies::AnswerReport(user, {{"1", "103", "HORSE"}, {"1", "103", "HORSE"}}));
    EXPECT_EQ(Attempted("1"), 3);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 4);
}

TEST_F(AnswerReportTest, ReadsIdsAsNumbersOrDigitTexts) {
    const auto reply = Report(
        R"({"user_id":"1","answer_array":[{"package_id":1,"answer":[{"question_id":101,)"
        R"("user_answer":"CAT","is_skip":0,"answered_on":"2020-03-07T18:05:09","is_attempt":1}]}]})");
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(Attempted("1"), 1);
}

TEST_F(AnswerReportTest, AnEmptyQueueIsAccepted) {
    EXPECT_EQ(Report(R"({"user_id":1,"answer_array":[]})").json["ResultCode"], 1);
}

TEST_F(AnswerReportTest, RefusesBadReportsWholly) {
    server.Answer(user, {{"1", "101", "CAT"}});
    const auto before = server.Snapshot();
    using Answer = GameBodies::Answer;
    const struct {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"wrong answer", GameBodies::AnswerReport(user, {{"1", "102", "CAT"}}),
         "user_answer is not the answer of question 102"},
        {"good answer then a bad one",
         GameBodies::AnswerReport(user, {Answer{"1", "102", "DOG"}, Answer{"1", "103", "HORS"}}),
         "user_answer is not the answer of question 103"},
        {"question of another pack", GameBodies::AnswerReport(user, {{"2", "102", "DOG"}}),
         "question 102 is not in package 2"},
        {"unknown question", GameBodies::AnswerReport(user, {{"1", "199", "DOG"}}),
         "unknown question 199"},
        {"unknown package", GameBodies::AnswerReport(user, {{"8", "102", "DOG"}}),
         "unknown package 8"},
        {"locked package", GameBodies::AnswerReport(user, {{"3", "301", "MOON"}}),
         "package 3 is not unlocked for user 1"},
        {"unknown user", GameBodies::AnswerReport(42, {{"1", "102", "DOG"}}), "unknown user 42"},
        {"user before registration", GameBodies::AnswerReport(0, {{"1", "102", "DOG"}}),
         "user_id must be between 1 and 2147483647"},
        {"malformed JSON", R"({"user_id":1,"answer_array":[{"package_id":"1",)",
         "malformed JSON body"},
        {"not an object", R"([1,2,3])", "JSON body must be an object"},
        {"no answer_array", R"({"user_id":1})", "missing field answer_array"},
        {"answer_array not an array", R"({"user_id":1,"answer_array":{}})",
         "answer_array must be an array"},
        {"skip flag 2",
         R"({"user_id":1,"answer_array":[{"package_id":"1","answer":[{"question_id":"102",)"
         R"("user_answer":"DOG","is_skip":"2","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]})",
         R"(answer_array[0].answer[0].is_skip must be "0" or "1")"},
        {"bad time",
         R"({"user_id":1,"answer_array":[{"package_id":"1","answer":[{"question_id":"102",)"
         R"("user_answer":"DOG","is_skip":"0","answered_on":"07/03/2020","is_attempt":"1"}]}]})",
         "answer_array[0].answer[0].answered_on must be a time of the form yyyy-MM-ddTHH:mm:ss"},
        {"no question id",
         R"({"user_id":1,"answer_array":[{"package_id":"1","answer":[{)"
         R"("user_answer":"DOG","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]})",
         "missing field answer_array[0].answer[0].question_id"},
        {"SQL in package id", GameBodies::AnswerReport(user, {{"1' OR '1'='1", "102", "DOG"}}),
         "answer_array[0].package_id must be decimal digits"},
        {"SQL in question id",
         GameBodies::AnswerReport(user, {{"1", "102; DELETE FROM answers", "DOG"}}),
         "answer_array[0].answer[0].question_id must be decimal digits"},
        {"SQL in user answer",
         GameBodies::AnswerReport(user, {{"1", "102", "DOG'); DELETE FROM answers; --"}}),
         "user_answer is not the answer of question 102"},
        {"fractional user id", R"({"user_id":1.5,"answer_array":[]})",
         "user_id must be a text or a whole number"},
        {"nested too deeply", R"({"user_id":1,"answer_array":[[[[[[[[[[]]]]]]]]]]})",
         "JSON body nested too deeply"},
    };
    for (const auto& c : cases) {
        const auto reply = Report(c.body);
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    EXPECT_EQ(server.Snapshot(), before);
}

}  // namespace
