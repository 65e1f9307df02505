// The whole game from the keyboard, against the real server, with key and text events handed to
// the host as SDL delivers them: the focus ring on the pack list, a pack opened with Enter, a
// question answered by typing (a wrong letter taken back with Backspace), Escape back to the
// list, and the quit question answered with Escape and then Enter.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "board/AnswerCharacters.h"
#include "board/BoardKeyboard.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/BoardText.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "e2e/ServerGameTest.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;

class KeyboardJourneyTest : public Testing::ServerGameTest {
  protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        TutorialDone();
        TodaysRewardTaken();
        Start();
    }
    // The pack list alone in front: the game screen has gone, not only slid under it.
    bool PackListUp() const {
        return ServerGameTest::PackListUp() && !app_->gameScreen().IsVisible();
    }

    bool BoardReady() const {
        const QuizView::GameSceneView& board = app_->gameScreen();
        // Taken by taps: the screen's slide in is over.
        return board.IsVisible() && board.InputActive() && board.currentQuestionData &&
               !QuizView::GameSceneView::isTransition && app_->scene().Input().enabled() &&
               !Platform::IsInvoking(&app_->gameScreen(), "ManageCharacterSet");
    }
    void Key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        app_->host().HandleEvent(e);
        app_->RunFor(1.0 / 60);
    }
    void Type(const std::string& utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8.c_str());
        app_->host().HandleEvent(e);
        app_->RunFor(1.0 / 60);
    }
    Platform::KeyboardFocus& Focus() const {
        return *app_->scene().Find("KeyboardFocus")->GetComponent<Platform::KeyboardFocus>();
    }
    std::string Placed() const {
        std::string placed;
        for (const auto* slot : app_->gameScreen().answerCharacters)
            if (slot->shown() && !slot->isSpace) placed += slot->GetCharacter();
        return placed;
    }
    void Shot(const std::string& name) {
        app_->RunFor(0.1);
        ASSERT_TRUE(app_->host().SaveScreenshot(shots_.Path(name)));
        shots_.Publish(name);
    }
};

TEST_F(KeyboardJourneyTest, APackPlayedFromTheKeyboardAlone) {
    App::GameApp& app = *app_;
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    auto& catalogue = app.catalogue();
    ASSERT_TRUE(RunUntil([&] { return !catalogue.yourPackageListObj.empty(); }, 5));
    app.RunFor(1);

    // The arrows bring the ring to the first of the player's packs; Enter opens it.
    Platform::GameObject& animals = catalogue.yourPackageListObj.at(0)->gameObject();
    EXPECT_EQ(Focus().focused(), nullptr) << "no ring before a key";
    for (int i = 0; i < 12 && Focus().focused() != &animals; ++i) {
        const Platform::GameObject* at = Focus().focused();
        const bool above = !at || at->WorldCentre().y > animals.WorldCentre().y + 10;
        Key(above                                           ? SDLK_DOWN
            : at->WorldCentre().x > animals.WorldCentre().x ? SDLK_LEFT
                                                            : SDLK_RIGHT);
    }
    ASSERT_EQ(Focus().focused(), &animals) << "the arrows never reached the first pack";
    EXPECT_TRUE(Focus().ring()->activeInHierarchy());
    Shot("keyboard-pack-list-focus.png");
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([this] { return BoardReady(); }, 5)) << "Enter did not open the pack";
    EXPECT_FALSE(Focus().ring()->activeInHierarchy()) << "the ring left with its control";

    // A wrong letter typed, taken back; then the answer typed in lower case.
    QuizView::GameSceneView& board = app.gameScreen();
    const std::string first = board.currentQuestionData->answer;
    std::vector<std::string> letters;
    for (const std::string& c : QuizView::BoardText::Characters(first))
        if (!QuizView::BoardText::IsWhiteSpace(c)) letters.push_back(c);
    std::string wrong;
    for (const auto* tile : board.questionCharacters)
        if (tile->shown() && first.find(tile->currentChar) == std::string::npos) {
            wrong = tile->currentChar;
            break;
        }
    ASSERT_FALSE(wrong.empty()) << "no filler tile in " << first;
    Type(QuizView::BoardKeyboard::Fold(letters[0]));
    Type(QuizView::BoardKeyboard::Fold(wrong));
    EXPECT_EQ(Placed(), letters[0] + wrong);
    Shot("keyboard-board-typing.png");
    Key(SDLK_BACKSPACE);
    app.RunFor(0.3);
    EXPECT_EQ(Placed(), letters[0]);
    for (std::size_t i = 1; i < letters.size(); ++i) {
        Type(QuizView::BoardKeyboard::Fold(letters[i]));
        app.RunFor(0.2);
    }
    ASSERT_TRUE(
        RunUntil([&] { return board.currentQuestionData->answer != first && BoardReady(); }, 8))
        << "the typed answer " << first << " was not taken";
    EXPECT_EQ(catalogue.yourPackageListObj.at(0)->packageData->total_attemping, 1);

    // Escape: back to the list, then the quit question; Escape says No, Enter says Yes.
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 3)) << "Escape did not leave the board";
    app.RunFor(1.1);
    Key(SDLK_ESCAPE);
    app.RunFor(0.6);
    ASSERT_TRUE(app.modal().IsVisible());
    EXPECT_EQ(app.modal().txtDescription->text, "Quit Game?");
    Key(SDLK_ESCAPE);
    app.RunFor(0.6);
    EXPECT_FALSE(app.modal().IsVisible());
    EXPECT_FALSE(app.loop().QuitRequested());
    Key(SDLK_ESCAPE);
    app.RunFor(0.6);
    ASSERT_TRUE(app.modal().IsVisible());
    Key(SDLK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return app.loop().QuitRequested(); }, 1)) << "Enter did not quit";
}

}  // namespace
