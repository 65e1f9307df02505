// The game screen over the pack list: a tap anywhere on the board, on a control or on nothing,
// stays on the board. Regression: the board's backdrop let taps through, so a tap on an empty
// part of the tutorial's board opened the detail screen of the pack tile lying under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GameSceneView.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "e2e/ServerGameTest.h"
#include "platform/GameObject.h"
#include "platform/InputDispatcher.h"
#include "platform/Scene.h"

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

}  // namespace
