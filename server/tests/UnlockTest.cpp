/*
 * Sends unlock reports to a test server and checks the reply and, in most tests, what the server
 * then holds. GoogleTest builds a new fixture for each test, so every test starts from its own
 * server with one registered device. The bodies are literal JSON or come from a builder, and the
 * effects are read back through the catalogue, a row count or a snapshot.
 */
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
    // The order counts here: the reported pack must come first, ahead of two packs the report
    // never named.
    EXPECT_EQ(PackIds(catalogue["your_packages"]), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(catalogue["your_packages"][0]["is_unlocked"], 1);
}

TEST_F(UnlockTest, ProgressIsTheServersNotTheReports) {
    server.Unlock(user, "3", 8);
    server.Answer(user, {{"3", "301", "MOON"}});
    // A pack downloaded again is reported again, here with made-up counts.
    EXPECT_EQ(Report(GameBodies::UnlockReport(user, "3", 8, 6)).json["ResultCode"], 1);
    const auto space = server.Catalogue(user)["your_packages"][0];
    // One answer was given, so the count stays 1 although the repeated report claims 6.
    EXPECT_EQ(space["total_attemping"], 1);
    // The repeat must leave the pack's single row as it is, not add a second.
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM user_packs WHERE pack_id = '3'"), 1);
}

TEST_F(UnlockTest, AcceptsTheValueFormsTheGameMayWrite) {
    // Numbers and strings trade places with the first test: the user id is quoted, the package id
    // and question count are bare, and the percentage has a decimal part.
    const auto reply = Report(
        R"({"user_id":"1","unlock_packages":[{"package_id":3,"total_question":8,)"
        R"("total_attemping":"0","percentage":"45.0","hint_coin":"0","unlocked_on":"2020-03-07T18:05:09"}]})");
    EXPECT_EQ(reply.json["ResultCode"], 1) << reply.body;
}

TEST_F(UnlockTest, RefusesBadReportsWithoutChangingAnything) {
    const auto before = server.Snapshot();
    // Starts from a valid report and replaces one field of its first package, so that field alone
    // can cause the refusal.
    auto with = [](const std::string& key, const std::string& value) {
        auto body = nlohmann::json::parse(GameBodies::UnlockReport(1, "3", 8));
        body["unlock_packages"][0][key] = value;
        return body.dump();
    };
    const struct {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"unknown package", GameBodies::UnlockReport(user, "77", 8), "unknown package 77"},
        {"no packages", R"({"user_id":1,"unlock_packages":[]})",
         "unlock_packages must hold 1 to 100 entries"},
        {"package not an object", R"({"user_id":1,"unlock_packages":["3"]})",
         "unlock_packages[0] must be an object"},
        {"SQL in package id", with("package_id", "3'); DELETE FROM user_packs; --"),
         "unlock_packages[0].package_id must be decimal digits"},
        {"percentage above 100", with("percentage", "101"),
         "unlock_packages[0].percentage must be a number from 0 to 100"},
        {"count not a number", with("total_question", "eight"),
         "unlock_packages[0].total_question must be a whole number"},
        {"bad time", with("unlocked_on", "yesterday"),
         "unlock_packages[0].unlocked_on must be a time of the form yyyy-MM-ddTHH:mm:ss"},
        {"malformed", R"({"user_id":1,"unlock_packages":[{]})", "malformed JSON body"},
    };
    for (const auto& c : cases) {
        const auto reply = Report(c.body);
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    // Compared once after the whole loop: a change made by any case fails here, but without naming
    // the case.
    EXPECT_EQ(server.Snapshot(), before);
}

}  // namespace
