/*
 * Posts hand-written and generated reward balances to a server and checks the reply, the values a
 * repeated registration reads back and a snapshot of the stored state. Each test gets a new
 * fixture, and so a new server on which SetUp registers the first user. The literal user_id 1 in
 * the bodies depends on that order.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"

namespace {

class BalanceTest : public ::testing::Test {
  protected:
    void SetUp() override { user = server.Register("device-a"); }

    TestServer::Reply Post(const std::string& body) {
        return server.PostJson("Rewards/update_reward_points", body);
    }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(BalanceTest, StoresTheHandWrittenBodyAndRepliesWithTheBalance) {
    const auto reply = Post(R"({"user_id" : 1,"coins" : 120,"score" : 33})");
    ASSERT_EQ(reply.status, 200);
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"ResultCode", "Message", "response"}));
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "Reward points updated");
    EXPECT_EQ(json["response"]["coins"], 120);
    EXPECT_EQ(json["response"]["score"], 33);

    // Registering the same device again returns the existing user's data, so this checks the
    // stored balance and not just the echo in the reply.
    const auto again =
        server.PostForm("Register/register_identity", GameBodies::Registration("device-a"));
    EXPECT_EQ(again.json["data"]["coins"], 120);
    EXPECT_EQ(again.json["data"]["score"], 33);
}

TEST_F(BalanceTest, ALowerBalanceReplacesAHigherOne) {
    Post(GameBodies::Balance("1", 500, 2));
    EXPECT_EQ(Post(GameBodies::Balance("1", 60, 2)).json["response"]["coins"], 60);
}

TEST_F(BalanceTest, RefusesBadBalancesWithoutChangingAnything) {
    // Taken after SetUp has registered the user, so a difference at the end can only come from a
    // refused post.
    const auto before = server.Snapshot();
    // 2147483648 is one past the upper bound, and a null field is reported as missing, not as a
    // wrong type.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {R"({"user_id" : 1,"coins" : -5,"score" : 3})", "coins must be between 0 and 2147483647"},
        {R"({"user_id" : 1,"coins" : 12.5,"score" : 3})", "coins must be a text or a whole number"},
        {R"({"user_id" : 1,"coins" : 2147483648,"score" : 3})",
         "coins must be between 0 and 2147483647"},
        {R"({"user_id" : 1,"coins" : 10})", "missing field score"},
        {R"({"user_id" : 1,"coins" : null,"score" : 3})", "missing field coins"},
        {R"({"user_id" : 0,"coins" : 10,"score" : 3})", "user_id must be between 1 and 2147483647"},
        {R"({"user_id" : 1,"coins" : ,"score" : 3})", "malformed JSON body"},
        {R"({"user_id" : 1,"coins" : "1e3","score" : 3})", "coins must be a whole number"},
        {R"({"user_id" : "1; UPDATE users SET coins=9999","coins" : 10,"score" : 3})",
         "user_id must be a whole number"},
        {"", "malformed JSON body"},
    };
    for (const auto& c : cases) {
        const auto reply = Post(c.body);
        // Refusals keep HTTP status 200; ResultCode 0 and the message carry the failure.
        EXPECT_EQ(reply.status, 200) << c.body;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.body;
        EXPECT_EQ(reply.json["Message"], c.message) << c.body;
    }
    EXPECT_EQ(server.Snapshot(), before);
}

}  // namespace
