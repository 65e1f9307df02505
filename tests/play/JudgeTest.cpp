// What follows a verdict: the right answer's celebration and the pause before the next question,
// the skip, the wrong answer, and the modes in which the judge does nothing.
#include "board/BoardTestScene.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;
using QuizCore::UserGameData;

// The fixture listens to both gameplay events and appends what they carry, so a test can check how
// often a broadcast came, in what order and with which value. Tests that care only about later
// broadcasts clear the log first.
class JudgeTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        updates_ = GameplayController::updateAns.Add([this](bool v) { updates_log_.push_back(v); });
        scores_ = GameplayController::scoreUpdate.Add([this](int s) { scores_log_.push_back(s); });
    }
    std::vector<bool> updates_log_;
    std::vector<int> scores_log_;
    Platform::Event<bool>::Handle updates_ = 0;
    Platform::Event<int>::Handle scores_ = 0;
};

TEST_F(JudgeTest,
       ARightAnswerCountsAtThreeAndAQuarterSecondsAndTheNextQuestionFollowsOneSecondLater) {
    auto pack = MakePack({MakeQuestion("OX"), MakeQuestion("COW")});
    controller_->NextQuestion();
    // A pack's board is built about 0.6 s after NextQuestion, so 0.9 s leaves letters and reveal
    // tiles ready for taps.
    loop().RunFor(0.9);
    UserData::coins = 10;
    TapLetters("OX");
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    EXPECT_FALSE(view_->adsButton->interactable);
    EXPECT_FALSE(scene_->Input().enabled());

    // The loop steps 60 frames a second: 3.25 s is 195 frames, so this runs 194 and the single
    // Step below is the frame on which the answer counts. The same pattern pins the other delays
    // in this file.
    loop().RunFor(3.25 - 1.0 / 60);
    EXPECT_EQ(pack->total_attemping, 0) << "a frame before 3.25 s";
    EXPECT_TRUE(scores_log_.empty());
    loop().Step();
    EXPECT_EQ(pack->total_attemping, 1) << "at 3.25 s";
    // Starting from the 10 coins set above, 10 + 5 = 15.
    EXPECT_EQ(UserData::coins, 15) << "five coins with every reveal tile in place, flown by then";
    EXPECT_EQ(UserData::score, 1);
    EXPECT_EQ(scores_log_, std::vector<int>{1});
    EXPECT_TRUE(log_->Contains("StoreSelectedPackageData"));

    // The one-second wait starts when the answer is counted, not when the last letter is tapped,
    // so the next question comes 4.25 s after the tap.
    loop().RunFor(1.0 - 1.0 / 60);
    EXPECT_EQ(view_->currentQuestionData->answer, "OX");
    loop().Step();
    EXPECT_EQ(view_->currentQuestionData->answer, "COW") << "1.0 s after the answer was logged";
    EXPECT_EQ(view_->packAttemptsquestion->text, "2/2");
    const auto file = Platform::Files::ReadAll(dataDir() / "QuizPack.json");
    ASSERT_TRUE(file) << "the pack's progress is stored";
    // One answer of a two-question pack is 50 percent.
    EXPECT_NE(file->find(R"("total_attemping":1,"percentage":50)"), std::string::npos) << *file;
}

// The score still rises by one on a skip; only the coins stay at 10. The delay is shorter than a
// right answer's 3.25 s.
TEST_F(JudgeTest, ASkipCountsAfterTwoAndAHalfSecondsWithoutCoins) {
    auto pack = MakePack({MakeQuestion("OX"), MakeQuestion("COW")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    UserData::coins = 10;
    controller_->SkipAnswer();
    EXPECT_TRUE(GameplayController::isSkipAnswer);
    loop().RunFor(2.5 - 1.0 / 60);
    EXPECT_EQ(pack->total_attemping, 0) << "a frame before 2.5 s";
    loop().Step();
    EXPECT_EQ(pack->total_attemping, 1) << "at 2.5 s";
    EXPECT_EQ(UserData::coins, 10);
    EXPECT_EQ(UserData::score, 1);
    loop().RunFor(1.0);
    EXPECT_EQ(view_->currentQuestionData->answer, "COW");
    EXPECT_EQ(view_->answerImage->picture, view_->dummyFrontBG);
    // The flag has to outlive the switch to the next question. It falls only when the new board is
    // built, about 0.6 s after that question is set.
    loop().RunFor(0.6);
    EXPECT_FALSE(GameplayController::isSkipAnswer) << "the board clears it when it is built";
}

// The number means two things in these events. For a tapped tile it is the tile's index, 0 and 3
// here; for the solved question it is the count of tiles left, 4 - 2 = 2.
TEST_F(JudgeTest, ARightAnswerIsLoggedWithTheRevealTilesStillInPlace) {
    MakePack({MakeQuestion("OX")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    Tap(*view_->revealParts[0]);
    Tap(*view_->revealParts[3]);
    TapLetters("OX");
    EXPECT_EQ(AnalyticsLines(),
              (std::vector<std::string>{
                  R"({"event":"Game_Play_Screen","parameters":{"Reveal_Square":0}})",
                  R"({"event":"Game_Play_Screen","parameters":{"Reveal_Square":3}})",
                  R"({"event":"testpack","parameters":{"Reveal_Square":2}})",
              }));
}

TEST_F(JudgeTest, AWrongAnswerSendsTheLettersBackAtThreeTenthsOfASecond) {
    MakePack({MakeQuestion("OX")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    // Showing a question broadcasts updateAns as well, so the log is emptied to leave only what
    // the verdict sends.
    updates_log_.clear();
    // Lower case does not match "OX", so the comparison is case-sensitive. Calling the judge
    // directly needs no letters in the slots.
    controller_->CheckAnswer("ox");
    loop().RunFor(0.3 - 1.0 / 60);
    EXPECT_TRUE(updates_log_.empty());
    loop().Step();
    EXPECT_EQ(updates_log_, std::vector<bool>{false});
    EXPECT_EQ(Played().back(), "inCorrectAnswer.wav");
    EXPECT_TRUE(scene_->Input().enabled()) << "a wrong answer keeps input on";
}

TEST_F(JudgeTest, InQuizOfTheDayPlayTheJudgeDoesNothing) {
    MakePack({MakeQuestion("OX")});
    UserGameData::isQuizOfDayPlay = true;
    // A right, a wrong and an empty text all have to be ignored while the mode flag is set.
    for (const char* text : {"OX", "ox", ""}) {
        sound_.ClearPlayed();
        updates_log_.clear();
        controller_->CheckAnswer(text);
        // 4.5 s outlasts the longest pack routine, 3.25 s plus 1.0 s, so a late effect would show
        // up here.
        loop().RunFor(4.5);
        EXPECT_TRUE(Played().empty()) << text;
        EXPECT_TRUE(updates_log_.empty()) << text;
        EXPECT_EQ(UserGameData::currentPackage->total_attemping, 0) << text;
    }
}

TEST_F(JudgeTest, TheLastQuestionOfAPackEndsItAndMovesItToTheCompletedPacks) {
    auto pack = MakePack({MakeQuestion("OX")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    TapLetters("OX");
    loop().RunFor(3.25);
    EXPECT_TRUE(QuizCore::PackageListData::yourPackageList.empty());
    ASSERT_EQ(QuizCore::PackageListData::completePackageList.size(), 1u);
    EXPECT_EQ(QuizCore::PackageListData::completePackageList.front(), pack);
    EXPECT_TRUE(log_->Contains("YourToComplete\t1"));
    const auto lines = AnalyticsLines();
    // The size is unsigned, so without this check a shorter log would make size() - 2 wrap round
    // and index far out of range.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              R"({"event":"Main_Screen","parameters":{"Completed_packs":1}})");
    EXPECT_EQ(lines.back(), R"({"event":"testpack","parameters":{"Complete_Pack":1}})");
    loop().RunFor(1.0);
    // The reward is two coins per question of the pack's total, here 2 * 1. The dialog waits the
    // same extra second as a next question would.
    EXPECT_EQ(complete_->txtDescription->text, "You have completed the pack!\nYou won 2 coins.");
}

}  // namespace
}  // namespace Testing
