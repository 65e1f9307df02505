/*
 * Sends the endpoints SQL fragments, oversized bodies and bodies of the wrong type, and checks
 * that they are refused in the usual reply format without changing the store. Most of the proof
 * lies in comparing snapshots: one is taken after the set-up and must equal the one taken after
 * the requests. Free text is the exception, since it is stored as it came, SQL or not. The set-up
 * registers user 1 and stores one answer, so there is data that a stray statement could damage.
 */
#include <gtest/gtest.h>

#include "TestServer.h"
#include "http/RequestInput.h"

namespace {

// What every endpoint does with input no game would send.
class BadInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        user = server.Register("device-a");
        server.Answer(user, {{"1", "101", "CAT"}});
    }

    TestServer server;
    std::int64_t user = 0;
};

// The quote would end a text literal if the value were spliced into a statement, and the rest
// would then run as SQL. It holds no double quote or backslash, so it can go into a JSON text
// unescaped.
constexpr const char* Injection = "1' OR '1'='1'; DROP TABLE users; --";

TEST_F(BadInputTest, SqlInAnyIdOrTokenFieldIsRefused) {
    // Entries that repeat an endpoint move the fragment to another field and keep ordinary values
    // in the rest, so the refusal has to come from that one field.
    const struct {
        const char* endpoint;
        GameBodies::Fields fields;
    } forms[] = {
        {"Register/register_identity", GameBodies::Registration(Injection)},
        {"Register/register_identity",
         {{"identity_id", "d"},
          {"token", Injection},
          {"device_type", "android"},
          {"ip_address", ""}}},
        {"Register/register_identity",
         {{"identity_id", "d"}, {"token", "t"}, {"device_type", Injection}, {"ip_address", ""}}},
        {"Login/social_login", GameBodies::SocialLogin(Injection, 1)},
        {"Login/social_login",
         {{"social_id", "s"},
          {"type", Injection},
          {"username", ""},
          {"email", ""},
          {"user_id", "1"},
          {"profile_picture", ""}}},
        {"Login/social_login",
         {{"social_id", "s"},
          {"type", "android"},
          {"username", ""},
          {"email", ""},
          {"user_id", Injection},
          {"profile_picture", ""}}},
        {"Packages/packages", {{"user_id", Injection}}},
        {"Packages/get_package_questions", {{"user_id", Injection}, {"package_id", "1"}}},
        {"Packages/get_package_questions", {{"user_id", "1"}, {"package_id", Injection}}},
        {"General/quiz_of_the_day", {{"user_id", Injection}}},
        {"General/quiz_answer_store", {{"user_id", "1"}, {"question_id", Injection}}},
        {"General/quiz_answer_store", {{"user_id", Injection}, {"question_id", "9001"}}},
    };
    // Compared once, after the last request of the test: a write by any of them shows, though not
    // which one made it.
    const auto before = server.Snapshot();
    for (const auto& form : forms) {
        const auto reply = server.PostForm(form.endpoint, form.fields);
        EXPECT_EQ(reply.status, 200) << form.endpoint;
        EXPECT_EQ(reply.json["ResultCode"], 0) << form.endpoint << " " << reply.body;
        EXPECT_FALSE(reply.json["Message"].get<std::string>().empty()) << form.endpoint;
    }
    // The user id goes into the JSON body as given, so the test adds the quotes that make the
    // fragment a JSON text.
    const auto balance =
        server.PostJson("Rewards/update_reward_points",
                        GameBodies::Balance(std::string("\"") + Injection + "\"", 1, 1));
    EXPECT_EQ(balance.json["ResultCode"], 0) << balance.body;
    // A refused unlock is skipped and named, not stored.
    const auto unlock = server.PostJson(
        "Packages/unlock_package",
        R"({"user_id":1,"unlock_packages":[{"package_id":"3","total_question":"8",)"
        R"("total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":")" +
            std::string(Injection) + "\"}]}");
    EXPECT_EQ(unlock.json["ResultCode"], 1) << unlock.body;
    EXPECT_EQ(unlock.json["refused"], nlohmann::json::array({"3"})) << unlock.body;
    // A refused answer is skipped, not stored, and the rest of the report still counts.
    const auto answer = server.PostJson(
        "Packages/store_user_answer",
        GameBodies::AnswerReport(user, {{"1", "102", std::string("DOG") + Injection}}));
    // The answer sent begins with DOG, the right one for question 102, so a check of the beginning
    // alone would accept it.
    EXPECT_EQ(answer.json["ResultCode"], 1) << answer.body;
    EXPECT_EQ(answer.json.value("skipped", -1), 1) << answer.body;
    EXPECT_EQ(server.Snapshot(), before);
}

TEST_F(BadInputTest, SqlInFreeTextIsStoredAsText) {
    auto fields = GameBodies::Registration("device-z");
    // Set by position: the fourth field ends up in claimed_ip, as the query below shows. A new
    // order of the fields in Registration would break this.
    fields[3].second = Injection;
    EXPECT_EQ(server.PostForm("Register/register_identity", fields).json["ResultCode"], 1);
    // Inside an SQL literal each quote is doubled, so this looks for exactly the text sent. A
    // count of 1 shows that it was stored unchanged and that the users table is still there.
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users WHERE claimed_ip = '1'' OR ''1''=''1''; "
                            "DROP TABLE users; --'"),
              1);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 1);
}

TEST_F(BadInputTest, OversizedBodiesAreRefusedWithTheEnvelope) {
    const auto before = server.Snapshot();
    // Spaces after a JSON value are legal, so the body is a valid empty report and its size is the
    // one reason to refuse it.
    const std::string padding(RequestInput::MaxBodyBytes + 1, ' ');
    const auto json = server.PostJson("Packages/store_user_answer",
                                      R"({"user_id":1,"answer_array":[]})" + padding);
    EXPECT_EQ(json.status, 413);
    EXPECT_EQ(json.json["ResultCode"], 0);
    EXPECT_EQ(json.json["Message"], "request body larger than 1048576 bytes");

    // httplib caps URL-encoded bodies at 8 KiB whatever the payload limit says.
    const auto form =
        server.PostForm("Register/register_identity", {{"identity_id", std::string(9000, 'a')},
                                                       {"token", "t"},
                                                       {"device_type", "android"},
                                                       {"ip_address", ""}});
    // 9000 letters are over the 8192 bytes allowed for a form but far below the server's own
    // limit. The reply has to keep the same format here too.
    EXPECT_EQ(form.status, 413);
    EXPECT_EQ(form.json["ResultCode"], 0);
    EXPECT_EQ(server.Snapshot(), before);
}

TEST_F(BadInputTest, AFormSentAsJsonOrAJsonBodySentAsAFormIsRefused) {
    // Each endpoint reads one kind of body: the form endpoint finds no user_id in JSON, and the
    // JSON endpoint can't parse user_id=1&coins=5. Neither falls back to the other kind.
    const auto asJson = server.PostJson("Packages/packages", R"({"user_id":1})");
    EXPECT_EQ(asJson.json["ResultCode"], 0);
    EXPECT_EQ(asJson.json["Message"], "missing field user_id");
    const auto asForm = server.PostForm("Rewards/update_reward_points",
                                        {{"user_id", "1"}, {"coins", "5"}, {"score", "1"}});
    EXPECT_EQ(asForm.json["ResultCode"], 0);
    EXPECT_EQ(asForm.json["Message"], "malformed JSON body");
}

}  // namespace
