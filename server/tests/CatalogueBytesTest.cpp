#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TestContent.h"
#include "TestServer.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Catalogue replies of users at every stage (fresh, started, half-done, completed in an order
// other than the catalogue's, a paid pack unlocked, percentages that round either way) must stay
// the same bytes as the server has always sent: the game stores them as its QuizPack.json. The
// expected text was recorded from the server before its catalogue was served from prepared parts.
TEST(CatalogueBytesTest, RepliesKeepTheirBytes) {
    TestServer server(7);
    std::string replies;
    const auto record = [&](const std::string& name, std::int64_t user) {
        auto body = server.PostForm("Packages/packages", {{"user_id", std::to_string(user)}}).body;
        for (auto at = body.find(server.Url()); at != std::string::npos;
             at = body.find(server.Url(), at)) {
            body.replace(at, server.Url().size(), "http://SERVER");
        }
        replies += name + "\n" + body + "\n";
    };

    const auto fresh = server.Register("device-fresh");
    record("fresh", fresh);

    const auto player = server.Register("device-player");
    server.Answer(player, {{"1", "101", "CAT"}});
    record("one answer", player);
    server.Unlock(player, "3", 8);
    server.Answer(player, {{"3", "301", TestContent::SpaceAnswer(0)}});
    record("paid pack unlocked, one of eight", player);
    server.Answer(player, {{"2", "201", "APPLE PIE"}, {"2", "202", "BREAD", true}});
    server.Answer(player, {{"4", "4001", "WORD"}, {"4", "4002", "WORD"}, {"4", "4003", "WORD"}});
    record("food completed, bulk three of seven", player);
    std::vector<GameBodies::Answer> rest;
    for (int i = 1; i < 8; ++i) {
        rest.push_back({"3", std::to_string(301 + i), TestContent::SpaceAnswer(i)});
    }
    server.Answer(player, rest);
    server.Answer(player, {{"1", "102", "DOG"}, {"1", "103", "HORSE"}});
    record("space, then animals completed", player);
    server.Unlock(player, "4", 7);
    record("bulk downloaded again", player);

    if (const char* out = std::getenv("MARLOWEN_CATALOGUE_BYTES_OUT")) {
        std::ofstream(out, std::ios::binary) << replies;
    }
    EXPECT_EQ(replies, ReadFile(MARLOWEN_SERVER_TESTDATA "/catalogue-replies.txt"));
}

}  // namespace
