// The first-run tutorial on the board: which tiles and slots take taps at each step, the
// wrong-letter freeze of the second question, the pointing hand and the tutorial's header.
#include "BoardTestScene.h"
#include "net/NetworkController.h"

namespace Testing {
namespace {

using QuizCore::UserGameData;

// Each case starts from a tutorial of three questions, picked by index: 0 is led tile by tile, 1
// punishes a wrong letter and 2 plays freely.
class TutorialBoardTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        auto key = MakeQuestion("KEY");
        auto cat = MakeQuestion("CAT");
        // O stands between C and A in the pool as the wrong letter that the freeze case places.
        cat->randomize_character = {"C", "O", "A", "T"};
        auto cake = MakeQuestion("BIRTHDAY CAKE");
        for (const auto& q : {key, cat, cake}) {
            tutorial_->tutorialQuestionList.push_back(
                {Platform::Picture::Solid(4, 4, Platform::Colour::White()), q});
        }
        tutorial_->packImage = Platform::Picture::Solid(2, 2, Platform::Colour::Black());
        UserGameData::isTutorialStart = true;
    }
    // Question `index` set up as the pack list starts it, and run until its reveal tiles are set.
    void Show(int index) {
        // TutorialShow() takes no argument and picks its question by this index, so the index is
        // set first.
        UserGameData::tutorialIndex = index;
        controller_->TutorialShow();
        loop().RunFrames(Frames(0.5));
    }
    bool TileTappable(int i) { return Tile(i).questionButton->interactable; }
    std::string Tappable() {
        std::string tiles;
        // One digit per shown tile, in pool order. Hidden tiles are left out, so the length of the
        // string is also the size of the pool.
        for (auto* tile : view_->questionCharacters)
            if (tile->shown()) tiles += tile->questionButton->interactable ? '1' : '0';
        return tiles;
    }
    Platform::GameObject& Hand() { return hand_->gameObject(); }
    // Which of the reveal tiles the hand picks is left open; it only has to stand exactly on one
    // of them.
    bool HandAtARevealTile() {
        for (auto* tile : view_->revealParts)
            if (Hand().WorldPosition() == tile->WorldPosition()) return true;
        return false;
    }
};

// The board opens in a fixed order: a reveal tile has to go first, then each placed letter enables
// the next tile. The slots stay disabled throughout, so a placed letter cannot be taken back.
TEST_F(TutorialBoardTest, TheFirstQuestionOpensWithARevealTileThenOneTileAtATimeInOrder) {
    Show(0);
    EXPECT_FALSE(view_->bottomContainer->activeSelf()) << "no hints in the first question";
    EXPECT_EQ(Tappable(), "000");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Slot(i).answerButton->interactable) << i;
    EXPECT_FALSE(Tap(Tile(0).gameObject())) << "no tile before a reveal tile is taken away";

    ASSERT_TRUE(Tap(*view_->revealParts[3]));
    EXPECT_TRUE(view_->isTutorialRevel);
    EXPECT_EQ(Tappable(), "100") << "then only tile 0";
    EXPECT_TRUE(Platform::IsInvoking(view_, "SetHandPositions"));
    TapLetter("K");
    // A placed tile keeps its button; it ignores taps until its letter comes back.
    EXPECT_EQ(Tappable(), "110") << "tile 1 after the first letter";
    EXPECT_FALSE(Platform::IsInvoking(view_, "SetHandPositions")) << "the hand stops";
    TapLetter("E");
    EXPECT_TRUE(TileTappable(2));
    EXPECT_EQ(Rows(), "KE.---------|------------");
    // Slots are counted from 0: with K and E placed, the next one to fill is 2.
    EXPECT_EQ(view_->tutorialQuestionSlotNo, 2);
    Tap(Slot(1).gameObject());
    EXPECT_EQ(Rows(), "KE.---------|------------") << "its slots give nothing back";
    EXPECT_TRUE(QuestionFile().is_null()) << "the tutorial saves nothing";
}

TEST_F(TutorialBoardTest, TheHandPointsAtARevealTileFromThreeSecondsAndAgainEverySeven) {
    // Starts the question without Show(), which would already have spent half a second of the time
    // measured here.
    UserGameData::tutorialIndex = 0;
    controller_->TutorialShow();  // t = 0: the board is built at once
    loop().RunFrames(Frames(3.0) - 1);
    EXPECT_FALSE(Hand().activeSelf()) << "a frame before 3 s";
    loop().Step();
    ASSERT_TRUE(Hand().activeSelf()) << "at 3 s";
    EXPECT_TRUE(HandAtARevealTile());
    EXPECT_EQ(Hand().localScale.x, 1.0f);
    // The press: 1 s after showing, to 0.75 over 0.35 s; the release 1 s after that; hidden
    // 0.5 s after the release.
    loop().RunFrames(Frames(1.0) + Frames(0.35));
    EXPECT_FLOAT_EQ(Hand().localScale.x, 0.75f);
    loop().RunFrames(Frames(1.0));
    EXPECT_FLOAT_EQ(Hand().localScale.x, 1.0f);
    loop().RunFrames(Frames(0.5) - 1);
    EXPECT_TRUE(Hand().activeSelf()) << "a frame before 2.85 s";
    loop().Step();
    EXPECT_FALSE(Hand().activeSelf()) << "hidden 2.85 s after it showed";
    // On the clock from TutorialShow() the hand shows at 3 s, is pressed by 4.35 s, released by
    // 5.35 s and hidden at 5.85 s. The rest up to 10 s is waited out here.
    loop().RunFrames(Frames(10.0) - Frames(5.85) - 1);
    EXPECT_FALSE(Hand().activeSelf()) << "a frame before 10 s";
    loop().Step();
    EXPECT_TRUE(Hand().activeSelf()) << "again at 10 s";
    EXPECT_TRUE(HandAtARevealTile());
}

TEST_F(TutorialBoardTest, AfterTheRevealTheHandPointsAtTheFirstTileOfThePool) {
    Show(0);
    ASSERT_TRUE(Tap(*view_->revealParts[0]));
    loop().RunFor(3.0);
    ASSERT_TRUE(Hand().activeSelf());
    Platform::Vec3 expected = Tile(0).gameObject().WorldPosition();
    // On a letter tile the hand stands 0.06 lower than the tile's own position, while on a reveal
    // tile the two positions are equal.
    expected.y -= 0.06f;
    EXPECT_EQ(Hand().WorldPosition(), expected);
}

TEST_F(TutorialBoardTest, TheSecondQuestionFreezesThePoolOnAWrongLetterUntilItIsTakenBack) {
    Show(1);
    EXPECT_EQ(Tappable(), "1111");
    EXPECT_EQ(view_->questionGridLayout->columnCount, 7) << "four tiles in one row";
    EXPECT_FALSE(view_->bottomContainer->activeSelf());
    TapLetter("C");
    EXPECT_FALSE(Platform::IsInvoking(view_, "SetHandPositions")) << "the hand stops";
    EXPECT_EQ(Tappable(), "1111");
    EXPECT_FALSE(view_->tutorialTip->activeSelf());
    TapLetter("O");
    EXPECT_EQ(Tappable(), "0000") << "O is not A: the pool is frozen";
    // A frozen pool says why, and what undoes it.
    EXPECT_TRUE(view_->tutorialTip->activeSelf());
    EXPECT_EQ(view_->tutorialTipText->text, "That letter is wrong.\nTap it to take it back.");
    ASSERT_TRUE(Tap(Slot(1).gameObject()));
    EXPECT_EQ(Rows(), "C..---------|------------");
    EXPECT_EQ(view_->tutorialQuestionSlotNo, 1);
    EXPECT_EQ(Tappable(), "1111") << "open again once O is back";
    EXPECT_FALSE(view_->tutorialTip->activeSelf());
    sound_.ClearPlayed();
    TapLetters("AT");
    EXPECT_EQ(Rows(), "CAT---------|------------");
    EXPECT_EQ(Played(),
              (std::vector<std::string>{"tapLetter.wav", "correctAnswer.wav", "tapLetter.wav"}));
}

// A wrong last letter fills the board: the verdict gives the letters back, and the tip goes when
// the pool opens again (0.4 s), not before; the next question never starts with it.
TEST_F(TutorialBoardTest, TheWrongLetterTipGoesWhenThePoolOpensAfterAWrongAnswer) {
    Show(1);
    TapLetters("CAO");
    EXPECT_EQ(Tappable(), "0000");
    EXPECT_TRUE(view_->tutorialTip->activeSelf());
    loop().RunFrames(Frames(0.4) - 1);
    EXPECT_TRUE(view_->tutorialTip->activeSelf());
    loop().RunFrames(1);
    EXPECT_EQ(Tappable(), "1111");
    EXPECT_FALSE(view_->tutorialTip->activeSelf());

    TapLetters("CO");
    ASSERT_TRUE(view_->tutorialTip->activeSelf());
    Show(2);
    EXPECT_FALSE(view_->tutorialTip->activeSelf()) << "a new question, no old tip";
}

TEST_F(TutorialBoardTest, TheThirdQuestionShowsTheBarPlaysFreelyAndSavesNoHint) {
    // As in a real run it follows the second question, so its board is built after the
    // tutorial's reset of the slots, and its blank stays a blank.
    Show(1);
    UserGameData::tutorialIndex = 2;
    controller_->TutorialShow();
    loop().RunFor(1.2);
    EXPECT_TRUE(view_->bottomContainer->activeSelf());
    EXPECT_FALSE(Platform::IsInvoking(view_, "SetHandPositions")) << "no hand";
    EXPECT_EQ(view_->questionGridLayout->columnCount, 6) << "twelve tiles in two rows";
    QuizCore::UserData::coins = 50;
    NetworkController::isDisconnect = true;
    ASSERT_TRUE(Tap(view_->hintCoinButton->gameObject()));
    loop().RunFor(0.3);
    // One hint places the B in slot 0. BIRTHDAY and its blank take nine slots of row 1, and CAKE
    // stands in row 2.
    EXPECT_EQ(Rows(), "B......._---|....--------");
    EXPECT_TRUE(QuestionFile().is_null()) << "hints in the tutorial are not saved";
    // Together with the time already run this passes both 3 s and 10 s, the times at which the
    // hand would show in the first question.
    loop().RunFor(10.0);
    EXPECT_FALSE(Hand().activeSelf());
}

TEST_F(TutorialBoardTest, TheHeaderShowsTheTutorialWithItsProgressAndNoBackButton) {
    for (int index : {0, 1, 2}) {
        Show(index);
        EXPECT_EQ(view_->packTitle->text, "Marlowen");
        EXPECT_EQ(view_->packImage->picture, tutorial_->packImage);
        // The index counts from 0 and the header from 1, out of the three questions in the list.
        EXPECT_EQ(view_->packAttemptsquestion->text, std::to_string(index + 1) + "/3");
        EXPECT_FALSE(view_->backBtnObj->activeSelf());
        // With the half second in Show() each question gets 1.5 s, more than the 1.1 s a change of
        // question needs before taps return.
        loop().RunFor(1.0);
    }
    // Leaving has to undo what the tutorial changed: the back button returns and no call for the
    // hand stays pending.
    view_->Back();
    EXPECT_TRUE(view_->backBtnObj->activeSelf());
    EXPECT_FALSE(Platform::IsInvoking(view_, "SetHandPositions"));
}

}  // namespace
}  // namespace Testing
