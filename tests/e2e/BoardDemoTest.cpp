// The board demo played headless by a script of taps: a two-word answer solved word by word, a
// wrong full answer, then the right one, with screenshots checked at known points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/BoardArt.h"
#include "app/BoardDemoScene.h"
#include "app/BoardScene.h"
#include "board/AnswerCharacters.h"
#include "board/GameCompletePopUp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "core/UserData.h"
#include "demo/BoardDemo.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"

using namespace Platform;

namespace {

class BoardDemoTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Scene>(loop());
        host_ = std::make_unique<Host>(loop(), *scene_,
                                       HostOptions{VideoMode::Headless, 0, 0, "board", false});
        ASSERT_NE(host_->renderer(), nullptr);
        demo_ = App::BoardDemoScene::Build(*scene_, player_,
                                           SourceDir() / "content" / "build" / "images");
        loop().Step();
    }
    void TearDown() override {
        demo_.reset();
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }

    // Runs until the board takes taps, at most `seconds`.
    bool RunUntilReady(double seconds) {
        // Counts 60 steps to the second, so 2.0 allows 120 steps. Readiness is tested before each
        // step, which is why it is asked once more after the last one.
        for (int frame = 0; frame < seconds * 60; ++frame) {
            if (demo_->Ready()) return true;
            loop().Step();
        }
        return demo_->Ready();
    }

    // Looks up a tile afresh for every letter, as earlier taps change which tiles are left.
    // TapObject must return that very tile, which shows that nothing lying over it took the tap. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void TapLetters(const std::string& letters) {
        for (char c : letters) {
            QuizView::QuestionCharacter* tile = demo_->TileWith(std::string(1, c));
            ASSERT_NE(tile, nullptr) << "no tile " << c << " of " << letters;
            EXPECT_EQ(scene_->Input().TapObject(tile->gameObject()), &tile->gameObject()) << c;
            loop().RunFor(0.3);
        }
    }

    // Saves the frame as it stands now and reads it back.
    Picture Shot(const std::string& name) {
        host_->RenderFrame();
        const auto path = shots_.Path(name + ".png");
        EXPECT_TRUE(host_->SaveScreenshot(path));
        shots_.Publish(name + ".png");
        auto frame = Picture::Load(path);
        EXPECT_TRUE(frame) << path;
        // ASSERT can't be used in a function that returns a value, so a failed load is recorded by
        // the EXPECT above and an empty picture is handed back.
        return frame ? *frame : Picture();
    }

    // Converts a scene position to a pixel through a letterbox of the screenshot's own size, so
    // callers never deal in pixels. Channels are compared on the 0 to 255 scale: a wanted 0.5
    // becomes 128, and a tolerance of 4 accepts 124 to 132.
    static void ExpectColour(const Picture& frame, Vec2 screen, Colour colour,
                             const std::string& what, int tolerance = 4) {
        const Letterbox box(frame.width(), frame.height());
        const Vec2 px = box.ToPixels(screen);
        const auto got = frame.PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
        const float want[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], std::lround(want[i] * 255), tolerance)
                << what << ": got (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2])
                << ")";
        }
    }

    // A point of a slot's face clear of its letter: low in the face.
    Vec2 SlotFace(int slot) {
        auto& object = demo_->view().answerCharacters[slot]->gameObject();
        const Vec2 c = object.WorldCentre();
        // With the centre at 0 and the edge at half the height, 0.38 stays inside the slot: one
        // 100 high is sampled 38 below its centre, 12 above its lower edge.
        return {c.x, c.y - object.size.y * 0.38f};
    }

    NullSoundPlayer player_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Diagnostics::BoardDemo> demo_;
    Testing::ScreenShots shots_;
};

TEST_F(BoardDemoTest, ATwoWordAnswerSolvedWordByWordThenAWrongAndARightFullAnswer) {
    demo_->Enter(1);  // POLAR BEAR
    ASSERT_TRUE(RunUntilReady(2.0));
    loop().RunFor(0.4);
    auto& view = demo_->view();
    ASSERT_EQ(view.currentQuestionData->answer, "POLAR BEAR");

    Picture start = Shot("board-start");
    for (int i = 0; i < 4; ++i) {
        GameObject& tile = *view.revealParts[i];
        const Vec2 c = tile.WorldCentre();
        // The tile's own picture shows there, clear of its question mark.
        const auto own = App::BoardArt::RevealTile(i).PixelAt(64, 64);
        // Samples a quarter of the tile's size to the left of and above its centre. The tolerance
        // is 16 and not the usual 4, since a drawn point is compared with a single pixel of the
        // source picture.
        ExpectColour(start, {c.x - tile.size.x * 0.25f, c.y + tile.size.y * 0.25f},
                     Colour{own[0] / 255.0f, own[1] / 255.0f, own[2] / 255.0f, 1},
                     "reveal tile " + std::to_string(i), 16);
    }

    TapLetters("POLAR");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(view.answerCharacters[i]->isWord) << "slot " << i;
    const auto saved = Files::ReadAll(dataDir() / "board-demo.json");
    ASSERT_TRUE(saved);
    const auto questions = nlohmann::json::parse(*saved)["questions"];
    // The saved sequence counts letters only, nine for POLAR BEAR, with no place for the space.
    // Slots are numbered differently: the second word sits in slots 12 to 15 but takes places 5 to
    // 8 here.
    EXPECT_EQ(questions[1]["sequence"],
              (std::vector<std::string>{"P", "O", "L", "A", "R", "", "", "", ""}));
    Picture half = Shot("board-half-solved");
    ExpectColour(half, SlotFace(0), App::BoardScene::SlotFixed, "solved slot 0");
    ExpectColour(half, SlotFace(4), App::BoardScene::SlotFixed, "solved slot 4");

    // Together with the R below this spells BAER, which fills the second word wrongly. The last
    // letter is tapped directly, because TapLetters would run on for 0.3 seconds, and by then the
    // wrong letters have been given back.
    TapLetters("BAE");
    QuizView::QuestionCharacter* r = demo_->TileWith("R");
    ASSERT_NE(r, nullptr);
    scene_->Input().TapObject(r->gameObject());
    // A single step, so that the picture catches the full wrong answer while its letters are still
    // in the slots.
    loop().Step();
    Picture wrong = Shot("board-wrong");
    ExpectColour(wrong, SlotFace(12), App::BoardScene::SlotPlaced, "placed B");
    loop().RunFor(0.3);
    for (int i = 12; i < 16; ++i) {
        EXPECT_EQ(view.answerCharacters[i]->GetCharacter(), "") << "slot " << i << " given back";
    }
    EXPECT_EQ(view.answerCharacters[0]->GetCharacter(), "P") << "the solved word stays";
    loop().RunFor(0.2);  // the shake is over
    Shot("board-wrong-marked");
    for (int i = 12; i < 16; ++i) {
        EXPECT_TRUE(view.answerCharacters[i]->wrongMark->activeSelf()) << "slot " << i;
    }
    EXPECT_TRUE(view.answerCharacters[0]->lockMark->activeSelf()) << "a solved word is fixed";

    // Read just before the right answer, so the final check measures only what that answer pays.
    const int coins = QuizCore::UserData::coins;
    TapLetters("BEAR");
    loop().RunFor(1.1);  // the reveal tiles have faded
    Picture right = Shot("board-right");
    // The first and last slots of both words: the word solved earlier must look the same as the
    // one just finished.
    for (int slot : {0, 4, 12, 15}) {
        ExpectColour(right, SlotFace(slot), App::BoardScene::SlotFixed,
                     "right slot " + std::to_string(slot));
    }
    EXPECT_EQ(std::string(player_.played().back()), "tap_letter.wav");
    loop().RunFor(1.5);  // the five coins have landed on the counter
    EXPECT_EQ(QuizCore::UserData::coins, coins + 5);
}

// In a wide window the software renderer draws the board's pictures, tiles and texts from copies
// at their drawn size once they hold still; the frame drawn from them looks like the one drawn
// straight from the pictures (a rounding of a level at most, where SDL's scalings meet edges).
TEST_F(BoardDemoTest, InAWideWindowTheBoardDrawnFromCopiesLooksAsDrawnStraight) {
    demo_->Enter(1);  // POLAR BEAR
    ASSERT_TRUE(RunUntilReady(2.0));
    loop().RunFor(0.4);
    // A renderer of its own, which starts without copies.
    host_.reset();
    host_ = std::make_unique<Host>(loop(), *scene_,
                                   HostOptions{VideoMode::Headless, 1920, 1080, "board", false});
    Renderer& renderer = *host_->renderer();
    renderer.Render(*scene_);
    const Picture straight = renderer.Capture();
    ASSERT_EQ(straight.width(), 1920);
    // Only draws repeated within the frame (the tiles' faces) have copies yet.
    const auto first = renderer.drawnCopiesMade();
    const Picture copied = Shot("board-wide-window-software");
    EXPECT_GT(renderer.drawnCopiesMade(), first + 10) << "the board's pictures were not copied";
    int worst = 0, differing = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const auto a = straight.PixelAt(x, y), b = copied.PixelAt(x, y);
            int d = 0;
            for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
            worst = std::max(worst, d);
            differing += d > 0;
        }
    }
    EXPECT_LE(worst, 3) << differing << " pixels differ";
}

TEST_F(BoardDemoTest, TheDemoPlaysItselfThroughEverySampleQuestion) {
    demo_->Enter(0);
    std::vector<std::string> shots;
    bool done = false;
    struct Done {
        // Waits for the whole play and only then raises the flag, which gives the frame loop
        // something to poll. The routine is taken by value so that it lives in the coroutine's own
        // frame; the flag is a reference and must outlive the run.
        static Routine Mark(Routine play, bool& flag) {
            co_await std::move(play);
            flag = true;
        }
    };
    StartRoutine(demo_.get(), Done::Mark(demo_->AutoPlay([&](const std::string& name) {
                     shots.push_back(name);
                     Shot(name);
                 }),
                                         done));
    // At most 3600 steps, a minute of game time at 60 frames a second, so a demo that gets stuck
    // fails the test and doesn't hang it.
    for (int frame = 0; frame < 60 * 60 && !done; ++frame) loop().Step();
    ASSERT_TRUE(done);
    EXPECT_EQ(shots.size(), 10u);
    EXPECT_EQ(demo_->pack()->total_attemping, 5);
    loop().RunFor(1.0);  // the end of the pack follows the last answer as any next question does
    EXPECT_EQ(demo_->view().completePopUp->txtDescription->text,
              "You have completed the pack!\nYou won 10 coins.");
    // The callback handed to AutoPlay refers to the local list of shots, so nothing started for
    // the demo is left running when the test returns.
    StopRoutines(demo_.get());
}

}  // namespace
