#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"

namespace {

class UnlockTest : public ::testing::Test {
  protected:
    void SetUp() override { user = server.Register("device-a"); }

    TestServer::Reply Report(const std::string& body) {
        return server.PostJson("Packages/unlock_package", body);
    }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(UnlockTest, TheGamesReportMakesThePackTheUsers) {
    const auto reply = Report(
        R"({"user_id":1,"unlock_packages":[{"package_id":"3","total_question":"8",)"
        R"("total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":"2020-03-07T18:05:09"}]})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(reply.json["Message"], "Package unlocked");
    const auto catalogue = server.Catalogue(user);
    EXPECT_EQ(PackIds(catalogue["your_packages"]), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(catalogue["your_packages"][0]["is_unlocked"], 1);
}

TEST_F(UnlockTest, ProgressIsTheServersNotTheReports) {
    server.Unlock(user, "3", 8);
    server.Answer(user, {{"3", "301", "MOON"}});
    // A pack downloaded again is reported again, here with made-up counts.
    EXPECT_EQ(Report(GameBodies::UnlockReport(user, "3", 8, 6)).json["ResultCode"], 1);
    const auto space = server.Catalogue(user)["your_packages"][0];
    EXPECT_EQ(space["total_attemping"], 1);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM user_packs WHERE pack_id = '3'"), 1);
}

TEST_F(UnlockTest, AcceptsTheValueFormsTheGameMayWrite) {
    const auto reply = Report(
        R"({"user_id":"1","unlock_packages":[{"package_id":3,"total_question":8,)"
        R"("total_attemping":"0","percentage":"45.0","hint_coin":"0","unlocked_on":"2020-03-07T18:05:09"}]})");
    EXPECT_EQ(reply.json["ResultCode"], 1) << reply.body;
}

TEST_F(UnlockTest, RefusesBadReportsWithoutChangingAnything) {
    const auto before = server.Snapshot();
    const struct {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"no packages", R"({"user_id":1,"unlock_packages":[]})",
         "unlock_packages must hold 1 to 100 entries"},
        {"package not an object", R"({"user_id":1,"unlock_packages":["3"]})",
         "unlock_packages[0] must be an object"},
        {"malformed", R"({"user_id":1,"unlock_packages":[{]})", "malformed JSON body"},
    };
    for (const auto& c : cases) {
        const auto reply = Report(c.body);
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    EXPECT_EQ(server.Snapshot(), before);
}

TEST_F(UnlockTest, ARefusedUnlockIsSkippedAndTheOthersBesideItAreStored) {
    // The bad entry sits between two good ones: pack 3 before it, pack 1 after.
    const auto report = [&](const std::string& key, const nlohmann::json& value) {
        auto body = nlohmann::json::parse(GameBodies::UnlockReport(user, "3", 8));
        auto bad = body["unlock_packages"][0];
        bad["package_id"] = "5";
        bad[key] = value;
        auto after = body["unlock_packages"][0];
        after["package_id"] = "1";
        body["unlock_packages"].push_back(bad);
        body["unlock_packages"].push_back(after);
        return body.dump();
    };
    const struct {
        const char* name;
        std::string body;
        nlohmann::json refused;
    } cases[] = {
        {"unknown package", report("package_id", "77"), {"77"}},
        {"SQL in package id", report("package_id", "3'); DELETE FROM user_packs; --"),
         nlohmann::json::array()},
        {"percentage above 100", report("percentage", "101"), {"5"}},
        {"count not a number", report("total_question", "eight"), {"5"}},
        {"bad time", report("unlocked_on", "yesterday"), {"5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = Report(c.body);
        EXPECT_EQ(reply.json["ResultCode"], 1) << reply.body;
        EXPECT_EQ(reply.json["unlocked"], 2) << reply.body;
        EXPECT_EQ(reply.json["refused"], c.refused) << reply.body;
        EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM user_packs WHERE user_id = 1 AND pack_id IN "
                                "('1', '3')"),
                  2);
        EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM user_packs WHERE pack_id NOT IN ('1', '3')"),
                  0);
    }
}

}  // namespace
