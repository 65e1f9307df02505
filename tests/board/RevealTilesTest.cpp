// The four tiles over the picture: set up from the saved state, taken away one by one, and faded
// out after a right answer.
#include "BoardTestScene.h"

namespace Testing {
namespace {

using QuizCore::UserGameData;

// Sets questions up with some reveal tiles already taken, takes more away by tapping, and checks
// the tiles' scale and alpha, the coin count and what is saved. A tile that is taken has scale 0,
// while a right answer fades the tiles and leaves their scale alone. The count in relvealCount is
// five less one for each tile gone, and it is what a right answer pays. Several tests stop one
// frame before a change is due and then step once, which pins the change to its exact frame.
class RevealTilesTest : public BoardTest {
  protected:
    float Scale(int tile) { return view_->revealParts[tile]->localScale.x; }
    float Alpha(int tile) {
        return view_->revealParts[tile]->GetComponent<Platform::Image>()->colour.a;
    }
};

TEST_F(RevealTilesTest, SavedTilesAreGoneFromTheStartAndEachTakenTileLowersTheCoinsByOne) {
    struct Case {
        std::vector<int> reveal;
        // Five less the taken tiles: {1, 0, 1, 0} has two gone and gives 3. In the last case the
        // list is one entry short; the missing fourth tile counts as in place, so 5 - 1 = 4.
        int relvealCount;
    } cases[] = {{{0, 0, 0, 0}, 5}, {{1, 0, 1, 0}, 3}, {{1, 1, 1, 1}, 1}, {{0, 0, 1}, 4}};
    for (const Case& c : cases) {
        auto q = MakeQuestion("OWL");
        q->reveal_part = c.reveal;
        Play(q);
        std::string shown;
        for (int i = 0; i < 4; ++i) shown += Scale(i) == 0 ? '0' : '1';
        std::string expected;
        for (int i = 0; i < 4; ++i)
            expected += (i < static_cast<int>(c.reveal.size()) && c.reveal[i]) ? '0' : '1';
        EXPECT_EQ(shown, expected) << "reveal_part of size " << c.reveal.size();
        EXPECT_EQ(UserGameData::relvealCount, c.relvealCount) << "tiles in place " << expected;
        view_->Back();  // every tile back in place for the next case
    }
}

TEST_F(RevealTilesTest, TakingATileAwaySavesItLogsItAndAnswersPayOneCoinLess) {
    auto q = MakeQuestion("OWL");
    q->reveal_part = {1, 0, 1, 0};
    Play(q);
    ASSERT_EQ(UserGameData::relvealCount, 3);
    sound_.ClearPlayed();
    ASSERT_TRUE(Tap(*view_->revealParts[1]));
    EXPECT_EQ(UserGameData::relvealCount, 2);
    EXPECT_EQ(view_->reveals[1], 1);
    EXPECT_EQ(Played(), std::vector<std::string>{"tapBox.wav"});
    // Both the file and the question in memory must hold the new tile, next to the two that were
    // gone before.
    EXPECT_EQ(QuestionFile()["questions"][0]["reveal_part"], (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(q->reveal_part, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(AnalyticsLines(),
              std::vector<std::string>{
                  R"({"event":"Game_Play_Screen","parameters":{"Reveal_Square":1}})"});
    // It waits 0.05 s, then shrinks over 0.45 s with a cubic ease-in-out.
    loop().Step();
    loop().Step();
    EXPECT_EQ(Scale(1), 1.0f) << "still waiting at 2 frames";
    // Takes off the two frames already stepped, which puts the clock 0.2 s after the tap: 0.05 s
    // of waiting and 0.15 s of the 0.45 s shrink, so p is 1/3 and the scale is 1 - 4/27, about
    // 0.85.
    loop().RunFor(0.05 + 0.15 - 2.0 / 60);
    EXPECT_NEAR(Scale(1), 1 - 4.0 / 27, 1e-4) << "a third of the way: 1 - 4p^3";
    loop().RunFor(0.3);
    EXPECT_EQ(Scale(1), 0.0f);

    // Read before the answer so that only its reward is measured. Three of the four tiles are gone
    // by now, so it is 5 - 3 = 2.
    const int coins = QuizCore::UserData::coins;
    TapLetters("OWL");
    loop().RunFor(3.0);  // the coins fly to the counter
    EXPECT_EQ(QuizCore::UserData::coins, coins + 2) << "two tiles in place and one";
    EXPECT_EQ(AnalyticsLines().back(), R"({"event":"testpack","parameters":{"Reveal_Square":1}})");
}

TEST_F(RevealTilesTest, ASecondTapOnAShrinkingTileDoesNotLowerTheCoinsAgain) {
    Play(MakeQuestion("OWL"));
    ASSERT_TRUE(Tap(*view_->revealParts[2]));
    loop().RunFor(0.2);
    ASSERT_GT(Scale(2), 0.0f) << "still tappable while it shrinks";
    // Whether the tap lands is left unchecked; what matters is that the count stays at 4 and no
    // second event is logged.
    Tap(*view_->revealParts[2]);
    EXPECT_EQ(UserGameData::relvealCount, 4);
    EXPECT_EQ(AnalyticsLines().size(), 1u);
}

TEST_F(RevealTilesTest, TheTilesAreSetUpAfterTheBoardAtTheFrameTheTimingSays) {
    // Entering the screen: 0.8 s after the build. The next question: 0.5 s after its build.
    auto first = MakeQuestion("OWL");
    // The two questions have different tiles taken, so the scales show which question's tiles are
    // set up.
    first->reveal_part = {1, 0, 0, 0};
    auto second = MakeQuestion("COW");
    second->reveal_part = {0, 1, 0, 0};
    MakePack({first, second});
    controller_->NextQuestion();
    loop().RunFor(0.1);  // the build, 0.1 s after NextQuestion
    ASSERT_EQ(view_->currentQuestionData, first);
    EXPECT_FALSE(scene_->Input().enabled());
    // 47 of the 48 frames in 0.8 s, leaving the last one to the step below.
    loop().RunFor(0.8 - 1.0 / 60);
    EXPECT_EQ(Scale(0), 1.0f) << "a frame before 0.8 s";
    EXPECT_FALSE(scene_->Input().enabled());
    loop().Step();
    EXPECT_EQ(Scale(0), 0.0f) << "at 0.8 s";
    EXPECT_TRUE(scene_->Input().enabled());
    EXPECT_TRUE(view_->hintCoinButton->interactable);

    // Moves on to the second question by hand, with no right answer given, so no coins or fading
    // tiles mix into the timing.
    QuizCore::UserGameData::currentPackage->total_attemping = 1;
    view_->SetCharater(second);  // the build follows 0.6 s later
    loop().RunFor(0.6 + 0.5 - 1.0 / 60);
    EXPECT_EQ(Scale(1), 1.0f) << "a frame before 1.1 s";
    loop().Step();
    EXPECT_EQ(Scale(1), 0.0f) << "at 1.1 s";
    // Setting up the second question must also bring back the tile that was gone in the first.
    EXPECT_EQ(Scale(0), 1.0f);
    EXPECT_EQ(UserGameData::relvealCount, 4);
}

TEST_F(RevealTilesTest, ARightAnswerFadesTheTilesOutOverOneSecondButLeavingTheScreenDoesNot) {
    Play(MakeQuestion("OWL"));
    TapLetters("OWL");
    loop().RunFor(0.5);
    EXPECT_NEAR(Alpha(0), 0.5, 0.02);
    EXPECT_EQ(Scale(0), 1.0f) << "the tiles keep their scale";
    loop().RunFor(0.5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Alpha(i), 0.0f) << "tile " << i;

    // Leaving has to undo the fade, or the next question would start with invisible tiles.
    view_->Back();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Alpha(i), 1.0f) << "tile " << i;
        EXPECT_EQ(Scale(i), 1.0f) << "tile " << i;
    }
    // Long enough to give a fade away: had leaving started the one-second fade, alpha would be
    // near 0.5 by now.
    loop().RunFor(0.5);
    EXPECT_EQ(Alpha(0), 1.0f) << "resetGame while leaving does not fade";
}

TEST_F(RevealTilesTest, TheTutorialStartsWithEveryTileInPlaceAndSavesNoTakenTile) {
    // Has to be set before the question is set up, since the setup is where the saved tiles are
    // ignored: {1, 1, 0, 0} would otherwise give a count of 3, not 5.
    UserGameData::isTutorialStart = true;
    auto q = MakeQuestion("KEY");
    q->reveal_part = {1, 1, 0, 0};
    Play(q);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Scale(i), 1.0f) << "tile " << i;
    EXPECT_EQ(UserGameData::relvealCount, 5);
    ASSERT_TRUE(Tap(*view_->revealParts[3]));
    EXPECT_TRUE(view_->isTutorialRevel);
    // Null here means that no question file was written at all.
    EXPECT_TRUE(QuestionFile().is_null());
    EXPECT_EQ(q->reveal_part, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(RevealTilesTest, AShortRevealPartGrowsToRememberTheTakenTile) {
    auto q = MakeQuestion("OWL");
    q->reveal_part = {0};
    Play(q);
    ASSERT_TRUE(Tap(*view_->revealParts[2]));
    // The list grows only as far as the taken tile: index 2 needs three entries, and the gap at
    // index 1 is filled with 0, a tile still in place.
    EXPECT_EQ(QuestionFile()["questions"][0]["reveal_part"], (std::vector<int>{0, 0, 1}));
}

}  // namespace
}  // namespace Testing
