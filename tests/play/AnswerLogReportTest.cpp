// The answer report: score first, then the report as UTF-8 JSON, then the balance post, then the
// next question; the offline queue in StoreData.json; failures and the 5 s watchdog, to the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "core/StoreUserQuestion.h"
#include "platform/store/Prefs.h"
#include "play/AnswerLogFixture.h"

using namespace PlayTesting;
using Platform::HttpHeader;
using Platform::Prefs;
using QuizCore::PrefKeys;

namespace {

class AnswerLogReportTest : public AnswerLogFixture {
  protected:
    // What the after-answer routine does: the pack counts the answer, then the log gets it.
    void Answer(int index, const std::string& isSkip) {
        // PostScore stores the progress but does not count the answer itself. Raised first, the
        // pack is saved as 1 of 8 after one answer; raised later, the file would still say 0.
        pack->total_attemping += 1;
        gameplay->PostScore(questions[static_cast<std::size_t>(index)], isSkip);
    }
    // Puts a comma before every entry but the first, as the queue file has it; the user is fixed
    // at 57.
    std::string Queue(const std::vector<std::string>& entries) const {
        std::string json = R"({"user_id":57,"answer_array":[)";
        for (std::size_t i = 0; i < entries.size(); ++i) json += (i ? "," : "") + entries[i];
        return json + "]}";
    }
};

TEST_F(AnswerLogReportTest, TheScoreRisesIsSavedAndAnnounced) {
    std::vector<int> scores;
    GameplayController::scoreUpdate.Add([&](int s) { scores.push_back(s); });
    Prefs::SetInt(PrefKeys::ShowRateScore, 4);
    Answer(0, "0");
    // No frame has run since the answer, so the score, the event, the file and ShowRateScore have
    // to change within the PostScore call itself.
    EXPECT_EQ(QuizCore::UserData::score, 33);
    EXPECT_EQ(scores, std::vector<int>{33});
    EXPECT_NE(File("user.json").find(R"("score":"33")"), std::string::npos);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::ShowRateScore), 5);
}

TEST_F(AnswerLogReportTest, OnlineTheReportThenTheBalanceThenTheNextQuestion) {
    struct Case {
        const char* name;
        const char* isSkip;
        int nextAfterCoinReply;  // frames
    };
    const std::vector<Case> cases = {{"right answer", "0", 60}, {"skip", "1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already called SetUp once and will call TearDown once at the end, so each case
        // closes the fixture before it opens a fresh one. The calls stay paired, and the frames
        // recorded for one case do not count in the next.
        TearDown();
        SetUp();
        // The flag and the isSkip text describe the same answer, so they have to agree.
        GameplayController::isSkipAnswer = std::string(c.isSkip) == "1";
        net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})").AfterFrames(4));
        net->On(CoinsUrl, Reply::Ok(CoinReply(120)).AfterFrames(3));
        Answer(0, c.isSkip);
        Run(3.0);

        ASSERT_EQ(net->Requests().size(), 2u);
        const auto& report = net->Requests()[0];
        EXPECT_EQ(report.url, AnswerUrl);
        EXPECT_EQ(report.body, ReportOf("701", "CAF\xC3\x89", c.isSkip)) << "UTF-8, not \"?\"";
        EXPECT_EQ(report.headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
        const auto& coins = net->Requests()[1];
        EXPECT_EQ(coins.url, CoinsUrl);
        // The score is already 33 because it is raised before anything is sent. The body is
        // compared as text, so the blanks around the colons count.
        EXPECT_EQ(coins.body, R"({"user_id" : 57,"coins" : 120,"score" : 33})");
        EXPECT_EQ(SentAt(1), SentAt(0) + 4) << "the balance goes when the report's reply came";
        const std::int64_t coinReply = SentAt(1) + 3;
        // Counted from the report, a skip reaches the next question after 4 + 3 = 7 frames and a
        // right answer after 7 + 60 = 67; both fit in the 180 frames run.
        EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{coinReply + c.nextAfterCoinReply});
        EXPECT_NE(File("QuizPack.json").find(R"("total_attemping":1,"percentage":12)"),
                  std::string::npos)
            << "1 of 8 is stored as 12 percent";
        EXPECT_EQ(File("StoreData.json"), "<missing>");
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 0);
        EXPECT_FALSE(gameplay->offlineData) << "handled: no question is in flight any more";
    }
}

TEST_F(AnswerLogReportTest, OfflineTheAnswerIsQueuedAndTheNextQuestionFollowsOneSecondLater) {
    NetworkController::isDisconnect = true;
    Answer(0, "0");
    // Still the frame of the answer, as nothing has run since. The queue file is checked before
    // any frame too, so it has to be written inside the call.
    const auto answeredAt = loop().FrameCount();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    EXPECT_EQ(File("StoreData.json"), Queue({EntryOf("701", "CAF\xC3\x89", "0")}));
    EXPECT_NE(File("QuizPack.json").find(R"("percentage":12)"), std::string::npos);
    Run(2.0);
    EXPECT_TRUE(net->Requests().empty()) << "no report and no balance post";
    EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{answeredAt + 60});
}

TEST_F(AnswerLogReportTest, ThreeOfflineAnswersAreThreeEntriesInAnswerOrder) {
    NetworkController::isDisconnect = true;
    Answer(0, "0");
    Run(1.0);
    Answer(1, "1");
    Run(1.0);
    Answer(2, "0");
    // All three belong to pack 7, yet they stay separate elements and are not merged into one with
    // three questions.
    EXPECT_EQ(File("StoreData.json"),
              Queue({EntryOf("701", "CAF\xC3\x89", "0"), EntryOf("702", "BRIDGE", "1"),
                     EntryOf("703", "TOWER", "0")}));
    ASSERT_EQ(StoreUserQuestion::storeAnswerArray.size(), 3u);
    // 32 + 3: the skipped question raises the score like the two right ones.
    EXPECT_EQ(QuizCore::UserData::score, 35);
}

TEST_F(AnswerLogReportTest, AnAnswerQueuedAfterAFailedResendKeepsTheStoredOnes) {
    // The start-up took the file's answers into memory before its resend failed.
    Platform::Files::WriteAtomic(dataDir() / "StoreData.json",
                                 Queue({EntryOf("601", "PARK", "0")}));
    auto stored = std::make_shared<AnswerArray>();
    stored->package_id = "7";
    // The values stand in the order question, answer, skip, time, attempt and have to equal the
    // 601 entry in the file.
    auto answers = std::make_shared<Answers>();
    *answers = Answers{"601", "PARK", "0", stamp, "1"};
    stored->answer.push_back(answers);
    StoreUserQuestion::storeAnswerArray = {stored};
    NetworkController::isDisconnect = true;
    Answer(0, "0");
    // 601 appears once although it was both in the file and in memory: the two copies are not
    // added together.
    EXPECT_EQ(File("StoreData.json"),
              Queue({EntryOf("601", "PARK", "0"), EntryOf("701", "CAF\xC3\x89", "0")}));
}

TEST_F(AnswerLogReportTest, AFailedReportQueuesTheAnswerAndPlayGoesOn) {
    struct Case {
        const char* name;
        Reply reply;
        const char* logged;
    };
    // A failed connection, a bad status or a refusal is logged under ErrorApi, a body that cannot
    // be read or lacks ResultCode under PostScoreApi. Whichever it is, the answer ends up in the
    // queue.
    const std::vector<Case> cases = {
        {"no connection", Reply::Fail("Couldn't connect to server").AfterFrames(2),
         "ErrorApi\tCouldn't connect to server"},
        {"server error", Reply::Status(500, "oops").AfterFrames(2),
         "ErrorApi\tHTTP/1.1 500 Internal Server Error"},
        // A refusal is no delivery: only ResultCode 1 counts.
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Unknown user"})").AfterFrames(2),
         "ErrorApi\tError : Unknown user"},
        {"refused as digit text", Reply::Ok(R"({"ResultCode":"2"})").AfterFrames(2),
         "ErrorApi\tError : "},
        {"not JSON", Reply::Ok("<html>proxy login</html>").AfterFrames(2), "PostScoreApi: "},
        {"empty reply", Reply::Ok("").AfterFrames(2), "PostScoreApi: "},
        {"no ResultCode", Reply::Ok(R"({"Message":"stored"})").AfterFrames(2), "PostScoreApi: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        net->On(AnswerUrl, c.reply);
        Answer(0, "0");
        Run(3.0);
        bool logged = false;
        // rfind from position 0 matches only at the start of a line, so the text after the prefix
        // is left open.
        for (const auto& line : log_->Lines()) logged |= line.text.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(logged) << c.logged;
        EXPECT_EQ(File("StoreData.json"), Queue({EntryOf("701", "CAF\xC3\x89", "0")}));
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
        EXPECT_TRUE(net->RequestsTo(CoinsUrl).empty()) << "no balance post for it";
        // The failure arrives 2 frames after sending and the usual second follows, so the next
        // question comes 62 frames after the report.
        EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{SentAt(0) + 2 + 60});
    }
}

TEST_F(AnswerLogReportTest, TheWatchdogDecidesAtFiveSecondsToTheFrame) {
    struct Case {
        int replyAfterFrames;
        bool reported;
    };
    // The watchdog is due 300 frames after the frame of the answer; a reply completes in step 3,
    // before the delayed calls of step 4, so frame 300 still counts as in time.
    for (const Case& c : {Case{300, true}, Case{301, false}}) {
        SCOPED_TRACE("reply after " + std::to_string(c.replyAfterFrames) + " frames");
        TearDown();
        SetUp();
        net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})").AfterFrames(c.replyAfterFrames));
        net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
        Answer(0, "0");
        const auto answeredAt = loop().FrameCount();
        // 299.0 avoids an integer division, which would give 4 s or 240 frames. At frame 299
        // neither case has been decided.
        Run(299.0 / 60);
        EXPECT_EQ(File("StoreData.json"), "<missing>");
        Run(1.0 / 60);
        // In frame 300 the reply due then wins and nothing is queued; with the reply due at 301
        // the watchdog queues the answer.
        EXPECT_EQ(File("StoreData.json") != "<missing>", !c.reported);
        // Goes well past frame 301 and the next question at 300 + 60 = 360, so handling the answer
        // a second time would show.
        Run(5.0);
        EXPECT_EQ(net->RequestsTo(CoinsUrl).size(), c.reported ? 1u : 0u);
        EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), c.reported ? 0 : 1);
        EXPECT_EQ(nextQuestionFrames.size(), 1u) << "the answer is handled exactly once";
        if (!c.reported) {
            EXPECT_EQ(nextQuestionFrames[0], answeredAt + 300 + 60);
            EXPECT_EQ(net->Active(), 0u) << "the abandoned request is gone";
            EXPECT_EQ(StoreUserQuestion::storeAnswerArray.size(), 1u);
        }
    }
}

TEST_F(AnswerLogReportTest, BeforeRegistrationTheUserIdIsZero) {
    QuizCore::UserData::id = "0";
    net->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1})"));
    net->On(CoinsUrl, Reply::Ok(CoinReply(120)));
    Answer(0, "0");
    Run(0.5);
    ASSERT_EQ(net->Requests().size(), 2u);
    // An answer given online is reported even for user 0, unlike queued answers, whose resend
    // waits for the registration.
    EXPECT_EQ(net->Requests()[0].body, ReportOf("701", "CAF\xC3\x89", "0", "0"));
    EXPECT_EQ(net->Requests()[1].body, R"({"user_id" : 0,"coins" : 120,"score" : 33})");
}

TEST_F(AnswerLogReportTest, AReportWithoutAQuestionHasNoWatchdogAndAFailureStoresNothing) {
    int accepted = 0;
    // The sender is called directly here, so no answer is in flight that could be queued or
    // followed by a next question. The failure comes at 8 s, well after the 5 s at which a
    // watchdog would have ended the request.
    net->Next(Reply::Fail("Connection refused").AfterSeconds(8.0));
    gameplay->OnPostScoreApi(R"({"user_id":57,"answer_array":[]})", [&] { ++accepted; });
    Run(10.0);
    EXPECT_TRUE(log_->Contains("ErrorApi\tConnection refused")) << "handled at 8 s, not at 5 s";
    EXPECT_FALSE(log_->Contains("ErrorApi\tno reply within 5 s"));
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(File("StoreData.json"), "<missing>");
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    EXPECT_TRUE(nextQuestionFrames.empty());
}

}  // namespace
