/*
 * Drives a server through registration, unlocking and answering, then checks how the catalogue
 * sorts packs into available, started and completed lists and what progress it reports. Each
 * fixture test starts with a new server and one user from SetUp; later steps within a test build
 * on the rows written by earlier ones, so their order matters. The last test calls the percentage
 * rounding directly, without a server.
 */
#include <gtest/gtest.h>

#include "TestContent.h"
#include "TestKeys.h"
#include "TestServer.h"
#include "game/PackLists.h"

namespace {

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override { user = server.Register("device-a"); }

    // Answers the half-open range [from, to) of pack 3's questions in one request: AnswerSpace(1,
    // 3) sends questions 302 and 303. Callers can continue from the previous end without sending
    // an answer twice.
    void AnswerSpace(int from, int to) {
        std::vector<GameBodies::Answer> answers;
        for (int i = from; i < to; ++i) {
            answers.push_back({"3", std::to_string(301 + i), TestContent::SpaceAnswer(i)});
        }
        server.Answer(user, answers);
    }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(CatalogueTest, FreshUserOwnsTheStarterPacks) {
    const auto reply = server.PostForm("Packages/packages", {{"user_id", std::to_string(user)}});
    // Parsed as ordered_json because the plain json type sorts its keys, which would hide a change
    // in the order the server writes them.
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"ResultCode", "Message", "packages",
                                                      "your_packages", "completed_packages"}));
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "Packages list");
    EXPECT_EQ(PackIds(json["packages"]), (std::vector<std::string>{"3", "7"}));
    EXPECT_EQ(PackIds(json["your_packages"]), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(json["completed_packages"].empty());

    const auto& space = json["packages"][0];
    EXPECT_EQ(KeysOf(space), PackageKeys());
    const std::string base = server.Url() + "/content/";
    EXPECT_EQ(space["package_name"], "Space");
    EXPECT_EQ(space["package_slug"], "space");
    EXPECT_EQ(space["package_image"], base + "package_images/space.jpg");
    EXPECT_EQ(space["package_thumbnail_image"], base + "thumbnails/space.jpg");
    EXPECT_EQ(space["package_image_name"], "space.jpg");
    EXPECT_EQ(space["package_other_name"], "SKY");
    EXPECT_EQ(space["zip_path"], base + "packs/space.zip");
    EXPECT_EQ(space["package_description"], "All about space.");
    EXPECT_EQ(space["package_type"], "");
    EXPECT_EQ(space["package_price"], 40);
    EXPECT_EQ(space["total_question"], 8);
    EXPECT_EQ(space["total_attemping"], 0);
    EXPECT_EQ(space["percentage"], 0);
    EXPECT_EQ(space["is_unlocked"], 0);
    EXPECT_EQ(space["hint_coin"], 10);
    EXPECT_EQ(space["hint_advertise_coin"], 10);
    // A pack whose content names no language is English.
    EXPECT_EQ(space["language"], "en");
    EXPECT_EQ(json["your_packages"][0]["language"], "en");

    const auto& zoo = json["packages"][1];
    EXPECT_EQ(KeysOf(zoo), PackageKeys());
    EXPECT_EQ(zoo["language"], "ru");
    EXPECT_EQ(zoo["package_name"], "Зоопарк");
    EXPECT_EQ(zoo["package_other_name"], "ЗООПАРК");
}

TEST_F(CatalogueTest, UnlockedPackComesFirstAmongStartedPacks) {
    server.Unlock(user, "3", 8);
    const auto json = server.Catalogue(user);
    EXPECT_EQ(PackIds(json["packages"]), (std::vector<std::string>{"7"}));
    EXPECT_EQ(PackIds(json["your_packages"]), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(json["your_packages"][0]["is_unlocked"], 1);
    // Playing another pack moves that one to the front.
    server.Answer(user, {{"2", "202", "BREAD"}});
    // The answer to pack 2 puts it ahead of pack 3, while 3 and 1 keep their relative order.
    EXPECT_EQ(PackIds(server.Catalogue(user)["your_packages"]),
              (std::vector<std::string>{"2", "3", "1"}));
}

TEST_F(CatalogueTest, ProgressFollowsStoredAnswers) {
    server.Unlock(user, "3", 8);
    // Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, but 3 of 8 is 37.5 and
    // gives 38, and 7 of 8 is 87.5 and gives 88. The steps stop at 7 because the eighth answer
    // would complete the pack and move it out of your_packages.
    const struct {
        int answered;
        int percentage;
    } steps[] = {{1, 12}, {3, 38}, {4, 50}, {7, 88}};
    int done = 0;
    for (const auto& step : steps) {
        // Sends only the answers added since the last step: question indexes 0, then 1 and 2, then
        // 3, then 4 to 6. Pack 3 stays at index 0 below because it is the one played last.
        AnswerSpace(done, step.answered);
        done = step.answered;
        const auto space = server.Catalogue(user)["your_packages"][0];
        EXPECT_EQ(space["total_attemping"], step.answered);
        EXPECT_EQ(space["percentage"], step.percentage) << step.answered << " of 8";
    }
}

TEST_F(CatalogueTest, LastAnswerCompletesThePack) {
    // Two of the three animals questions leave pack 1 unfinished, so pack 2 completes first and
    // the completion order differs from the order of the ids. The trailing true marks BREAD as
    // skipped, and a skipped question still counts towards completion.
    server.Answer(user, {{"1", "101", "CAT"}, {"1", "102", "DOG"}});
    server.Answer(user, {{"2", "201", "APPLE PIE"}, {"2", "202", "BREAD", true}});
    EXPECT_EQ(PackIds(server.Catalogue(user)["completed_packages"]),
              (std::vector<std::string>{"2"}));
    server.Answer(user, {{"1", "103", "HORSE"}});
    const auto json = server.Catalogue(user);
    EXPECT_TRUE(json["your_packages"].empty());
    // Completed packs stand in the order they were finished.
    EXPECT_EQ(PackIds(json["completed_packages"]), (std::vector<std::string>{"2", "1"}));
    const auto& animals = json["completed_packages"][1];
    EXPECT_EQ(animals["total_attemping"], 3);
    EXPECT_EQ(animals["percentage"], 100);
    EXPECT_EQ(animals["is_unlocked"], 1);
}

TEST_F(CatalogueTest, ListsArePerUser) {
    const auto other = server.Register("device-b");
    server.Unlock(user, "3", 8);
    server.Answer(user, {{"1", "101", "CAT"}});
    const auto json = server.Catalogue(other);
    EXPECT_EQ(PackIds(json["packages"]), (std::vector<std::string>{"3", "7"}));
    // Index 0 is pack 1, the one the first user has just answered a question in, so a count
    // leaking between users would show as 1.
    EXPECT_EQ(json["your_packages"][0]["total_attemping"], 0);
}

TEST_F(CatalogueTest, ReadsTheUserIdAsTheGameSendsIt) {
    // Surrounding spaces and leading zeros are accepted. Text that is a whole number but out of
    // range, such as -1 or 99999999999, gets the range message; other text, the empty one
    // included, gets the whole-number message.
    const struct {
        const char* text;
        int resultCode;
        const char* message;
    } cases[] = {
        {"1", 1, "Packages list"},
        {" 1 ", 1, "Packages list"},
        {"01", 1, "Packages list"},
        {"1.5", 0, "user_id must be a whole number"},
        {"", 0, "user_id must be a whole number"},
        {"1; DROP TABLE packs", 0, "user_id must be a whole number"},
        {"99999999999", 0, "user_id must be between 1 and 2147483647"},
        {"-1", 0, "user_id must be between 1 and 2147483647"},
    };
    for (const auto& c : cases) {
        const auto reply = server.PostForm("Packages/packages", {{"user_id", c.text}});
        EXPECT_EQ(reply.json["ResultCode"], c.resultCode) << '"' << c.text << '"';
        EXPECT_EQ(reply.json["Message"], c.message) << '"' << c.text << '"';
    }
    // A field that is absent is told apart from one that is present but empty.
    EXPECT_EQ(server.PostForm("Packages/packages", {}).json["Message"], "missing field user_id");
}

TEST_F(CatalogueTest, UnusedPackagesEndpointAnswersLikeTheCatalogue) {
    const auto reply = server.PostForm("Packages/get_packages", {{"user_id", "1"}});
    // Compares the whole reply, which works because the literal id 1 is the user registered by
    // SetUp.
    EXPECT_EQ(reply.json, server.Catalogue(user));
}

TEST(PercentageTest, RoundsLikeTheGame) {
    // Halves round to even here too: 5 of 8 is 62.5 and gives 62, 1 of 200 is 0.5 and gives 0, and
    // 3 of 200 is 1.5 and gives 2. A total of 0 must give 0 instead of dividing by it.
    const struct {
        int attempted, total, percentage;
    } cases[] = {{1, 8, 12}, {3, 8, 38},  {5, 8, 62},  {2, 3, 67},  {1, 3, 33},
                 {0, 5, 0},  {5, 5, 100}, {1, 200, 0}, {3, 200, 2}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PackLists::Percentage(c.attempted, c.total), c.percentage)
            << c.attempted << " of " << c.total;
    }
}

}  // namespace
