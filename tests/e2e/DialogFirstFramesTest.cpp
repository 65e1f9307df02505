// Every dialog of the game takes every tap from its first frame: while it still grows or fades in,
// a tap on what lies under it reaches nothing, and Escape acts on the dialog, never on the screen
// behind it. One row per dialog, each on a fresh game against the real server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/GameSceneView.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "e2e/ServerGameTest.h"
#include "engage/BuyCoinsView.h"
#include "engage/DailyRewardView.h"
#include "engage/ReviewAndRatePopUp.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/scene/Text.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace Testing {
namespace {

// Declared ahead because the two types need each other: a Dialog's open takes the fixture, and the
// fixture is parametrised on Dialog.
class DialogFirstFramesTest;

// One row of the table. The name becomes part of the test's name, and the test also compares it
// with "Quit", so renaming that row changes which checks run.
struct Dialog {
    const char* name;
    bool onBoard;  // opened over a question on the game screen, else over the pack list
    std::function<void(DialogFirstFramesTest&)> open;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const Dialog& dialog, std::ostream* out) {
    *out << dialog.name;
}

class DialogFirstFramesTest : public ServerGameTest, public ::testing::WithParamInterface<Dialog> {
  public:
    // A member rather than a free function, so that the lambdas in the rows may use the fixture's
    // protected app_ and helpers.
    static std::vector<Dialog> Dialogs();

  protected:
    QuizController::QuizPackData& OwnPack() { return *app_->catalogue().yourPackageListObj.at(0); }
    // True once nothing in the screen's own start-up can still block input. Without this wait, an
    // unreachable back button could be blamed on the dialog when the board was merely not ready.
    bool BoardReady() const {
        const QuizView::GameSceneView& board = app_->gameScreen();
        return board.IsVisible() && board.InputActive() && board.currentQuestionData &&
               !QuizView::GameSceneView::isTransition && app_->scene().Input().enabled() &&
               !Platform::IsInvoking(&app_->gameScreen(), "ManageCharacterSet");
    }
    // Sends the key through the host's event handling, the way in for a real key press, instead of
    // calling a dialog's handler directly.
    void Escape() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        app_->host().HandleEvent(e);
    }
};

std::vector<Dialog> DialogFirstFramesTest::Dialogs() {
    return {
        {"Skip", true, [](DialogFirstFramesTest& t) { t.app_->gameScreen().SkipQuestion(); }},
        {"NotEnoughCoins", true,
         [](DialogFirstFramesTest& t) {
             // With no coins the hint cannot be paid for, which leads to this row's dialog.
             QuizCore::UserData::coins = 0;
             t.app_->gameScreen().OnHintClickForCoins();
         }},
        {"PackComplete", true,
         [](DialogFirstFramesTest& t) {
             // Static state outlives a single test, so the row sets the value itself.
             QuizCore::UserGameData::totalWinReward = 0;
             t.app_->gameScreen().ShowGameOver("You have completed the pack!");
         }},
        {"Quit", false,
         [](DialogFirstFramesTest& t) {
             t.app_->modal().DisplayModalView("Quit Game?", "Yes", "No", nullptr);
         }},
        {"ReviewPrompt", false,
         [](DialogFirstFramesTest& t) {
             t.app_->packList().ratePopUp->SetActive(true);
             ReviewAndRatePopUp::instance->PopUpShow();
         }},
        {"PackDetails", false,
         [](DialogFirstFramesTest& t) {
             // A locked pack opens its detail screen, while one of the player's own goes straight
             // to the board.
             ASSERT_TRUE(t.Tap(t.app_->catalogue().allPackageListObj.at(0)->gameObject()));
         }},
        {"CoinStore", false,
         [](DialogFirstFramesTest& t) { t.app_->packList().StoreClickEvent(); }},
        {"Settings", false,
         [](DialogFirstFramesTest& t) { t.app_->packList().SettingsClickEvent(); }},
        {"DailyReward", false,
         [](DialogFirstFramesTest& t) { t.app_->dailyReward().segueDailyRewardView->Perform(); }},
    };
}

TEST_P(DialogFirstFramesTest, NothingUnderItTakesATap) {
    const Dialog& dialog = GetParam();
    // Both calls come before Start(), so that the game already finds this state as it comes up.
    TutorialDone();
    TodaysRewardTaken();
    Start();
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    app_->RunFor(1.5);
    Platform::GameObject* under = &OwnPack().gameObject();
    if (dialog.onBoard) {
        ASSERT_TRUE(Tap(OwnPack().gameObject()));
        ASSERT_TRUE(RunUntil([this] { return BoardReady(); }, 5)) << "the game screen never played";
        app_->RunFor(0.5);
        // On the board the back button stands for the screen behind: a tap that got through to it
        // would leave the question.
        under = app_->gameScreen().backBtnObj;
    }
    Platform::InputDispatcher& input = app_->scene().Input();
    // The control for the checks below: an object that was never reachable would pass them all
    // without proving anything.
    ASSERT_TRUE(Platform::KeyboardFocus::IsReachable(input, *under)) << "reachable before";
    dialog.open(*this);
    // A fatal assertion inside a row's lambda only leaves the lambda, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    // Twenty frames cover a third of a second. The check comes before the frame runs, so frame 0
    // looks at the dialog just as it was opened. Escape goes out after the check of frame 2, and
    // the remaining 17 checks demand that the object beneath stays out of reach while the dialog
    // reacts to the key.
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_FALSE(Platform::KeyboardFocus::IsReachable(input, *under))
            << under->name() << " under the dialog in frame " << frame;
        // The back key in an early frame is the dialog's, never the screen's behind it.
        if (frame == 2) Escape();
        app_->RunFor(1.0 / 60);
    }
    // Gives a screen change or a prompt wrongly set off by Escape the time to show up before the
    // checks.
    app_->RunFor(1.0);
    if (dialog.onBoard) {
        EXPECT_TRUE(app_->gameScreen().IsVisible()) << "Escape left the board behind the dialog";
    } else if (std::string(dialog.name) != "Quit") {
        // On the pack list the back key asks "Quit Game?", so that text would mean the key got
        // past the dialog. The Quit row put the same text there itself and is left out.
        EXPECT_NE(app_->modal().txtDescription->text, "Quit Game?")
            << "Escape asked to quit from behind the dialog";
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFirstFramesTest,
                         ::testing::ValuesIn(DialogFirstFramesTest::Dialogs()),
                         [](const ::testing::TestParamInfo<Dialog>& info) {
                             // GoogleTest takes only letters, digits and underscores here and
                             // wants each name once, which binds the names in the table.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Testing
