/*
 * Reads the reward and coin tables from a TestServer over HTTP, compares their keys and values
 * with fixed expectations, and checks the error replies for wrong methods and unknown paths. A
 * last test calls ServerDay directly, without a server. The fixture is built anew for each test,
 * so a clock moved in one does not reach another. Table replies are parsed again from the raw body
 * as ordered_json, since Reply::json sorts its keys and would lose the order sent.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"
#include "game/ServerDay.h"

namespace {

class TablesTest : public ::testing::Test {
  protected:
    TestServer server;
};

TEST_F(TablesTest, DailyRewardTableHasSevenDaysAndTheServersDay) {
    const auto reply = server.Get("/brennick_admin/api_v1_0/Rewards/get_reward_points");
    ASSERT_EQ(reply.status, 200);
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"ResultCode", "Message", "reward_points",
                                                      "today_timestamp", "now_timestamp"}));
    EXPECT_EQ(json["ResultCode"], 1);
    const std::vector<std::string> points = {"10", "20", "30", "40", "50", "75", "100"};
    // An ASSERT, not an EXPECT: the loop below indexes seven rows and must not run on a shorter
    // list.
    ASSERT_EQ(json["reward_points"].size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& row = json["reward_points"][i];
        EXPECT_EQ(KeysOf(row),
                  (std::vector<std::string>{"point_id", "day_count", "points", "created_on"}));
        // Days count from 1 and are sent as strings, so row 0 holds "1" and row 6 holds "7".
        EXPECT_EQ(row["day_count"], std::to_string(i + 1));
        EXPECT_EQ(row["points"], points[i]);
    }
    // 2023-11-15 00:00 at UTC+05:30 is 2023-11-14 18:30 UTC.
    EXPECT_EQ(json["today_timestamp"], 1699986600);
    // One second before the server's midnight: today_timestamp must fall back a whole day, while
    // now_timestamp follows the clock exactly.
    server.SetClock(1699986600 - 1);
    const auto before = server.Get("/brennick_admin/api_v1_0/Rewards/get_reward_points").json;
    EXPECT_EQ(before["today_timestamp"], 1699986600 - ServerDay::SecondsPerDay);
    EXPECT_EQ(before["now_timestamp"], 1699986600 - 1) << "the moment itself";
}

TEST_F(TablesTest, CoinAmountsHaveTheVideoRewardAtRowFive) {
    const auto reply = server.Get("/brennick_admin/api_v1_0/Purchases/buy_coins");
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(json["ResultCode"], 1);
    // Index 5 is read below, so at least six rows are needed; a longer table still passes.
    ASSERT_GE(json["data"].size(), 6u);
    EXPECT_EQ(KeysOf(json["data"][0]), (std::vector<std::string>{"buy_coin_id", "coins"}));
    // The id is a string counted from 1 and the amount is a number, so index 5 carries "6" and 25.
    EXPECT_EQ(json["data"][5]["buy_coin_id"], "6");
    EXPECT_EQ(json["data"][5]["coins"], 25);
}

TEST_F(TablesTest, WrongMethodsAndUnknownPathsGetTheEnvelope) {
    const struct {
        bool post;
        const char* path;
        int status;
        const char* message;
    } cases[] = {
        {true, "Purchases/buy_coins", 405, "this endpoint takes a GET"},
        {true, "Rewards/get_reward_points", 405, "this endpoint takes a GET"},
        {false, "Packages/packages", 405, "this endpoint takes a POST"},
        {true, "Packages/no_such_thing", 404, "no such page"},
    };
    for (const auto& c : cases) {
        // PostForm takes an endpoint below the API base, while Get takes a path from the server
        // root and needs the prefix.
        const auto reply = c.post ? server.PostForm(c.path, {{"user_id", "1"}})
                                  : server.Get(std::string("/brennick_admin/api_v1_0/") + c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.path;
        EXPECT_EQ(reply.json["Message"], c.message) << c.path;
    }
}

TEST(ServerDayTest, TimestampsAreInTheServersZone) {
    // Second 0 is already 05:30 in this zone; the next two values sit on either side of a
    // midnight, one second apart.
    EXPECT_EQ(ServerDay::Timestamp(0), "1970-01-01T05:30:00");
    EXPECT_EQ(ServerDay::Timestamp(1699986600), "2023-11-15T00:00:00");
    EXPECT_EQ(ServerDay::Timestamp(1699986599), "2023-11-14T23:59:59");
}

}  // namespace
