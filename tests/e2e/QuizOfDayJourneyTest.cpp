// The quiz of the day as a player meets it, headless against the real marlowen-server: the
// marked entry on the pack list, today's question on the game screen, the answer tapped in, the
// completion message and the reward, both in the game and in the server's own records; the entry
// no longer marked, and on the server's next day a new question.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "board/GameCompletePopUp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "catalogue/QuizPacksView.h"
#include "core/BoardText.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/QuizOfTheDay.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "e2e/ServerGameTest.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;
using QuizCore::QuizOfTheDay;
using QuizCore::UserData;
using QuizCore::UserGameData;

class QuizOfDayJourneyTest : public Testing::ServerGameTest {
  protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        TutorialDone();
        TodaysRewardTaken();
    }
    // The pack list alone in front: the game screen has gone, not only slid under it.
    bool PackListUp() const {
        return ServerGameTest::PackListUp() && !app_->gameScreen().IsVisible();
    }

    bool Marked() const { return app_->packList().quizOfDayMark->activeSelf(); }
    bool QuizBoardReady() const {
        const QuizView::GameSceneView& board = app_->gameScreen();
        return board.IsVisible() && board.InputActive() && UserGameData::isQuizOfDayPlay &&
               board.currentQuestionData && board.currentQuestionData == QuizOfTheDay::todayQuiz &&
               !QuizView::GameSceneView::isTransition && app_->scene().Input().enabled() &&
               static_cast<bool>(board.answerImage->picture);
    }
};

TEST_F(QuizOfDayJourneyTest, TodaysQuizIsPlayedFromThePackListPaidOnceAndANewOneComesNextDay) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 8)) << "the pack list never came";
    ASSERT_TRUE(RunUntil([this] { return Marked(); }, 3)) << "today's quiz is not marked";
    app.RunFor(1.0);
    Shot("quiz-of-day-entry.png");

    const int coinsBefore = UserData::coins;
    ASSERT_NE(app.scene().Input().TapObject(*app.packList().quizOfDayButton), nullptr);
    ASSERT_TRUE(RunUntil([this] { return QuizBoardReady(); }, 6))
        << "the quiz of the day never came on the board";
    QuizView::GameSceneView& board = app.gameScreen();
    EXPECT_EQ(board.packTitle->text, "Quiz of the day");
    EXPECT_EQ(board.packAttemptsquestion->text, "1/1");
    EXPECT_FALSE(board.skipButtonObj->activeSelf());
    const auto today = QuizOfTheDay::todayQuiz;
    const std::string firstId = today->question_id;
    const int reward = std::stoi(today->level);
    ASSERT_GT(reward, 0);
    // One reveal tile taken away, as a player would before guessing.
    ASSERT_NE(app.scene().Input().TapObject(*board.revealParts[1]), nullptr);
    app.RunFor(1.0);
    EXPECT_EQ(board.revealParts[1]->localScale.x, 0);
    Shot("quiz-of-day-board.png");

    TapAnswer();
    const std::string message =
        "Quiz of the day Complete\n You won " + std::to_string(reward) + " coins";
    ASSERT_TRUE(RunUntil([&] { return board.completePopUp->txtDescription->text == message; }, 4))
        << "no completion message";
    app.RunFor(1.0);
    Shot("quiz-of-day-complete.png");
    EXPECT_EQ(UserData::coins, coinsBefore + reward);
    const std::string user = UserData::id;
    EXPECT_EQ(ServerScalar("SELECT COUNT(*) FROM quiz_answers WHERE user_id = " + user +
                           " AND question_id = " + firstId),
              1);
    ASSERT_TRUE(RunUntil(
        [&] {
            return ServerScalar("SELECT coins FROM users WHERE id = " + user) ==
                   coinsBefore + reward;
        },
        3))
        << "the server's balance does not show the reward";
    // No pack's after-answer routine: nothing was counted as a pack answer.
    EXPECT_EQ(ServerScalar("SELECT COUNT(*) FROM answers WHERE user_id = " + user), 0);

    // The dialog's button, tapped as a player taps it: back to the list, the entry no longer
    // marked.
    Platform::GameObject* okay = board.completePopUp->gameObject().FindInDescendants("Okay");
    ASSERT_NE(okay, nullptr);
    ASSERT_EQ(app.scene().Input().TapObject(*okay), okay) << "\"Well done!\" took no tap";
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 6)) << "never back on the pack list";
    app.RunFor(1.0);
    EXPECT_FALSE(UserGameData::isQuizOfDayPlay);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(UserData::coins, coinsBefore + reward) << "the dialog's coin pays nothing more";
    app.scene().Input().TapObject(*app.packList().quizOfDayButton);
    ASSERT_TRUE(RunUntil(
        [&] {
            return app.modal().txtDescription->text ==
                   QuizView::QuizPacksView::QuizOfDaySolvedMessage;
        },
        3));
    app.modal().CancelClickEvent();
    app.RunFor(0.6);

    // The server's next day: the entry is marked again and offers another question.
    StartServer({"--days-ahead", "1"});
    app.scene().Input().TapObject(*app.packList().quizOfDayButton);
    ASSERT_TRUE(RunUntil([this] { return QuizBoardReady(); }, 8))
        << "the next day's quiz never came on the board";
    EXPECT_NE(QuizOfTheDay::todayQuiz->question_id, firstId);
    EXPECT_EQ(QuizOfTheDay::packageQuestionList.size(), 2u);
}

}  // namespace
