// The first-run tutorial: three questions of its own, no score and no pack progress.
#include "board/BoardTestScene.h"
#include "core/PrefKeys.h"
#include "net/NetworkController.h"
#include "platform/store/Prefs.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;
using QuizCore::UserGameData;

// Sets up a tutorial of four entries, one more than is played, so that a test can tell the end
// after three from a list that ran out. Values sent through updateAns gather in updates_log_ in
// order of arrival.
class TutorialFlowTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        for (const char* answer : {"KEY", "MOON", "BIRTHDAY CAKE", "NEVER"}) {
            tutorial_->tutorialQuestionList.push_back(
                {Platform::Picture::Solid(4, 4, Platform::Colour::White()), MakeQuestion(answer)});
        }
        UserGameData::isTutorialStart = true;
        UserGameData::tutorialIndex = 0;
        updates_ = GameplayController::updateAns.Add([this](bool v) { updates_log_.push_back(v); });
    }
    std::vector<bool> updates_log_;
    Platform::Event<bool>::Handle updates_ = 0;
};

TEST_F(TutorialFlowTest, ThreeQuestionsAreShownInTurnAndTheEndLeavesTheScreenForGood) {
    // This pack is not played. Its 25 is the hint cost looked for below, and its attempt count
    // must still be 0 at the end.
    auto pack = MakePack({MakeQuestion("CAT")}, 0, 1);
    pack->hint_advertise_coin = 25;
    controller_->TutorialShow();
    EXPECT_EQ(view_->currentQuestionData->answer, "KEY");
    EXPECT_EQ(view_->packAttemptsquestion->text, "1/4");
    // At 60 frames a second 0.4 s is 24 frames, so this runs 23 and the Step below is the 24th,
    // which pins the event to its exact frame.
    loop().RunFor(0.4 - 1.0 / 60);
    EXPECT_TRUE(updates_log_.empty());
    loop().Step();
    EXPECT_EQ(updates_log_, std::vector<bool>{true}) << "TutorialAnswer at 0.4 s";
    EXPECT_EQ(view_->answerImage->picture, Platform::Picture()) << "the picture comes at 0.7 s";
    loop().RunFor(0.3);
    EXPECT_EQ(view_->answerImage->picture, tutorial_->tutorialQuestionList[0].questionSprite);

    // Starting from 0 makes the 4 coins below the tutorial's own earnings.
    UserData::coins = 0;
    loop().RunFor(0.2);  // the reveal tiles are set at 0.5 s
    ASSERT_TRUE(Tap(*view_->revealParts[2])) << "the first question opens with a reveal tile";
    TapLetters("KEY");
    EXPECT_EQ(UserGameData::hintCoinValue, "25") << "from the first started pack";
    loop().RunFor(3.0);
    EXPECT_EQ(UserData::coins, 4) << "tutorial answers earn their coins";
    // With the 3.0 s already run this ends one frame short of 4.25 s: a pause of 3.25 s and then
    // 1.0 s to the next question.
    loop().RunFor(0.25 + 1.0 - 1.0 / 60);
    EXPECT_EQ(view_->currentQuestionData->answer, "KEY");
    loop().Step();
    EXPECT_EQ(UserGameData::tutorialIndex, 1);
    EXPECT_EQ(view_->currentQuestionData->answer, "MOON") << "1.0 s after the pause";
    EXPECT_EQ(view_->packAttemptsquestion->text, "2/4");

    loop().RunFor(1.2);
    TapLetters("MOON");
    // The same 4.25 s brings the third question, and 1.2 s more lets it open before letters are
    // tapped.
    loop().RunFor(4.25 + 1.2);
    EXPECT_EQ(view_->currentQuestionData->answer, "BIRTHDAY CAKE");
    TapLetters("BIRTHDAYCAKE");
    // After the last answer the 3.25 s pause is followed by 1.5 s instead of 1.0 s, so the end
    // comes at 4.75 s.
    loop().RunFor(3.25 + 1.5 - 1.0 / 60);
    EXPECT_TRUE(UserGameData::isTutorialStart);
    loop().Step();
    EXPECT_FALSE(UserGameData::isTutorialStart) << "TutorialComplete 1.5 s after the pause";
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::AppOpen), 1);
    EXPECT_TRUE(QuizView::GameSceneView::isTransition) << "the screen is being left";
    EXPECT_EQ(UserGameData::tutorialIndex, 3);
    loop().RunFor(10);
    EXPECT_EQ(view_->currentQuestionData->answer, "BIRTHDAY CAKE")
        << "the fourth entry is never played";
    EXPECT_EQ(UserData::score, 0);
    EXPECT_EQ(pack->total_attemping, 0);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "testpack.json"));
}

TEST_F(TutorialFlowTest, TheDailyRewardIsCheckedOneSecondAfterTheEndOnlyWhenOnline) {
    for (bool offline : {true, false}) {
        NetworkController::isDisconnect = offline;
        // TutorialComplete clears this flag, so each pass has to set it again.
        UserGameData::isTutorialStart = true;
        controller_->TutorialComplete();
        EXPECT_EQ(Platform::IsInvoking(controller_, "ShowDailyreward"), !offline)
            << (offline ? "offline" : "online");
        // A call left pending here would be seen by a later pass.
        Platform::CancelInvoke(controller_);
    }
}

TEST_F(TutorialFlowTest, AWrongTutorialAnswerReopensThePoolBeforeTheLettersReturn) {
    UserGameData::tutorialIndex = 1;
    controller_->TutorialShow();
    loop().RunFor(1.0);
    // The tiles are frozen by hand and the slot number is set off 0, so the reopening shows as a
    // change in both.
    for (auto* tile : view_->questionCharacters) tile->questionButton->interactable = false;
    view_->tutorialQuestionSlotNo = 3;
    // MONO has the letters of MOON, the answer at index 1, in a wrong order.
    controller_->CheckAnswer("MONO");
    loop().RunFor(0.3);
    EXPECT_EQ(updates_log_.back(), false);
    EXPECT_FALSE(Tile(0).questionButton->interactable) << "still frozen at 0.3 s";
    loop().RunFor(0.1);
    EXPECT_TRUE(Tile(0).questionButton->interactable) << "open again at 0.4 s";
    EXPECT_EQ(view_->tutorialQuestionSlotNo, 0);
}

TEST_F(TutorialFlowTest, TheHintCostComesFromTheFirstPackNotYetUnlockedWhenThereIsOne) {
    auto locked = std::make_shared<QuizCore::PackageData>();
    locked->hint_advertise_coin = 40;
    QuizCore::PackageListData::allPackageList.push_back(locked);
    auto started = std::make_shared<QuizCore::PackageData>();
    started->hint_advertise_coin = 15;
    QuizCore::PackageListData::yourPackageList.push_back(started);
    // A wrong answer is enough to refresh the hint cost. With both lists filled, the 40 wins over
    // the 15.
    controller_->CheckAnswer("WRONG");
    EXPECT_EQ(UserGameData::hintCoinValue, "40");
    QuizCore::PackageListData::allPackageList.clear();
    controller_->CheckAnswer("WRONG");
    EXPECT_EQ(UserGameData::hintCoinValue, "15");
    QuizCore::PackageListData::yourPackageList.clear();
    controller_->CheckAnswer("WRONG");
    EXPECT_EQ(UserGameData::hintCoinValue, "15") << "unchanged without packs";
}

}  // namespace
}  // namespace Testing
