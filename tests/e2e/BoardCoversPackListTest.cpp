// The game screen over the pack list: a tap anywhere on the board, on a control or on nothing,
// stays on the board. Regression: the board's backdrop let taps through, so a tap on an empty
// part of the tutorial's board opened the detail screen of the pack tile lying under it.
// And from the list's side: a pack tile tapped twice quickly opens one board, and while the
// board fades in or holds its taps back the list under it takes none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/AnswerCharacters.h"
#include "board/GameSceneView.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "e2e/ServerGameTest.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace {

class BoardCoversPackListTest : public Testing::ServerGameTest {};

TEST_F(BoardCoversPackListTest, ATapOnTheBoardNeverReachesThePackListUnderIt) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    // A first run: the tutorial's board comes over the pack list.
    ASSERT_TRUE(RunUntil([this] { return Logged("GotoTutorial"); }, 10));
    ASSERT_TRUE(RunUntil(
        [&] {
            return app.gameScreen().IsVisible() && app.gameScreen().InputActive() &&
                   !QuizView::GameSceneView::isTransition && app.scene().Input().enabled();
        },
        10));
    app.RunFor(1.5);
    ASSERT_FALSE(app.catalogue().allPackageListObj.empty());

    std::vector<const Platform::GameObject*> under = {app.packList().storeButton,
                                                      app.packList().settingsButton};
    for (const QuizController::QuizPackData* tile : app.catalogue().allPackageListObj)
        under.push_back(&tile->gameObject());
    for (const QuizController::QuizPackData* tile : app.catalogue().yourPackageListObj)
        under.push_back(&tile->gameObject());
    // Where each control of the list lies, the board answers the tap, or nothing does.
    for (const Platform::GameObject* control : under) {
        ASSERT_NE(control, nullptr);
        const Platform::GameObject* hit = app.scene().Input().HitTest(control->WorldCentre());
        EXPECT_NE(hit, control) << control->Path() << " takes taps through the board";
    }
    ASSERT_TRUE(app.gameScreen().IsVisible()) << "before the tap";
    // And a tap on the board's empty middle opens nothing of the list's.
    app.scene().Input().Tap({0, -420});
    app.RunFor(0.5);
    EXPECT_FALSE(app.packDetails().IsVisible());
    EXPECT_TRUE(app.gameScreen().IsVisible());
}

TEST_F(BoardCoversPackListTest, ATileTappedTwiceOpensOneBoardAndTheListIsShutWhileItComes) {
    TutorialDone();
    TodaysRewardTaken();
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 15));
    auto& catalogue = app.catalogue();
    ASSERT_TRUE(RunUntil([&] { return !catalogue.yourPackageListObj.empty(); }, 5));
    app.RunFor(1);
    Platform::GameObject& tile = catalogue.yourPackageListObj.at(0)->gameObject();
    Platform::InputDispatcher& input = app.scene().Input();

    // Taps come at the start of a frame, as a window's do: the tile at the first frame and at
    // the next, then at every frame of the board's fade in.
    std::vector<std::string> reached;
    const int hook = app.loop().AddHook(Platform::LoopPhase::PlatformEvents, [&] {
        if (reached.size() >= 20) return;
        const Platform::GameObject* hit = input.TapObject(tile);
        reached.push_back(hit == &tile ? "tile" : hit ? hit->Path() : "-");
    });
    app.RunFor(20.0 / 60);
    app.loop().RemoveHook(hook);
    ASSERT_EQ(reached.size(), 20u);
    EXPECT_EQ(reached.front(), "tile");
    EXPECT_EQ(std::count(reached.begin(), reached.end(), "tile"), 1)
        << "the tile took a tap after the one that opened its pack";

    QuizView::GameSceneView& board = app.gameScreen();
    ASSERT_TRUE(RunUntil(
        [&] {
            return board.IsVisible() && board.InputActive() &&
                   !QuizView::GameSceneView::isTransition && input.enabled() &&
                   !Platform::IsInvoking(&board, "ManageCharacterSet");
        },
        5));
    app.RunFor(1.5);
    const auto count = [this](const std::string& prefix) {
        return std::count_if(log_.begin(), log_.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    };
    EXPECT_EQ(count("question: "), 1);
    EXPECT_EQ(count("screen: GameSceneView"), 1);

    // The board settled: its slots stay where they are, frame after frame.
    std::vector<Platform::Vec2> slots;
    for (const QuizView::AnswerCharacters* slot : board.answerCharacters)
        slots.push_back(slot->gameObject().WorldCentre());
    for (int frame = 1; frame <= 10; ++frame) {
        app.RunFor(1.0 / 60);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Platform::Vec2 now = board.answerCharacters[i]->gameObject().WorldCentre();
            EXPECT_TRUE(now.x == slots[i].x && now.y == slots[i].y)
                << "slot " << i << " moved at frame " << frame;
        }
    }

    // While the board holds its taps back, the list under it takes none either.
    board.SetInputActive(false);
    for (const QuizController::QuizPackData* under : catalogue.yourPackageListObj)
        EXPECT_EQ(input.HitTest(under->gameObject().WorldCentre()), nullptr)
            << under->gameObject().Path();
    for (const QuizController::QuizPackData* under : catalogue.allPackageListObj)
        EXPECT_EQ(input.HitTest(under->gameObject().WorldCentre()), nullptr)
            << under->gameObject().Path();
    board.SetInputActive(true);

    // Back on the list, the tile opens its pack again.
    board.Back();
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 3));
    app.RunFor(1.1);
    EXPECT_TRUE(Tap(tile));
}

}  // namespace
