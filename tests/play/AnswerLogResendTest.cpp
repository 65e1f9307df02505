// The queued answers sent again within a run, on the scripted transport and to the frame: when
// the connection returns (at the watch's next look), and before a balance post, which waits for
// the resend and then carries the balance of its moment; pending unlocks before the answers; a
// refused or stalled resend keeps the queue and lets the balance go, and online the watch tries
// the queue again a minute after its last try; one resend at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "platform/loop/Loop.h"
#include "platform/store/Prefs.h"
#include "play/AnswerLogFixture.h"

using namespace PlayTesting;
using Platform::Prefs;
using QuizController::SyncOutbox;
using QuizCore::PrefKeys;

namespace {

const std::string UnlockUrl = NetTesting::Base + "Packages/unlock_package";
const std::string Stored = R"({"ResultCode":1,"Message":"Stored"})";

class AnswerLogResendTest : public AnswerLogFixture {
  protected:
    void Answer(int index, const std::string& isSkip) {
        pack->total_attemping += 1;
        gameplay->PostScore(questions[static_cast<std::size_t>(index)], isSkip);
    }
    std::string Queue(const std::vector<std::string>& entries,
                      const std::string& userId = "57") const {
        std::string json = R"({"user_id":)" + userId + R"(,"answer_array":[)";
        for (std::size_t i = 0; i < entries.size(); ++i) json += (i ? "," : "") + entries[i];
        return json + "]}";
    }
    // Two answers given offline, a second apart: score 34, coins untouched, StoreData.json holds
    // both. Returns the frame of the first, when the connection watch was armed.
    std::int64_t QueueTwoOffline() {
        // Returns at frame armed + 60 with the connection still off; the caller switches it back
        // on when its scenario needs it. Both answers raise the score, from 32 to 34, the skip
        // included.
        NetworkController::isDisconnect = true;
        const std::int64_t armed = loop().FrameCount();
        Answer(0, "0");
        Run(1.0);
        Answer(1, "1");
        return armed;
    }
    std::string TwoQueued() const {
        return Queue({EntryOf("701", "CAF\xC3\x89", "0"), EntryOf("702", "BRIDGE", "1")});
    }
    // In sending order and for every address, so comparing the whole list also proves that nothing
    // else went out.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& r : net->Requests()) urls.push_back(r.url);
        return urls;
    }
    // Some line of the log starts so.
    bool Logged(const std::string& start) const {
        for (const auto& line : log_->Lines()) {
            if (line.text.rfind(start, 0) == 0) return true;
        }
        return false;
    }
    // A delivery has to clear the queue in three places: the file, the SaveAnswer flag and the
    // list in memory.
    void ExpectDelivered() const {
        EXPECT_EQ(File("StoreData.json"), "<missing>");
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
        EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    }
    void ExpectKept(const std::string& file, std::size_t entries) const {
        EXPECT_EQ(File("StoreData.json"), file);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
        EXPECT_EQ(StoreUserQuestion::storeAnswerArray.size(), entries);
    }
};

TEST_F(AnswerLogResendTest, WhenTheConnectionReturnsTheQueueGoesOutAtTheWatchsNextLook) {
    struct Case {
        const char* name;
        int backAt;  // frames after the first answer
        int sentAt;
    };
    // The watch looks every 120 frames from the first answer; an answer queued offline counts as
    // seen offline even before the watch has looked.
    const std::vector<Case> cases = {{"seen offline by the watch", 210, 240},
                                     {"back before the watch looked", 90, 120}};
    // The first case passes two looks: at 120 the connection is still off, at 240 it is back. In
    // the second case the first look, at 120, already finds it on and sends all the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::int64_t armed = QueueTwoOffline();
        ASSERT_EQ(File("StoreData.json"), TwoQueued());
        net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(3));
        // Targets are absolute frames counted from armed, and the frames left until then are
        // turned into seconds for Run: in the first case 210 - 60 = 150 frames here, then 29 more
        // up to the one before the look.
        Run((armed + c.backAt - loop().FrameCount()) / 60.0);
        NetworkController::isDisconnect = false;
        Run((armed + c.sentAt - 1 - loop().FrameCount()) / 60.0);
        EXPECT_TRUE(net->Requests().empty());
        Run(1.0 / 60);
        ASSERT_EQ(Urls(), std::vector<std::string>{AnswerUrl});
        EXPECT_EQ(SentAt(0), armed + c.sentAt);
        EXPECT_EQ(net->Requests()[0].body, TwoQueued()) << "the whole queue as one report";
        // Until the reply in the third frame the queue stays whole. It is dropped on acceptance
        // and not on sending, so a failed resend loses no answers.
        Run(2.0 / 60);
        ExpectKept(TwoQueued(), 2);
        Run(1.0 / 60);
        ExpectDelivered();
        Run(10.0);
        EXPECT_EQ(net->Requests().size(), 1u) << "no balance post of its own, nothing sent twice";
        EXPECT_FALSE(Platform::IsInvoking(&gameplay->outbox, "WatchConnection"));
    }
}

TEST_F(AnswerLogResendTest, ABalancePostWaitsForTheResendThenCarriesTheBalanceOfThatMoment) {
    QueueTwoOffline();
    NetworkController::isDisconnect = false;
    net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(10));
    net->On(CoinsUrl, Reply::Ok(CoinReply(135)).AfterFrames(2));
    std::int64_t hinted = -1;
    // The balance is 120 - 10 = 110 when the post is asked for and 110 + 25 = 135 when it goes
    // out. The body has to carry the later sum, so it cannot be built before the resend has ended.
    gameplay->UpdateCoins(-10);
    const std::int64_t start = loop().FrameCount();
    gameplay->HintCoinsUpdate([&] { hinted = loop().FrameCount(); });
    ASSERT_EQ(Urls(), std::vector<std::string>{AnswerUrl}) << "the queue first";
    Run(5.0 / 60);
    // A video reward while the resend is on its way: its post joins the one that waits.
    gameplay->UpdateCoins(25);
    gameplay->PostGameCoins();
    // 5 + 4 = 9 frames, one short of the resend's reply; the frame after that brings the reply and
    // the balance post together.
    Run(4.0 / 60);
    EXPECT_EQ(Urls(), std::vector<std::string>{AnswerUrl});
    Run(1.0 / 60);
    ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, CoinsUrl}));
    EXPECT_EQ(SentAt(1), start + 10) << "in the frame the resend's reply came";
    EXPECT_EQ(net->Requests()[1].body, R"({"user_id" : 57,"coins" : 135,"score" : 34})");
    ExpectDelivered();
    Run(2.0 / 60);
    EXPECT_EQ(hinted, start + 12) << "the hint once the balance post has ended";
    EXPECT_EQ(QuizCore::UserData::coins, 135);
    Run(10.0);
    EXPECT_EQ(net->Requests().size(), 2u) << "one resend and one post for both changes";
}

TEST_F(AnswerLogResendTest, ARefusedResendKeepsTheQueueAndTheBalanceStillGoesOut) {
    struct Case {
        const char* name;
        Reply reply;
        const char* logged;
    };
    // The 503 has a body with ResultCode 1 and still counts as a failure: the status outweighs
    // what the body says.
    const std::vector<Case> cases = {
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})"),
         "ErrorApi\tError : Unknown user"},
        {"refused as digit text", Reply::Ok(R"({"ResultCode":"2","Message":"Busy"})"),
         "ErrorApi\tError : Busy"},
        {"server error", Reply::Status(503, R"({"ResultCode":1})"), "ErrorApi\tHTTP/1.1 503"},
        {"no connection", Reply::Fail("Couldn't connect to server"),
         "ErrorApi\tCouldn't connect to server"},
        {"not JSON", Reply::Ok("<html>proxy login</html>"), "PostScoreApi: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QueueTwoOffline();
        NetworkController::isDisconnect = false;
        Reply reply = c.reply;
        // Next serves just the coming request, which is the resend; the later attempt gets the
        // accepting reply set further down.
        net->Next(reply.AfterFrames(2));
        net->On(CoinsUrl, Reply::Ok(CoinReply(110)));
        int hinted = 0;
        gameplay->UpdateCoins(-10);
        const std::int64_t start = loop().FrameCount();
        gameplay->HintCoinsUpdate([&] { ++hinted; });
        Run(2.0 / 60);
        ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, CoinsUrl}));
        EXPECT_EQ(SentAt(1), start + 2);
        EXPECT_EQ(net->Requests()[1].body, R"({"user_id" : 57,"coins" : 110,"score" : 34})");
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        ExpectKept(TwoQueued(), 2);
        // A reply scripted without a delay is there one frame after sending. The hint hangs on the
        // end of the balance post, not on the success of the resend.
        Run(1.0 / 60);
        EXPECT_EQ(hinted, 1) << "the hint is given all the same";
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 0);

        // Still queued, so the next balance post sends the queue again first.
        net->On(AnswerUrl, Reply::Ok(Stored));
        // A balance post tries the queue at once and does not wait for the minute that separates
        // the watch's own tries.
        gameplay->PostGameCoins();
        Run(2.0 / 60);
        ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, CoinsUrl, AnswerUrl, CoinsUrl}));
        EXPECT_EQ(net->Requests()[2].body, TwoQueued());
        ExpectDelivered();
    }
}

TEST_F(AnswerLogResendTest, OnlineARefusedQueueGoesOutAgainAMinuteAfterItsLastTry) {
    const std::int64_t armed = QueueTwoOffline();
    NetworkController::isDisconnect = false;
    // Refused once, then stored.
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":0,"Message":"Busy"})"));
    net->On(AnswerUrl, Reply::Ok(Stored));
    // The first look sends at armed + 120 and the refusal arrives a frame later, hence 121.
    Run((armed + 121 - loop().FrameCount()) / 60.0);
    ASSERT_EQ(Urls(), std::vector<std::string>{AnswerUrl});
    const std::int64_t first = SentAt(0);
    EXPECT_EQ(first, armed + 120);
    ExpectKept(TwoQueued(), 2);
    // No balance post and no change of the connection: only the minute brings the next try.
    Run((first + 3599 - loop().FrameCount()) / 60.0);
    EXPECT_EQ(net->Requests().size(), 1u);
    Run(1.0 / 60);
    ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, AnswerUrl}));
    // 3600 frames are 60 s, or thirty looks of 120 frames, so the minute ends exactly on a look of
    // the watch and the try is not put off to the next one.
    EXPECT_EQ(SentAt(1), first + 3600);
    EXPECT_EQ(net->Requests()[1].body, TwoQueued());
    Run(2.0 / 60);
    ExpectDelivered();
    Run(120.0);
    EXPECT_EQ(net->Requests().size(), 2u) << "nothing queued, nothing sent";
    EXPECT_FALSE(Platform::IsInvoking(&gameplay->outbox, "WatchConnection"));
}

TEST_F(AnswerLogResendTest, AStalledResendHoldsABalancePostFiveSecondsAtMost) {
    QueueTwoOffline();
    NetworkController::isDisconnect = false;
    // 12 s is 720 frames, so the reply outlasts both waits below: the balance posts go out at 300
    // and at 360 + 300 = 660 while the queue is still unanswered.
    net->On(AnswerUrl, Reply::Ok(Stored).AfterSeconds(12.0));
    net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
    const std::int64_t start = loop().FrameCount();
    gameplay->PostGameCoins();
    Run(299.0 / 60);
    EXPECT_EQ(Urls(), std::vector<std::string>{AnswerUrl});
    Run(1.0 / 60);
    ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, CoinsUrl}));
    EXPECT_EQ(SentAt(1), start + 300);
    EXPECT_TRUE(log_->Contains("PostGameCoins: the stored answers are still on their way"));

    // Another post meanwhile waits again, and no second copy of the queue goes out: not for
    // it, and not for the watch.
    Run(1.0);
    gameplay->PostGameCoins();
    Run(5.0);
    EXPECT_EQ(net->RequestsTo(AnswerUrl).size(), 1u);
    EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u);
    // The 5 s limit releases the balance but does not give up the resend, unlike the watchdog of a
    // fresh report, which drops its request. The queue stays until the reply comes.
    ExpectKept(TwoQueued(), 2);
    // 660 + 360 = 1020 frames is past the reply at 720, which is still accepted this late and
    // clears the queue.
    Run(6.0);
    ExpectDelivered();
    EXPECT_EQ(net->RequestsTo(AnswerUrl).size(), 1u);
    EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), 2u);
}

TEST_F(AnswerLogResendTest, AnAnswerQueuedWhileTheResendIsOnItsWayStaysQueued) {
    QueueTwoOffline();
    NetworkController::isDisconnect = false;
    net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(10));
    net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
    // Started directly and with an empty callback, so no balance post is tied to it and a single
    // request is expected.
    gameplay->outbox.ResendStoredAnswers({});
    Run(3.0 / 60);
    // Being offline sends the third answer to the queue while the request under way goes on; its
    // reply comes at frame 3 + 7 = 10.
    NetworkController::isDisconnect = true;
    Answer(2, "0");
    Run(7.0 / 60);
    const std::string third = Queue({EntryOf("703", "TOWER", "0")});
    // Acceptance removes the two answers that were sent, not whatever the queue holds by then.
    // File, flag and list go on with the third one alone.
    ExpectKept(third, 1);
    EXPECT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(net->Requests()[0].body, TwoQueued()) << "the queue as it was when it went";
}

TEST_F(AnswerLogResendTest, PendingUnlocksGoFirstThenTheAnswersThenTheBalance) {
    // Serves both as the stored file and as the expected body: the text has to go out unchanged.
    const std::string unlock =
        R"({"user_id":57,"unlock_packages":[{"package_id":"7","total_question":"8",)"
        R"("total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":")" +
        stamp + R"("}]})";
    for (bool balance : {true, false}) {
        SCOPED_TRACE(balance ? "before a balance post" : "the connection back");
        TearDown();
        SetUp();
        SaveFile::WriteJson(dataDir() / "PendingUnlocks.dat", unlock);
        const std::int64_t armed = QueueTwoOffline();
        net->On(UnlockUrl,
                Reply::Ok(R"({"ResultCode":1,"Message":"Package unlocked"})").AfterFrames(4));
        net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(3));
        net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
        NetworkController::isDisconnect = false;
        std::int64_t start = loop().FrameCount();
        if (balance) {
            gameplay->PostGameCoins();
        } else {
            // Without a balance post the chain starts at the watch's look, 60 frames after
            // QueueTwoOffline returned.
            Run((armed + 120 - start) / 60.0);
            start = armed + 120;
        }
        // The unlock is accepted at frame 4 and the answers at 4 + 3 = 7, when the balance leaves;
        // the eighth frame brings its reply.
        Run(8.0 / 60);
        std::vector<std::string> order = {UnlockUrl, AnswerUrl};
        if (balance) order.push_back(CoinsUrl);
        ASSERT_EQ(Urls(), order);
        EXPECT_EQ(net->Requests()[0].body, unlock);
        EXPECT_EQ(SentAt(0), start);
        EXPECT_EQ(SentAt(1), start + 4) << "the answers once the unlock was taken";
        EXPECT_EQ(net->Requests()[1].body, TwoQueued());
        if (balance) {
            EXPECT_EQ(SentAt(2), start + 7) << "the balance once the answers were";
        }
        EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
        ExpectDelivered();
    }
}

TEST_F(AnswerLogResendTest, AnOnlineAnswerAfterAFailedReportSendsTheQueueBeforeItsBalance) {
    // One failed report while online is enough to queue 701. The reply set by Next is then used
    // up, and the later reports are accepted.
    net->Next(Reply::Fail("Couldn't connect to server"));
    Answer(0, "0");
    Run(2.0);
    ExpectKept(Queue({EntryOf("701", "CAF\xC3\x89", "0")}), 1);
    net->On(AnswerUrl, Reply::Ok(Stored).AfterFrames(2));
    net->On(CoinsUrl, Reply::Ok(CoinReply(120)).AfterFrames(2));
    // Drops the frame recorded for the first answer, so that the final check sees only the second
    // one's.
    nextQuestionFrames.clear();
    Answer(1, "0");
    Run(2.0);
    ASSERT_EQ(Urls(), (std::vector<std::string>{AnswerUrl, AnswerUrl, AnswerUrl, CoinsUrl}));
    // The new answer goes out in a report of its own, ahead of the older queued one; the queue
    // follows as a separate request and is not merged with it.
    EXPECT_EQ(net->Requests()[1].body, ReportOf("702", "BRIDGE", "0"));
    EXPECT_EQ(net->Requests()[2].body, Queue({EntryOf("701", "CAF\xC3\x89", "0")}));
    EXPECT_EQ(SentAt(2), SentAt(1) + 2);
    EXPECT_EQ(SentAt(3), SentAt(2) + 2);
    EXPECT_EQ(net->Requests()[3].body, R"({"user_id" : 57,"coins" : 120,"score" : 34})");
    // Report, queue and balance take 2 + 2 + 2 frames, then the usual second follows: the question
    // comes 66 frames after the new answer's report.
    EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{SentAt(3) + 2 + 60});
    ExpectDelivered();
}

TEST_F(AnswerLogResendTest, BeforeTheRegistrationTheQueueWaitsAndTheBalanceGoesAtOnce) {
    QuizCore::UserData::id = "0";
    NetworkController::isDisconnect = true;
    Answer(0, "0");
    NetworkController::isDisconnect = false;
    net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
    gameplay->PostGameCoins();
    // No frame has run yet: for user 0 there is no resend to wait for, so the balance is sent
    // inside the call.
    ASSERT_EQ(Urls(), std::vector<std::string>{CoinsUrl});
    EXPECT_TRUE(log_->Contains("Stored answers wait for the registration"));
    // 180 frames take in the watch's look at 120, which finds the connection back and still leaves
    // the queue alone.
    Run(3.0);
    EXPECT_EQ(Urls(), std::vector<std::string>{CoinsUrl}) << "nor when the watch looks";
    ExpectKept(Queue({EntryOf("701", "CAF\xC3\x89", "0")}, "0"), 1);
}

}  // namespace
