// The game screen as a new player meets it, headless on the real scene: the three tutorial
// questions from the shipped content with the pointing hand, then a short pack played with a coin
// hint, a skip, a hint it cannot afford and the completion dialog. The screenshots it publishes
// are the ones docs/screens shows of these moments.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/BoardDemoScene.h"
#include "board/AnswerCharacters.h"
#include "board/CoinAnimation.h"
#include "board/GameCompletePopUp.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "board/HandAnimation.h"
#include "board/QuestionCharacter.h"
#include "board/TutorialManager.h"
#include "core/GameSettings.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "demo/BoardDemo.h"
#include "net/NetworkController.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/store/Prefs.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"

using namespace Platform;
using QuizCore::UserData;
using QuizCore::UserGameData;

namespace {

// Each test gets a fresh game screen on its own Scene, drawn by a headless Host and played with a
// silent sound player. The tests move time themselves through the loop and act only by tapping
// objects through the input dispatcher, then read the view, the user data and the pack to see what
// the tap led to.
class GameScreenJourneyTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        NetworkController::isDisconnect = true;  // coin posts are kept locally
        scene_ = std::make_unique<Scene>(loop());
        host_ = std::make_unique<Host>(loop(), *scene_,
                                       HostOptions{VideoMode::Headless, 0, 0, "journey", false});
        // A fatal failure here leaves SetUp before demo_ is built. GoogleTest then skips the test
        // body, which would use it, and still runs TearDown, where resetting an empty pointer does
        // nothing.
        ASSERT_NE(host_->renderer(), nullptr);
        demo_ = App::BoardDemoScene::Build(*scene_, player_,
                                           SourceDir() / "content" / "build" / "images");
        loop().Step();
    }
    void TearDown() override {
        // Taken down in the reverse of the building order, since the host and the demo were both
        // built on the scene. The explicit resets also end all three before the base class tears
        // down, instead of later in the fixture's destructor.
        demo_.reset();
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }

    QuizView::GameSceneView& View() { return demo_->view(); }
    // A question can be played once the scene takes input, no transition runs and neither delayed
    // call is still scheduled on the view. Tapping earlier could meet a board whose letters or
    // cover are not yet set.
    bool Ready() {
        return scene_->Input().enabled() && !QuizView::GameSceneView::isTransition &&
               !IsInvoking(&View(), "ManageCharacterSet") && !IsInvoking(&View(), "SetRevealParts");
    }
    // Counts the limit at 60 steps to the second, so 3.0 allows 180 steps. The condition is asked
    // before each step and once more after the last, so a state already reached costs no step and
    // one reached by the final step still counts.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int frame = 0; frame < seconds * 60; ++frame) {
            if (done()) return true;
            loop().Step();
        }
        return done();
    }
    // True only if the object itself took the tap, so a false result also serves as proof that a
    // control refuses input.
    bool Tap(GameObject& object) { return scene_->Input().TapObject(object) == &object; }
    // Taps the right letter into the lowest free slot until the board is full.
    void PlayRight() {
        // The next tile is asked for again after each tap, because the tap changes the slots. A
        // failed ASSERT leaves only this helper, not the test that called it; the caller then
        // fails at its own next wait.
        while (QuizView::QuestionCharacter* tile = demo_->NextRightTile()) {
            ASSERT_TRUE(Tap(tile->gameObject())) << tile->currentChar;
            loop().RunFor(0.3);
        }
    }
    bool HandShown() { return View().tutorialHand->gameObject().activeSelf(); }
    void Shot(const std::string& name) {
        // Renders first so that the picture shows the state of this moment. A failed save is
        // recorded without ending the journey.
        host_->RenderFrame();
        EXPECT_TRUE(host_->SaveScreenshot(shots_.Path(name + ".png")));
        shots_.Publish(name + ".png");
    }

    // Declared before demo_, which is built with it, so that it is destroyed later.
    NullSoundPlayer player_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Diagnostics::BoardDemo> demo_;
    Testing::ScreenShots shots_;
};

TEST_F(GameScreenJourneyTest, AFirstRunPlaysTheTutorialWithItsHandThenAShortPackToItsEnd) {
    auto& view = View();
    auto& play = demo_->controller();
    const QuizView::TutorialManager* tutorial = QuizView::TutorialManager::instance;
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(tutorial->tutorialQuestionList.size(), 3u) << "the shipped tutorial";

    // --- the tutorial, as the pack list opens it on a first run ---
    UserGameData::isTutorialStart = true;
    // Counted from 0 while the label counts from 1: index 0 reads "1/3", and the waits for index 1
    // and 2 below go with "2/3" and "3/3".
    UserGameData::tutorialIndex = 0;
    play.TutorialShow();
    EXPECT_EQ(view.packTitle->text, "Marlowen");
    EXPECT_EQ(view.packAttemptsquestion->text, "1/3");
    EXPECT_FALSE(view.backBtnObj->activeSelf());
    EXPECT_FALSE(view.bottomContainer->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return HandShown(); }, 3.1));
    loop().RunFor(0.3);
    Shot("tutorial-1-hand-on-a-tile");
    const auto letters = tutorial->tutorialQuestionList[0].questionData->correct_answer;
    EXPECT_FALSE(Tap(view.questionCharacters[0]->gameObject())) << "the pool waits for a reveal";
    ASSERT_TRUE(Tap(*view.revealParts[1]));
    // The hand must be seen to go before it is awaited again; otherwise the second wait would be
    // met at once by the hand still pointing at the tile.
    ASSERT_TRUE(RunUntil([&] { return !HandShown(); }, 3.0)) << "its pulse ends";
    ASSERT_TRUE(RunUntil([&] { return HandShown(); }, 7.0)) << "the hand moves on to the pool";
    loop().RunFor(0.3);
    Shot("tutorial-1-hand-on-the-pool");
    PlayRight();
    // The solved question stays current while its coins fly; the index moves on later, which is
    // why the wait for it comes after the screenshot.
    EXPECT_EQ(view.currentQuestionData->answer,
              tutorial->tutorialQuestionList[0].questionData->answer);
    loop().RunFor(1.6);
    Shot("coins-in-flight");

    // Both conditions matter: the index tells that the tutorial has moved on, Ready that the new
    // board can be tapped.
    ASSERT_TRUE(RunUntil([&] { return UserGameData::tutorialIndex == 1 && Ready(); }, 8));
    EXPECT_EQ(view.packAttemptsquestion->text, "2/3");
    ASSERT_TRUE(RunUntil([&] { return HandShown(); }, 3.5));
    loop().RunFor(0.3);
    Shot("tutorial-2-hand");
    // A wrong first letter freezes the pool until it is taken back.
    QuizView::QuestionCharacter* wrong = nullptr;
    for (auto* tile : view.questionCharacters) {
        if (tile->shown() && tile->currentChar != "M") wrong = tile;
    }
    ASSERT_NE(wrong, nullptr);
    ASSERT_TRUE(Tap(wrong->gameObject()));
    loop().RunFor(0.3);
    for (auto* tile : view.questionCharacters) {
        if (tile->shown()) {
            EXPECT_FALSE(tile->questionButton->interactable) << "frozen";
        }
    }
    // Checked through its parents as well, so the tip really is on show. Its own flag is enough
    // for the opposite check further down.
    EXPECT_TRUE(view.tutorialTip->activeInHierarchy()) << "the player is told what to do";
    Shot("tutorial-2-wrong-letter-tip");
    // Tapping a filled slot takes its letter back, which frees the pool for PlayRight.
    ASSERT_TRUE(Tap(view.answerCharacters[0]->gameObject()));
    loop().RunFor(0.3);
    EXPECT_FALSE(view.tutorialTip->activeSelf());
    PlayRight();

    ASSERT_TRUE(RunUntil([&] { return UserGameData::tutorialIndex == 2 && Ready(); }, 8));
    EXPECT_EQ(view.packAttemptsquestion->text, "3/3");
    EXPECT_TRUE(view.bottomContainer->activeSelf()) << "the bar comes back";
    // Longer than the 3.1 seconds the first question's hand was given to appear, so a late hand
    // would be caught.
    loop().RunFor(3.5);
    EXPECT_FALSE(HandShown()) << "no hand in the third question";
    Shot("tutorial-3-free-play");
    PlayRight();
    ASSERT_TRUE(RunUntil([&] { return !UserGameData::isTutorialStart; }, 6));
    EXPECT_EQ(Prefs::GetInt(QuizCore::PrefKeys::AppOpen), 1);
    EXPECT_TRUE(view.backBtnObj->activeSelf());
    loop().RunFor(1.2);

    // --- a short pack: a coin hint, a skip, a hint it cannot pay, the end ---
    UserData::coins = 120;
    view.CoinUpdateEvent(UserData::coins);
    demo_->Enter(0);
    ASSERT_TRUE(RunUntil([&] { return Ready(); }, 3));
    EXPECT_EQ(view.hintCoinTxt->text, "10");
    ASSERT_TRUE(Tap(view.hintCoinButton->gameObject()));
    // Read with no loop time after the tap: with the network marked as disconnected, the price is
    // taken at once.
    EXPECT_EQ(UserData::coins, 110);
    loop().RunFor(0.6);
    EXPECT_EQ(view.answerCharacters[0]->GetCharacter(), "C");
    Shot("pool-after-first-hint");
    PlayRight();
    ASSERT_TRUE(RunUntil([&] { return demo_->pack()->total_attemping == 1 && Ready(); }, 8));
    EXPECT_EQ(UserData::coins, 115) << "the hint's price taken, five coins won";

    GameObject* skip = view.bottomContainer->Find("Skip");
    ASSERT_NE(skip, nullptr);
    ASSERT_TRUE(Tap(*skip));
    loop().RunFor(0.6);
    auto* popUp = QuizView::GamePlayPopUp::instance;
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->txtDescription->text, "Reveal the answer\nand go to next picture?");
    Shot("skip-dialog");
    // The text is only the label; its parent is the object that takes the tap.
    ASSERT_TRUE(Tap(*popUp->txtAction->gameObject().parent()));
    // The dialog promised the answer: it stands in the slots while the next picture waits.
    loop().RunFor(1.0);
    // Index 1 is the second question, the one skipped, as one has been answered. It is read from
    // the list so that the check does not depend on which question the view holds by now.
    const auto skipped = QuizCore::PackageQuestion::packageQuestionList.at(1);
    std::string shown;
    for (auto* slot : view.answerCharacters) {
        if (slot->shown()) shown += slot->GetCharacter();
    }
    EXPECT_EQ(shown, skipped->answer);
    Shot("skip-answer-shown");
    ASSERT_TRUE(RunUntil([&] { return demo_->pack()->total_attemping == 2 && Ready(); }, 8));
    EXPECT_EQ(UserData::coins, 115) << "a skip costs and earns nothing";

    // Less than the price of 10, so the hint is refused and the balance must still be 5 after the
    // dialog.
    UserData::coins = 5;
    view.CoinUpdateEvent(UserData::coins);
    ASSERT_TRUE(Tap(view.hintCoinButton->gameObject()));
    loop().RunFor(0.6);
    EXPECT_EQ(popUp->txtDescription->text, "You don't have enough coins\n You can get some here!");
    Shot("not-enough-coins-dialog");
    ASSERT_TRUE(Tap(*popUp->txtAction->gameObject().parent()));
    loop().RunFor(0.6);
    EXPECT_EQ(UserData::coins, 5);

    // Starts at 2 and plays three more questions. No Ready is awaited after the fifth, because the
    // completion dialog follows instead of another board.
    while (demo_->pack()->total_attemping < 5) {
        const int answered = demo_->pack()->total_attemping;
        PlayRight();
        ASSERT_TRUE(RunUntil([&] { return demo_->pack()->total_attemping == answered + 1; }, 6));
        if (answered + 1 < 5) {
            ASSERT_TRUE(RunUntil([&] { return Ready(); }, 3));
        }
    }
    auto* complete = view.completePopUp;
    // Full scale marks the end of the dialog's opening.
    ASSERT_TRUE(RunUntil([&] { return complete->gameObject().localScale.x == 1.0f; }, 3));
    EXPECT_EQ(complete->txtDescription->text, "You have completed the pack!\nYou won 10 coins.");
    loop().RunFor(0.2);
    EXPECT_TRUE(view.gameOverCoinsObj->gameObject().activeSelf());
    Shot("completion-dialog");
    // Taken just before Okay, since the questions won meanwhile have changed the balance; only the
    // difference of 10 is checked.
    const int before = UserData::coins;
    ASSERT_TRUE(Tap(*complete->gameObject().FindInDescendants("Okay")));
    ASSERT_TRUE(RunUntil([&] { return UserData::coins == before + 10; }, 3)) << "paid on landing";

    // The finished pack entered again: the dialog says so, with nothing more to pay.
    loop().RunFor(3.0);
    // Entered with all five questions already attempted, so no board is played first.
    demo_->Enter(5);
    ASSERT_TRUE(RunUntil([&] { return complete->gameObject().localScale.x == 1.0f; }, 3));
    EXPECT_EQ(complete->txtDescription->text, "You have completed the pack!");
    loop().RunFor(0.6);
    EXPECT_FALSE(view.gameOverCoinsObj->gameObject().activeSelf()) << "no coin to give";
    EXPECT_FALSE(complete->gameObject().FindInDescendants("CoinHalo")->activeSelf());
    Shot("completion-dialog-already-paid");
    ASSERT_TRUE(Tap(*complete->gameObject().FindInDescendants("Okay")));
    // Longer than the 3 seconds allowed for the first payment, so a second one would show in the
    // balance.
    loop().RunFor(3.5);
    EXPECT_EQ(UserData::coins, before + 10) << "paid once";
}

// Letters placed while a paid hint's coin post is still on its way: when the hint lands they go
// back to the pool, and its letter takes its own position, fixed, not the lowest slot the
// player left free.
TEST_F(GameScreenJourneyTest, AHintLandingAfterLettersWerePlacedFixesItsOwnSlot) {
    using Reply = HttpScriptedTransport::Reply;
    // Undoes the setting from SetUp so that the hint's coin post goes out to the scripted
    // transport.
    NetworkController::isDisconnect = false;
    UserData::id = "57";
    UserData::coins = 120;
    auto net = std::make_shared<HttpScriptedTransport>();
    HttpClient::SetTransport(net);
    net->On(QuizCore::GameSettings::Current().serverBaseUrl + "Rewards/update_reward_points",
            Reply::Ok(R"({"ResultCode":1,"Message":"Reward points updated","response":)"
                      R"({"coins":110}})")
                .AfterSeconds(1.5));
    QuizView::GameSceneView& view = View();
    view.CoinUpdateEvent(UserData::coins);
    demo_->Enter(0);
    ASSERT_TRUE(RunUntil([&] { return Ready(); }, 3));
    // With an answer such as CAT, A and T go into slots 0 and 1 while the hint for C is pending.
    // The substr calls below count bytes, so they suit letters of one byte.
    const std::string answer = view.currentQuestionData->answer;
    ASSERT_GE(answer.size(), 3u);
    ASSERT_TRUE(Tap(view.hintCoinButton->gameObject()));
    // The second and third letters of the answer, placed in the first two slots meanwhile.
    for (const std::string& letter : {answer.substr(1, 1), answer.substr(2, 1)}) {
        loop().RunFor(0.3);
        QuizView::QuestionCharacter* tile = demo_->TileWith(letter);
        ASSERT_NE(tile, nullptr) << letter;
        ASSERT_TRUE(Tap(tile->gameObject())) << letter;
    }
    // The placing takes about 0.9 seconds in all, well inside the reply's delay of 1.5, so the
    // hint is still pending here.
    loop().RunFor(0.3);
    EXPECT_EQ(view.answerCharacters[0]->GetCharacter(), answer.substr(1, 1));
    Shot("hint-on-its-way-letters-placed");
    ASSERT_TRUE(RunUntil([&] { return view.answerCharacters[0]->isLock; }, 2)) << "no hint";
    // Gives the displaced letters time to return to the pool before the slots are read.
    loop().RunFor(0.5);
    EXPECT_EQ(view.answerCharacters[0]->GetCharacter(), answer.substr(0, 1));
    EXPECT_EQ(view.answerCharacters[1]->GetCharacter(), "") << "the player's letters went back";
    // The balance from the server's reply, which is also 120 less the price of 10.
    EXPECT_EQ(UserData::coins, 110);
    Shot("hint-landed-in-its-own-slot");
}

}  // namespace
