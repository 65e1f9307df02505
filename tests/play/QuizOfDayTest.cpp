// The quiz of the day on the small game screen with the scripted transport: the fetch and what it
// hands its caller, today's question on the board in its own mode, the judging of a full answer,
// the report and its reward.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/BoardTestScene.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/QuizOfTheDay.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/store/Prefs.h"
#include "platform/testing/HttpScriptedTransport.h"

namespace {

using Platform::HttpScriptedTransport;
using Reply = HttpScriptedTransport::Reply;
using QuizController::GameplayController;
using QuizCore::QuizOfTheDay;
using QuizCore::UserData;
using QuizCore::UserGameData;

// SetUp puts Base into the server setting, and the scripted replies are matched by full address,
// so the addresses built from it here must agree to the letter with those the game composes.
// PictureUrl stands apart from Base because it reaches the game inside the quiz reply.
const std::string Base = "http://server.test/brennick_admin/api_v1_0/";
const std::string QuizUrl = Base + "General/quiz_of_the_day";
const std::string AnswerUrl = Base + "General/quiz_answer_store";
const std::string CoinsUrl = Base + "Rewards/update_reward_points";
const std::string PictureUrl = "http://server.test/content/quiz/owl.jpg";

// Builds the JSON of a successful fetch. For the answer OWL and the pool WXOLT, sequence and
// correct_answer get three entries and randomize_character gets five. The text is pasted in
// unescaped, so id, answer and pool must not hold quotes or backslashes.
std::string QuizReply(const std::string& id, const std::string& answer, int reward,
                      const std::string& pool) {
    std::string sequence, letters, randomize;
    for (char c : answer) {
        // The comma goes in front of an entry, and is left out while the list is still empty, so
        // the JSON array has no leading or trailing comma.
        sequence += std::string(sequence.empty() ? "" : ",") + "\"\"";
        letters += std::string(letters.empty() ? "" : ",") + "\"" + c + "\"";
    }
    for (char c : pool) randomize += std::string(randomize.empty() ? "" : ",") + "\"" + c + "\"";
    // The reward is written as a bare JSON number, while the fetch test reads it back as the text
    // "25" in the question's level.
    return R"({"ResultCode":1,"Message":"Quiz of the day","data":{"question_id":")" + id +
           R"(","question_image":")" + PictureUrl + R"(","reward_point":)" +
           std::to_string(reward) + R"(,"answer":")" + answer + R"(","sequence":[)" + sequence +
           R"(],"correct_answer":[)" + letters + R"(],"randomize_character":[)" + randomize +
           R"(],"reveal_part":[0,0,0,0]}})";
}

// The game keeps its user, quiz and settings in statics, so SetUp writes the starting values the
// expectations count from, and the settings are put back at the end.
class QuizOfDayTest : public Testing::BoardTest {
  protected:
    // The base set-up comes first because view_ and skip_ belong to it. The settings are copied
    // before the address is replaced, so that TearDown can restore them. From 120 coins, a paid
    // reward of 25 gives the 145 that later tests expect.
    void SetUp() override {
        BoardTest::SetUp();
        saved_ = QuizCore::GameSettings::Current();
        QuizCore::GameSettings::Current().serverBaseUrl = Base;
        // Installs whatever transport net_ holds at this moment. A test that wants a fresh one
        // must therefore assign net_ before it calls SetUp again.
        Platform::HttpClient::SetTransport(net_);
        view_->skipButtonObj = &skip_->gameObject();
        NetworkController::isDisconnect = false;
        UserData::id = "57";
        UserData::coins = 120;
        UserData::score = 32;
        // Entering a board downloads the picture and a paid reward posts the balance, so both
        // addresses are scripted here and the tests need only script the quiz and its report.
        net_->On(PictureUrl,
                 Reply::Ok(Platform::Picture::Solid(8, 8, Platform::Colour::White()).EncodeJpeg()));
        net_->On(CoinsUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Updated"})"));
    }
    void TearDown() override {
        QuizCore::GameSettings::Current() = saved_;
        BoardTest::TearDown();
    }

    // Fetches today's question and records what the fetch handed its caller.
    void Fetch() {
        // Flag and message are joined in one text, such as "true play", so one comparison checks
        // both. The callback may run in a later frame and captures the fixture, which is why
        // callers run the loop before they look.
        controller_->GetQuizOfTheDayData([this](bool ok, std::string message) {
            outcomes_.push_back((ok ? "true " : "false ") + message);
        });
    }
    // Fetched and brought on the board as the pack list's entry does it; the board is being
    // entered.
    void Enter(int reward = 25) {
        // Goes through the real fetch instead of filling todayQuiz by hand, so the board shows the
        // question as the reply's parsing left it.
        net_->On(QuizUrl, Reply::Ok(QuizReply("q9", "OWL", reward, "WXOLT")));
        Fetch();
        loop().RunFor(0.1);
        // Expects exactly one outcome, so a test that enters more than once has to clear outcomes_
        // first. A failed assertion here returns from Enter, not from the test that called it.
        ASSERT_EQ(outcomes_, (std::vector<std::string>{"true play"}));
        // The mode, the cleared reward and the transition flag are in place before the question is
        // shown, because showing it builds the board under them.
        UserGameData::isQuizOfDayPlay = true;
        UserGameData::totalWinReward = 0;
        QuizView::GameSceneView::isTransition = true;
        controller_->ShowQuizOfDayQuestion();
    }

    // Created with the fixture, since SetUp already scripts replies on it. It also keeps the sent
    // requests, which the tests count and compare.
    std::shared_ptr<HttpScriptedTransport> net_ = std::make_shared<HttpScriptedTransport>();
    QuizCore::GameSettings saved_;
    std::vector<std::string> outcomes_;
};

// The outcome is compared before the loop has run a frame, which proves that the callback ran
// inside the call. The half second afterwards would bring out a request that was merely delayed.
TEST_F(QuizOfDayTest, OfflineTheFetchAnswersAtOnceWithoutARequest) {
    NetworkController::isDisconnect = true;
    Fetch();
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"false No Internet Connection"}));
    loop().RunFor(0.5);
    EXPECT_TRUE(net_->Requests().empty());
    EXPECT_EQ(QuizOfTheDay::todayQuiz, nullptr);
}

// Two replies are queued on one address and handed out in order, so the fetches receive q9 and
// then q10. The list grows with both, while todayQuiz moves on to the newer one.
TEST_F(QuizOfDayTest, TheFetchPostsTheUserAndKeepsEveryQuestionFetched) {
    net_->On(QuizUrl, Reply::Ok(QuizReply("q9", "OWL", 25, "WXOLT")));
    net_->On(QuizUrl, Reply::Ok(QuizReply("q10", "FOX", 30, "XOF")));
    Fetch();
    loop().RunFor(0.1);
    Fetch();
    loop().RunFor(0.1);
    const auto sent = net_->RequestsTo(QuizUrl);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, Platform::HttpMethod::Post);
    EXPECT_EQ(sent[0].body, "user_id=57");
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"true play", "true play"}));
    ASSERT_EQ(QuizOfTheDay::packageQuestionList.size(), 2u);
    EXPECT_EQ(QuizOfTheDay::packageQuestionList[0]->question_id, "q9");
    EXPECT_EQ(QuizOfTheDay::packageQuestionList[0]->level, "25");
    // Compares pointers: today's question is the very object in the list, not a second copy of it.
    EXPECT_EQ(QuizOfTheDay::todayQuiz, QuizOfTheDay::packageQuestionList[1]);
    EXPECT_EQ(QuizOfTheDay::todayQuiz->answer, "FOX");
}

// The good fetch comes first so that there is a question to lose. The refusal must then leave
// todayQuiz as it was, and the failed transfer must leave the list at one entry.
TEST_F(QuizOfDayTest, ARefusalHandsItsMessageOnAndAFailedTransferHandsNothing) {
    net_->On(QuizUrl, Reply::Ok(QuizReply("q9", "OWL", 25, "WXOLT")));
    // The result code comes as text here and as a number in QuizReply; the text form has to be
    // understood as a refusal too.
    net_->On(QuizUrl, Reply::Ok(R"({"ResultCode":"0","Message":"No quiz today, come back soon"})"));
    net_->On(QuizUrl, Reply::Fail("Could not connect to server"));
    Fetch();
    loop().RunFor(0.1);
    const auto before = QuizOfTheDay::todayQuiz;

    Fetch();
    loop().RunFor(0.1);
    EXPECT_EQ(outcomes_.back(), "false No quiz today, come back soon");
    EXPECT_EQ(QuizOfTheDay::todayQuiz, before);

    Fetch();
    loop().RunFor(0.1);
    // One outcome from the good fetch and one from the refusal. The third fetch adds none, so a
    // caller cannot count on its callback after a failed transfer.
    EXPECT_EQ(outcomes_.size(), 2u) << "a failed transfer runs no action";
    EXPECT_TRUE(log_->Contains("Could not connect to server"));
    EXPECT_EQ(QuizOfTheDay::packageQuestionList.size(), 1u);
}

TEST_F(QuizOfDayTest, TheBoardTakesTapsAndHintsAfterItsSetUpWithoutSkipOrPackFile) {
    // Stored before the board is entered, because the part's state is read while the board is
    // built. Part 2 then starts with scale 0 and part 0 with scale 1.
    Platform::Prefs::SetInt(QuizCore::PrefKeys::QuizRevealPart(2), 1);
    Enter();
    EXPECT_TRUE(scene_->Input().enabled()) << "input is on as soon as the board is built";
    EXPECT_TRUE(view_->hintCoinButton->interactable);
    EXPECT_FALSE(skip_->gameObject().activeSelf());
    EXPECT_EQ(view_->packTitle->text, "Quiz of the day");
    EXPECT_EQ(view_->packAttemptsquestion->text, "1/1");
    // Rows prints two rows of twelve slots with a bar between them. The three dots are the open
    // slots of OWL and the dashes are slots the answer does not use.
    EXPECT_EQ(Rows(), "...---------|------------");
    EXPECT_EQ(view_->revealParts[2]->localScale.x, 0);
    EXPECT_EQ(view_->revealParts[0]->localScale.x, 1);
    // The count starts at 4 here, and the tap on tile 0 further down takes it to 3.
    EXPECT_EQ(UserGameData::relvealCount, 4);
    loop().RunFor(0.2);
    EXPECT_EQ(net_->RequestsTo(PictureUrl).size(), 1u) << "the picture is downloaded";

    // A reveal tile and a letter in and out again: nothing reaches a pack file.
    ASSERT_TRUE(Tap(*view_->revealParts[0]));
    TapLetters("W");
    loop().RunFor(0.5);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "testpack.json"));
    EXPECT_EQ(UserGameData::relvealCount, 3);
}

TEST_F(QuizOfDayTest, AHintForCoinsWorksAsInAPackAndWritesNoPackFile) {
    // The price is text and is set before the board is entered. One hint takes the balance from
    // 120 to 110 and causes one balance post.
    UserGameData::hintCoinValue = "10";
    Enter();
    ASSERT_TRUE(Tap(view_->hintCoinButton->gameObject()));
    loop().RunFor(0.5);
    EXPECT_EQ(UserData::coins, 110);
    ASSERT_EQ(net_->RequestsTo(CoinsUrl).size(), 1u);
    // The first hint takes away the letters the answer does not need and places the first.
    EXPECT_EQ(Rows(), "O..---------|------------");
    // Collects the letters the player can still tap, in tile order. From WXOLT the hint removes X
    // and T and uses up O, which leaves W and L.
    std::string left;
    for (auto* tile : view_->questionCharacters) {
        if (tile->shown() && !tile->isHintUse) left += tile->currentChar;
    }
    EXPECT_EQ(left, "WL");
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "testpack.json"));
}

TEST_F(QuizOfDayTest, AWrongAnswerGivesTheLettersBackAndSendsNothing) {
    Enter();
    // LOW has the right letters in the wrong order, so the answer is full and gets judged. The row
    // is read once before the loop runs, still full, and again after 0.3 seconds, when the letters
    // have gone back.
    TapLetters("LOW");
    EXPECT_EQ(Rows(), "LOW---------|------------");
    loop().RunFor(0.3);
    EXPECT_EQ(Rows(), "...---------|------------");
    EXPECT_TRUE(net_->RequestsTo(AnswerUrl).empty());
    EXPECT_EQ(Played().back(), "inCorrectAnswer.wav");
}

// The checks up to the first run of the loop show what happens within the last tap: input is
// locked, the slots are coloured and the report is sent. The payment follows when the reply
// arrives.
TEST_F(QuizOfDayTest, ARightAnswerReportsTheQuizAndPaysOnlyItsReward) {
    Enter(25);
    // Scripted before the letters are tapped, because the last tap sends the report at once.
    net_->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer stored"})"));
    const int scoreBefore = UserData::score;
    TapLetters("OWL");
    EXPECT_FALSE(scene_->Input().enabled());
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    EXPECT_EQ(SlotColour(0), Testing::FixedColour);
    const auto sent = net_->RequestsTo(AnswerUrl);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "user_id=57&question_id=q9");
    loop().RunFor(0.1);

    EXPECT_EQ(complete_->txtDescription->text, "Quiz of the day Complete\n You won 25 coins");
    EXPECT_EQ(UserData::coins, 145);
    const auto posts = net_->RequestsTo(CoinsUrl);
    ASSERT_EQ(posts.size(), 1u);
    // The post carries the balance after the reward, 120 + 25 = 145, with the score still at the
    // 32 it started from.
    EXPECT_EQ(posts[0].body, R"({"user_id" : 57,"coins" : 145,"score" : 32})");
    // None of a pack's after-answer routine: no score, no answer report, no coin flight.
    loop().RunFor(4.0);
    EXPECT_EQ(UserData::score, scoreBefore);
    EXPECT_TRUE(net_->RequestsTo(Base + "Packages/store_user_answer").empty());
    for (auto* coin : view_->animatedCoinsObj) EXPECT_FALSE(coin->gameObject().activeSelf());
    // The reward has already been added to the balance, so it must not be left here as well; the
    // dialog's button is tapped next and the balance has to stay at 145.
    EXPECT_EQ(UserGameData::totalWinReward, 0);

    // The dialog's button leaves the board and its coin adds nothing more.
    ASSERT_TRUE(Tap(okay_->gameObject()));
    loop().RunFor(4.0);
    EXPECT_EQ(UserData::coins, 145);
    EXPECT_FALSE(UserGameData::isQuizOfDayPlay) << "leaving ends quiz-of-the-day play";
    EXPECT_TRUE(skip_->gameObject().activeSelf());
}

// The board's start-up timer turns input on at 4 s; a quiz solved after it must still leave the
// completion dialog's button and the back key working.
TEST_F(QuizOfDayTest, WellDoneTakesTheTapWhenSolvedAfterTheStartUpTimer) {
    Enter(25);
    net_->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer stored"})"));
    // Half a second past the timer. Once it has fired it can no longer undo the lock that a right
    // answer puts on input, so the completion itself has to release it.
    loop().RunFor(4.5);
    TapLetters("OWL");
    loop().RunFor(1.0);
    ASSERT_EQ(complete_->txtDescription->text, "Quiz of the day Complete\n You won 25 coins");
    EXPECT_TRUE(scene_->Input().enabled()) << "the dialog must take the player's tap";
    ASSERT_TRUE(Tap(okay_->gameObject())) << "Okay did not take the tap";
    loop().RunFor(4.0);
    EXPECT_FALSE(UserGameData::isQuizOfDayPlay) << "Okay did not leave the board";
    EXPECT_EQ(UserData::coins, 145);
}

// A refusal and a failed transfer must end alike: the cause is logged, the balance stays at 120,
// no completion text appears and input comes back.
TEST_F(QuizOfDayTest, ARefusedOrFailedReportPaysNothingAndGivesTheBoardBack) {
    struct Case {
        const char* name;
        Reply reply;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"refused",
         Reply::Ok(R"({"ResultCode":0,"Message":"today's quiz has already been answered"})"),
         "Error : today's quiz has already been answered"},
        {"failed", Reply::Fail("Connection refused"), "Connection refused"},
    };
    // The script hands each address's replies out in order.
    for (const Case& c : cases) net_->On(AnswerUrl, c.reply);
    // Both rounds share one fixture, so requests and log lines add up. The check for no balance
    // post covers the earlier round too, and the two logged texts differ so that one round cannot
    // satisfy the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enter expects a single outcome, and the previous round left one behind.
        outcomes_.clear();
        Enter();
        TapLetters("OWL");
        loop().RunFor(0.2);
        EXPECT_TRUE(log_->Contains(c.logged));
        EXPECT_EQ(UserData::coins, 120);
        EXPECT_TRUE(net_->RequestsTo(CoinsUrl).empty());
        EXPECT_TRUE(scene_->Input().enabled()) << "the player can leave the board";
        EXPECT_EQ(complete_->txtDescription->text, "");
    }
}

// The table pairs what the server answers with the number of reports sent and the final balance. A
// reply lost twice needs three reports and still ends at 120 + 25 = 145, while a refusal ends
// after one report at 120.
TEST_F(QuizOfDayTest, TheRewardIsPaidExactlyOnceWhicheverReplyIsLost) {
    const auto stored = Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer stored",)"
                                  R"("reward_point":25,"answered_day":20800})");
    const auto storedAgain = Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer already stored",)"
                                       R"("reward_point":25,"answered_day":20800})");
    struct Case {
        const char* name;
        std::vector<Reply> replies;  // to the report and each time it is sent again
        std::size_t reports;
        int coins;
    };
    const Case cases[] = {
        {"stored at once", {stored}, 1, 145},
        {"503, then stored", {Reply::Status(503), stored}, 2, 145},
        {"stored but the reply lost, then the same yes",
         {Reply::Fail("timed out"), storedAgain},
         2,
         145},
        {"lost twice", {Reply::Fail("timed out"), Reply::Fail("timed out"), storedAgain}, 3, 145},
        {"refused: no second try", {Reply::Ok(R"({"ResultCode":0,"Message":"no"})")}, 1, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case from fresh state. The calls stay paired: this one undoes the framework's
        // own SetUp in the first round, and the framework's final TearDown undoes the last SetUp.
        TearDown();
        // Must come before SetUp, which installs it and scripts the picture and balance replies on
        // it. The request counts start again from zero with it.
        net_ = std::make_shared<HttpScriptedTransport>();
        SetUp();
        outcomes_.clear();
        for (const Reply& reply : c.replies) net_->On(AnswerUrl, reply);
        Enter();
        TapLetters("OWL");
        loop().RunFor(0.2);
        // The longest case needs two further sends, so three retry intervals leave one over in
        // which an unwanted extra report would show.
        loop().RunFor(3 * GameplayController::QuizReportRetrySeconds);
        EXPECT_EQ(net_->RequestsTo(AnswerUrl).size(), c.reports);
        // A repeat has to name the same user and question as the first report, so that the server
        // can answer that this quiz is already stored.
        for (const auto& report : net_->RequestsTo(AnswerUrl))
            EXPECT_EQ(report.body, "user_id=57&question_id=q9");
        EXPECT_EQ(UserData::coins, c.coins);
        EXPECT_EQ(net_->RequestsTo(CoinsUrl).size(), c.coins == 145 ? 1u : 0u) << "posted once";
        EXPECT_EQ(Platform::Prefs::GetString(GameplayController::QuizOfDayReportKey), "");
    }
}

// The first report is paid although its reply already says "already stored", so payment does not
// hang on that wording. What stops the second payment is that this quiz has been paid here before.
TEST_F(QuizOfDayTest, AYesToAReportAlreadyPaidPaysNothingMore) {
    net_->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer already stored",)"
                                  R"("reward_point":25,"answered_day":20800})"));
    Enter();
    TapLetters("OWL");
    loop().RunFor(0.2);
    ASSERT_EQ(UserData::coins, 145);
    // Reported again (from a second board of the same day, say): the same yes.
    controller_->QuizGamePost();
    loop().RunFor(0.2);
    EXPECT_EQ(net_->RequestsTo(AnswerUrl).size(), 2u);
    EXPECT_EQ(UserData::coins, 145);
}

TEST_F(QuizOfDayTest, AReportLostBeforeARestartGoesAgainWithTheNextFetchAndPaysOnce) {
    // The journal holds the user id and the question id joined by a colon. Writing it by hand
    // plays the part of an earlier run that ended before its report was answered.
    Platform::Prefs::SetString(GameplayController::QuizOfDayReportKey, "57:q9");
    // The reply names 30 coins while the quiz fetched today offers 25, so the balance shows which
    // amount was used: 120 + 30 = 150.
    net_->On(AnswerUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Quiz answer already stored",)"
                                  R"("reward_point":30,"answered_day":20799})"));
    net_->On(QuizUrl, Reply::Ok(QuizReply("q10", "OWL", 25, "WXOLT")));
    Fetch();
    loop().RunFor(0.2);
    ASSERT_EQ(net_->RequestsTo(AnswerUrl).size(), 1u);
    EXPECT_EQ(net_->RequestsTo(AnswerUrl)[0].body, "user_id=57&question_id=q9")
        << "the journalled question, not today's";
    EXPECT_EQ(UserData::coins, 150) << "the amount the server stored";
    Fetch();
    loop().RunFor(0.2);
    EXPECT_EQ(net_->RequestsTo(AnswerUrl).size(), 1u) << "paid: nothing more to send";

    // Another user's report (signed out since) is never sent under this one.
    Platform::Prefs::SetString(GameplayController::QuizOfDayReportKey, "58:q9");
    Fetch();
    loop().RunFor(0.2);
    EXPECT_EQ(net_->RequestsTo(AnswerUrl).size(), 1u);
    EXPECT_EQ(UserData::coins, 150);
}

TEST_F(QuizOfDayTest, OfflineTheReportIsNotSentAndTheBoardTakesTapsAgain) {
    Enter();
    // Set after Enter, because an offline fetch answers false and Enter would stop at its own
    // check.
    NetworkController::isDisconnect = true;
    TapLetters("OWL");
    loop().RunFor(0.2);
    EXPECT_TRUE(net_->RequestsTo(AnswerUrl).empty());
    EXPECT_TRUE(scene_->Input().enabled());
    EXPECT_EQ(UserData::coins, 120);
}

}  // namespace
