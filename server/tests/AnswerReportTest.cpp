/*
 * Posts answer reports to a test server and checks the reply, the stored rows and the progress the
 * player's catalogue shows. A report is judged on two levels: a fault in its envelope refuses all
 * of it and changes nothing, while a fault in one answer skips that answer and stores the others.
 * The reply counts new, already stored and skipped answers, and just the new ones advance a pack,
 * so a queue can be sent again without counting twice. Each test starts with its own server and
 * one registered user.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"

namespace {

class AnswerReportTest : public ::testing::Test {
  protected:
    // The first user of a new server gets id 1, which the bodies and queries written out below
    // rely on. Registering another user before this one would break them.
    void SetUp() override { user = server.Register("device-a"); }

    TestServer::Reply Report(const std::string& body) {
        return server.PostJson("Packages/store_user_answer", body);
    }

    // Reads a pack's progress as the player sees it. A pack changes lists as it advances, and pack
    // 1 ends in completed_packages after its third answer, so all three lists are searched. A pack
    // found in none gives -1, which can't pass for a pack with no answers yet.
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
    // Two answers for pack 1 and one for pack 2. The resend finds all three stored, so the packs
    // stay at 2 and 1. Question 103, sent twice below, then adds one more: pack 1 at 3, and 4 rows
    // in all.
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
    // The same answer as in StoresTheGamesBody with text and number swapped in the ids and flags:
    // the user id is a text here, the others are numbers.
    const auto reply = Report(
        R"({"user_id":"1","answer_array":[{"package_id":1,"answer":[{"question_id":101,)"
        R"("user_answer":"CAT","is_skip":0,"answered_on":"2020-03-07T18:05:09","is_attempt":1}]}]})");
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(Attempted("1"), 1);
}

TEST_F(AnswerReportTest, AnEmptyQueueIsAccepted) {
    EXPECT_EQ(Report(R"({"user_id":1,"answer_array":[]})").json["ResultCode"], 1);
}

// What a resend could mend (the user registered meanwhile) or what holds no answer to store
// refuses the whole report and changes nothing.
TEST_F(AnswerReportTest, RefusesReportsWithoutAUsableEnvelope) {
    // One stored answer gives the snapshot something to lose, so a refusal that removed or altered
    // rows would show as well as one that added some.
    server.Answer(user, {{"1", "101", "CAT"}});
    const auto before = server.Snapshot();
    // The cap counts the answers of every group together: two groups of 2501.
    const auto overCap = [](std::int64_t userId) {
        auto body = nlohmann::json::parse(
            GameBodies::AnswerReport(userId, {{"1", "102", "DOG"}, {"2", "201", "APPLE PIE"}}));
        for (auto& group : body["answer_array"]) {
            // A copy and not a reference: push_back may move the array's elements, which would
            // leave a reference to the first one dangling. The loop adds 2500 copies to the one
            // present, so the two groups hold 5002 answers, over the cap of 5000 that neither
            // exceeds alone.
            const auto one = group["answer"][0];
            for (int i = 1; i < 2501; ++i) group["answer"].push_back(one);
        }
        return body.dump();
    };
    const struct {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"user before registration", GameBodies::AnswerReport(0, {{"1", "102", "DOG"}}),
         "user_id must be between 1 and 2147483647"},
        {"malformed JSON", R"({"user_id":1,"answer_array":[{"package_id":"1",)",
         "malformed JSON body"},
        {"not an object", R"([1,2,3])", "JSON body must be an object"},
        {"no answer_array", R"({"user_id":1})", "missing field answer_array"},
        {"answer_array not an array", R"({"user_id":1,"answer_array":{}})",
         "answer_array must be an array"},
        {"fractional user id", R"({"user_id":1.5,"answer_array":[]})",
         "user_id must be a text or a whole number"},
        {"nested too deeply", R"({"user_id":1,"answer_array":[[[[[[[[[[]]]]]]]]]]})",
         "JSON body nested too deeply"},
        {"over the answer cap", overCap(1), "a report may hold at most 5000 answers"},
    };
    for (const auto& c : cases) {
        const auto reply = Report(c.body);
        // The refusal is in ResultCode, not in the HTTP status, which stays 200 for all of these.
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    EXPECT_EQ(server.Snapshot(), before);
}

// One answer the server refuses must not hold back the rest of the game's queue: each refused
// answer is skipped with a log line naming it, the valid ones around it are stored, and the
// report is acknowledged so the game can clear its queue.
TEST_F(AnswerReportTest, SkipsRefusedAnswersAndStoresTheRest) {
    // The two valid answers stand before and after the refused one, so the test shows that the
    // server neither stops at the bad entry nor undoes what came first. The refused entry is
    // therefore at index 1, as the paths in the expected messages say.
    const std::string good1 = R"({"package_id":"1","answer":[{"question_id":"102","user_answer":)"
                              R"("DOG","is_skip":"0","answered_on":"2020-03-07T18:05:09",)"
                              R"("is_attempt":"1"}]})";
    const std::string good2 = R"({"package_id":"2","answer":[{"question_id":"201","user_answer":)"
                              R"("APPLE PIE","is_skip":"1","answered_on":"2020-03-07T18:05:09",)"
                              R"("is_attempt":"1"}]})";
    const auto group = [](const std::string& packageId, const std::string& answer) {
        return R"({"package_id":")" + packageId + R"(","answer":[)" + answer + "]}";
    };
    // The defaults make a well-formed answer, so a case spells out just the part it spoils. The
    // cases use question 103 where they can, which neither valid entry answers, so a refusal can't
    // be mistaken for a repeat.
    const auto answer = [](const std::string& id, const std::string& text,
                           const std::string& skip = "0",
                           const std::string& time = "2020-03-07T18:05:09") {
        return R"({"question_id":")" + id + R"(","user_answer":")" + text + R"(","is_skip":")" +
               skip + R"(","answered_on":")" + time + R"(","is_attempt":"1"})";
    };
    const struct {
        const char* name;
        std::string refused;  // one answer_array entry
        std::string logged;
    } cases[] = {
        {"wrong answer", group("1", answer("103", "CAT")),
         "user_answer is not the answer of question 103"},
        {"question of another pack", group("2", answer("103", "HORSE")),
         "question 103 is not in package 2"},
        {"unknown question", group("1", answer("199", "DOG")), "unknown question 199"},
        {"unknown package", group("8", answer("103", "HORSE")), "unknown package 8"},
        {"locked package", group("3", answer("301", "MOON")),
         "package 3 is not unlocked for user 1"},
        {"skip flag 2", group("1", answer("103", "HORSE", "2")),
         R"(answer_array[1].answer[0].is_skip must be "0" or "1")"},
        {"bad time", group("1", answer("103", "HORSE", "0", "07/03/2020")),
         "answer_array[1].answer[0].answered_on must be a time of the form yyyy-MM-ddTHH:mm:ss"},
        {"no question id",
         group("1", R"({"user_answer":"DOG","is_skip":"0","answered_on":"2020-03-07T18:05:09",)"
                    R"("is_attempt":"1"})"),
         "missing field answer_array[1].answer[0].question_id"},
        {"SQL in package id", group("1' OR '1'='1", answer("103", "HORSE")),
         "answer_array[1].package_id must be decimal digits"},
        {"SQL in question id", group("1", answer("103; DELETE FROM answers", "HORSE")),
         "answer_array[1].answer[0].question_id must be decimal digits"},
        {"SQL in user answer", group("1", answer("103", "HORSE'); DELETE FROM answers; --")),
         "user_answer is not the answer of question 103"},
        {"answer not an object", group("1", "[]"), "answer_array[1].answer[0] must be an object"},
        {"no answer list", R"({"package_id":"1"})", "missing field answer_array[1].answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case: on a shared one the two valid answers would count as already
        // stored from the second case on, and stored would be 0 instead of 2.
        TestServer fresh;
        const auto id = fresh.Register("device-a");
        ASSERT_EQ(id, 1);
        const auto body =
            R"({"user_id":1,"answer_array":[)" + good1 + "," + c.refused + "," + good2 + "]}";
        ::testing::internal::CaptureStderr();
        const auto reply = fresh.PostJson("Packages/store_user_answer", body);
        // The capture ends as soon as the reply is in, so the server has to log a skipped answer
        // before it replies.
        const auto log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json["ResultCode"], 1) << reply.body;
        EXPECT_EQ(reply.json["Message"], "Answers stored");
        // The default of -1 turns a missing field into a failed expectation, as no expected count
        // is negative.
        EXPECT_EQ(reply.json.value("stored", -1), 2);
        EXPECT_EQ(reply.json.value("already_stored", -1), 0);
        EXPECT_EQ(reply.json.value("skipped", -1), 1);
        // The closing line break pins the end of the message: a reason with more text after it
        // would not match.
        EXPECT_NE(log.find("store_user_answer: user 1: skipped: " + c.logged + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM answers"), 2);
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM answers WHERE question_id IN ('102', '201')"),
                  2);
        // Pack 1 advances by question 102 alone. In the cases that aim at pack 1 as well, a
        // refused answer that still counted would make this 2.
        EXPECT_EQ(
            fresh.Scalar("SELECT answered FROM user_packs WHERE user_id = 1 AND pack_id = '1'"), 1);
        // Answering a question of the locked pack 3 must not open the pack by the back door.
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM user_packs WHERE pack_id = '3'"), 0);
    }
}

// The game sends one group per pack with every answer of it in its queue.
TEST_F(AnswerReportTest, AGroupAdvancesItsPackByItsNewAnswers) {
    const auto groupOf = [this](const std::vector<std::pair<std::string, std::string>>& answers) {
        std::vector<GameBodies::Answer> list;
        for (const auto& [id, text] : answers) list.push_back({"1", id, text});
        auto body = nlohmann::json::parse(GameBodies::AnswerReport(user, list));
        // AnswerReport gives every answer a group of its own. The first group is copied out, the
        // single answer of each later group is appended to it, and the result replaces the whole
        // array: three answers become one group of three, not three groups of one.
        auto group = body["answer_array"][0];
        for (std::size_t i = 1; i < list.size(); ++i) {
            group["answer"].push_back(body["answer_array"][i]["answer"][0]);
        }
        body["answer_array"] = nlohmann::json::array({group});
        return body.dump();
    };
    const auto completed = [this] {
        return server.Scalar(
            "SELECT COUNT(*) FROM user_packs WHERE user_id = 1 AND completed_seq IS NOT NULL");
    };
    auto reply = Report(groupOf({{"101", "CAT"}, {"102", "DOG"}}));
    // The body is compared as text, so the order of the fields is fixed here along with their
    // values.
    EXPECT_EQ(reply.body, R"({"ResultCode":1,"Message":"Answers stored","stored":2,)"
                          R"("already_stored":0,"skipped":0})");
    EXPECT_EQ(Attempted("1"), 2);
    EXPECT_EQ(completed(), 0);

    // A resent answer, a wrong one and the last of the pack.
    reply = Report(groupOf({{"102", "DOG"}, {"103", "CAT"}, {"103", "HORSE"}}));
    // Question 102 is already stored, 103 with CAT is skipped and 103 with HORSE is stored, one of
    // each. The wrong try must not keep the right answer to the same question, later in the same
    // group, from counting. That answer is the pack's third and completes it.
    EXPECT_EQ(reply.body, R"({"ResultCode":1,"Message":"Answers stored","stored":1,)"
                          R"("already_stored":1,"skipped":1})");
    EXPECT_EQ(Attempted("1"), 3);
    EXPECT_EQ(completed(), 1);
    EXPECT_EQ(PackIds(server.Catalogue(user)["completed_packages"]), std::vector<std::string>{"1"});
}

TEST_F(AnswerReportTest, AReportOfOnlyRefusedAnswersIsAcknowledged) {
    // The game would otherwise send this queue again at every start, for ever.
    const auto reply =
        Report(GameBodies::AnswerReport(user, {{"1", "102", "CAT"}, {"3", "301", "MOON"}}));
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(reply.json["stored"], 0);
    EXPECT_EQ(reply.json.value("skipped", -1), 2);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 0);
    // A pack gets no row from a refused answer, neither the open pack 1 nor the locked pack 3.
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM user_packs"), 0);
}

}  // namespace
