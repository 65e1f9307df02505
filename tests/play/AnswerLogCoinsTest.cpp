// The coin balance: UpdateCoins changes it locally, PostGameCoins posts the whole balance as an
// ASCII body, the server's answer replaces it, and whatever happens to the post the waiting
// actions (the next question, a paid hint) run exactly once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/AnswerLogFixture.h"

using namespace PlayTesting;
using Platform::HttpHeader;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;

namespace {

class AnswerLogCoinsTest : public AnswerLogFixture {};

// The expected values start from the fixture's balance of 120: 120 + 20 = 140, then 140 - 5 = 135,
// with one coin event per call. The second of running time gives a delayed post or save the chance
// to show itself.
TEST_F(AnswerLogCoinsTest, UpdateCoinsChangesTheBalanceOnlyLocally) {
    gameplay->UpdateCoins(20);
    gameplay->UpdateCoins(-5);
    EXPECT_EQ(UserData::coins, 135);
    EXPECT_EQ(coinEvents, (std::vector<int>{140, 135}));
    Run(1.0);
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_EQ(File("user.json"), "<missing>");
}

TEST_F(AnswerLogCoinsTest, TheBalanceGoesAsThisAsciiBody) {
    struct Case {
        const char* name;
        std::string id;
        int coins;
        int score;
        std::string body;
    };
    // The id goes into the body as bare text without quotes, so "57" reads as a number. In the
    // last row the two UTF-8 bytes of one accented letter become a single '?', so the replacement
    // is per character, not per byte.
    const std::vector<Case> cases = {
        {"the example", "57", 120, 33, R"({"user_id" : 57,"coins" : 120,"score" : 33})"},
        {"before registration", "0", 0, 0, R"({"user_id" : 0,"coins" : 0,"score" : 0})"},
        {"negative balance", "9", -4, 2, R"({"user_id" : 9,"coins" : -4,"score" : 2})"},
        {"id text as it is, as ASCII", "5\xC3\xA9", 1, 1,
         R"({"user_id" : 5?,"coins" : 1,"score" : 1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, not once per row. Closing that fixture and opening
        // another gives the row fresh state, and the TearDown that GoogleTest runs at the end
        // still pairs with the last SetUp.
        TearDown();
        SetUp();
        UserData::id = c.id;
        UserData::coins = c.coins;
        UserData::score = c.score;
        gameplay->PostGameCoins();
        // No frame has run yet, so the request must already be recorded when PostGameCoins
        // returns. The assertion stops the test before the indexing below could read an empty
        // list.
        ASSERT_EQ(net->Requests().size(), 1u);
        EXPECT_EQ(net->Requests()[0].url, CoinsUrl);
        EXPECT_EQ(net->Requests()[0].body, c.body);
        EXPECT_EQ(net->Requests()[0].headers,
                  (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
    }
}

TEST_F(AnswerLogCoinsTest, TheServersBalanceReplacesTheLocalOneEvenWhenLower) {
    // 90 lies below and 200 above the starting 120, so keeping the larger of the two balances
    // would fail the first round.
    for (int server : {90, 200}) {
        SCOPED_TRACE(server);
        TearDown();
        SetUp();
        net->On(CoinsUrl, Reply::Ok(CoinReply(server)));
        // Set beforehand so that the 0 expected below proves the confirmed post cleared the flag.
        Prefs::SetInt(PrefKeys::SaveCoins, 1);
        gameplay->PostGameCoins();
        Run(0.1);
        EXPECT_EQ(UserData::coins, server);
        EXPECT_EQ(coinEvents, std::vector<int>{server});
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 0);
        // The trailing comma ends the number, so 90 cannot match the start of 900.
        EXPECT_NE(File("user.json").find(R"("coins":)" + std::to_string(server) + ","),
                  std::string::npos);
    }
}

TEST_F(AnswerLogCoinsTest, AnUnconfirmedPostDuringAPaidHintKeepsTheCostAndGivesTheHint) {
    struct Case {
        const char* name;
        Reply reply;
        double hintAfter;  // seconds after the post
        const char* logged;
    };
    // The first six rows end one frame after the post. The last reply would come after 30 seconds,
    // so the wait is cut off at 5 seconds and its 999 must not reach the balance. A null logged
    // text means the row checks no log line.
    const std::vector<Case> cases = {
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})"), 1.0 / 60,
         "Error PostRewardCoins\tUnknown user"},
        {"refused as digit text", Reply::Ok(R"({"ResultCode":"0"})"), 1.0 / 60,
         "Error PostRewardCoins\t"},
        {"no connection", Reply::Fail("Connection refused"), 1.0 / 60, "Connection refused"},
        {"server error", Reply::Status(503, "busy"), 1.0 / 60, "HTTP/1.1 503 Service Unavailable"},
        {"not JSON", Reply::Ok("<html>proxy</html>"), 1.0 / 60, nullptr},
        {"success without balance", Reply::Ok(R"({"ResultCode":1})"), 1.0 / 60, nullptr},
        {"no reply", Reply::Ok(CoinReply(999)).AfterSeconds(30.0), 5.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        net->On(CoinsUrl, c.reply);
        int hints = 0;
        // No frame has this number, so a callback that never runs also fails the frame check.
        std::int64_t hintFrame = -1;
        // The cost is taken before the post: 120 - 10 = 110, which is the balance every failure
        // below must keep.
        gameplay->UpdateCoins(-10);
        gameplay->HintCoinsUpdate([&] {
            ++hints;
            hintFrame = loop().FrameCount();
        });
        // Ten seconds run well past the 5 second limit, so a hint given at frame 1 and given again
        // by a late timeout would be counted twice.
        Run(10.0);
        EXPECT_EQ(hints, 1);
        // Seconds become frames at 60 per second, and the added half rounds to the nearest: 1/60
        // gives frame 1, 5.0 gives frame 300.
        EXPECT_EQ(hintFrame, static_cast<std::int64_t>(c.hintAfter * 60 + 0.5));
        EXPECT_EQ(UserData::coins, 110) << "the hint's cost stays taken";
        EXPECT_EQ(coinEvents.back(), 110);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 1);
        EXPECT_NE(File("user.json").find(R"("coins":110,)"), std::string::npos);
        if (c.logged) {
            EXPECT_TRUE(log_->Contains(c.logged));
        }
    }
}

TEST_F(AnswerLogCoinsTest, OfflineTheBalanceIsKeptAndTheActionsRunAtOnce) {
    NetworkController::isDisconnect = true;
    int hints = 0;
    gameplay->UpdateCoins(-10);
    gameplay->HintCoinsUpdate([&] { ++hints; });
    // Checked before any frame runs: offline, the callback is called inside HintCoinsUpdate
    // itself.
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 1);
    EXPECT_NE(File("user.json").find(R"("coins":110,)"), std::string::npos);
    // The first 110 comes from UpdateCoins, the second from HintCoinsUpdate keeping the balance
    // locally.
    EXPECT_EQ(coinEvents, (std::vector<int>{110, 110}));
    Run(1.0);
    EXPECT_TRUE(net->Requests().empty());
}

TEST_F(AnswerLogCoinsTest, AnOlderReplyRunsTheWaitingActionsButTheNewerPostDecides) {
    // A hint posts 120 at frame 0; a daily reward adds 30 and posts 150 at frame 10.
    struct Case {
        const char* name;
        Reply older;
        std::optional<Reply> newer;  // none: the newer post is never answered
        std::int64_t hintAt;
        int balance;    // at the end
        int saveCoins;  // at the end
    };
    // Reply delays count from each post, so the newer one ends at 10 + 2 = 12 in the first row and
    // at 10 + 60 = 70 in the second. In the third it times out at 10 + 300 = 310, which leaves the
    // local 120 + 30 = 150 and the flag set.
    const std::vector<Case> cases = {
        {"the newer ends first", Reply::Ok(CoinReply(130)).AfterFrames(120),
         Reply::Ok(CoinReply(155)).AfterFrames(2), 12, 155, 0},
        {"the older ends first", Reply::Ok(CoinReply(130)).AfterFrames(20),
         Reply::Ok(CoinReply(155)).AfterFrames(60), 20, 155, 0},
        {"the older ends first, the newer never", Reply::Ok(CoinReply(130)).AfterFrames(20),
         std::nullopt, 20, 150, 1},
        {"the older fails first", Reply::Fail("Connection reset").AfterFrames(20),
         Reply::Ok(CoinReply(155)).AfterFrames(60), 20, 155, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Replies are queued in the order of the posts, so the older one must go in first.
        net->Next(c.older);
        if (c.newer) net->Next(*c.newer);
        int hints = 0;
        std::int64_t hintFrame = -1;
        gameplay->HintCoinsUpdate([&] {
            ++hints;
            hintFrame = loop().FrameCount();
        });
        Run(10.0 / 60);
        gameplay->UpdateCoins(30);
        gameplay->PostGameCoins();
        Run(static_cast<double>(c.hintAt - 10) / 60);
        EXPECT_EQ(hints, 1);
        EXPECT_EQ(hintFrame, c.hintAt) << "at the end of whichever post ended first";
        // In the first row the newer reply has already set 155 by frame 12, so this holds only for
        // the rows where the older post ends at frame 20.
        if (c.hintAt == 20) {
            EXPECT_EQ(UserData::coins, 150) << "the older reply does not set the balance";
        }
        // The newer post's watchdog is due at frame 310; the older reply must not cancel it.
        Run(static_cast<double>(309 - c.hintAt) / 60);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 0) << "frame 309";
        // Passes frame 310. Had the older reply cancelled the newer post's watchdog, the third row
        // would still show the flag at 0 here.
        Run(10.0);
        EXPECT_EQ(hints, 1);
        EXPECT_EQ(UserData::coins, c.balance);
        EXPECT_EQ(coinEvents.back(), c.balance);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), c.saveCoins);
        EXPECT_NE(File("user.json").find(R"("coins":)" + std::to_string(c.balance) + ","),
                  std::string::npos);
        // The post that was never answered must be closed too, not left open after its timeout.
        EXPECT_EQ(net->Active(), 0u);
    }
}

TEST_F(AnswerLogCoinsTest, AFailedSaveOfTheUserStillRunsTheWaitingActions) {
    // A directory where user.json goes makes every save of it fail, even for root.
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: offline
        std::int64_t hintAt;
        int balance;
        const char* logged;
    };
    // The logged text tells the two save paths apart: a confirmed balance is written by
    // PostRewardCoins, a kept one by KeepCoinsLocally. Offline the hint comes at frame 0, and
    // without a reply at 5 * 60 = 300.
    const std::vector<Case> cases = {
        {"confirmed", Reply::Ok(CoinReply(130)), 1, 130,
         "PostRewardCoins: could not write user.json"},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})"), 1, 110,
         "KeepCoinsLocally: could not write user.json"},
        {"no reply", Reply::Ok(CoinReply(130)).AfterSeconds(30.0), 300, 110,
         "KeepCoinsLocally: could not write user.json"},
        {"offline", std::nullopt, 0, 110, "KeepCoinsLocally: could not write user.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The directory has to exist before the post, because the offline row saves during the
        // HintCoinsUpdate call.
        ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "user.json"));
        if (c.reply) {
            net->On(CoinsUrl, *c.reply);
        } else {
            NetworkController::isDisconnect = true;
        }
        int hints = 0;
        std::int64_t hintFrame = -1;
        gameplay->UpdateCoins(-10);
        gameplay->HintCoinsUpdate([&] {
            ++hints;
            hintFrame = loop().FrameCount();
        });
        // Six seconds are 360 frames, enough to pass the timeout at frame 300.
        Run(6.0);
        EXPECT_EQ(hints, 1) << "the paid hint is given";
        EXPECT_EQ(hintFrame, c.hintAt);
        EXPECT_EQ(UserData::coins, c.balance);
        EXPECT_EQ(coinEvents.back(), c.balance) << "the labels still hear the balance";
        EXPECT_TRUE(log_->Contains(c.logged));
    }

    // After a right answer the next question still comes.
    TearDown();
    SetUp();
    ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "user.json"));
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})"));
    net->On(CoinsUrl, Reply::Ok(CoinReply(130)));
    gameplay->PostScore(questions[0], "0");
    Run(3.0);
    // The answer's reply and then the coin reply take one frame each, and the next question
    // follows 60 frames later, at frame 62. Comparing the whole list also proves that it comes
    // only once.
    EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{2 + 60});
}

}  // namespace
