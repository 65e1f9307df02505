// Placing letters into the lowest free slot, giving them back, and what a full board brings.
#include "BoardTestScene.h"

namespace Testing {
namespace {

// Taps tiles and slots on the test board and checks the slots, the pool, the sounds and the input
// state after each step. A tapped tile hands its letter to the lowest free slot, and tapping that
// slot sends the letter back. Filling the last slot brings the verdict at once, while a wrong
// answer's letters return only 0.3 s later, so the tests step the loop to reach that frame. Played
// sounds add up, so they are cleared just before the action under test.
class PlacingTest : public BoardTest {};

TEST_F(PlacingTest, ATappedTileGoesToTheLowestFreeSlotAndShrinks) {
    Play(MakeQuestion("CAT", "XY"));
    ASSERT_TRUE(scene_->Input().enabled()) << "input is back once the reveal tiles are set";
    sound_.ClearPlayed();
    auto* a = TileWith("A");
    ASSERT_TRUE(Tap(a->gameObject()));
    EXPECT_EQ(Rows(), "A..---------|------------");
    // The slot remembers which tile its letter came from; a free slot holds -1.
    EXPECT_EQ(Slot(0).questionIndex, a->index);
    EXPECT_EQ(SlotColour(0), PlacedColour);
    EXPECT_FALSE(Slot(0).isLock);
    // The tile counts as used from the tap itself, though its shrinking takes another 0.2 s.
    EXPECT_TRUE(a->isClick);
    EXPECT_EQ(Played(), std::vector<std::string>{"tapLetter.wav"});
    loop().RunFor(0.2);
    EXPECT_EQ(a->gameObject().localScale.x, 0.0f);
    EXPECT_FALSE(Tap(a->gameObject())) << "a tapped tile at scale 0 takes no tap";
}

TEST_F(PlacingTest, AGivenBackLetterFreesItsSlotForTheNextLetter) {
    Play(MakeQuestion("ABCDE", "XY"));
    // Four letters for five slots: the board never fills, so no verdict gets in the way.
    TapLetters("ABC");
    TapLetter("X");
    EXPECT_EQ(Rows(), "ABCX.-------|------------");
    sound_.ClearPlayed();
    ASSERT_TRUE(Tap(Slot(1).gameObject()));
    EXPECT_EQ(Rows(), "A.CX.-------|------------");
    EXPECT_EQ(Slot(1).questionIndex, -1);
    EXPECT_EQ(SlotColour(1), FreeColour);
    EXPECT_EQ(Played(), std::vector<std::string>{"tapResetLetter.wav"});
    // The tiles stand in the order of the answer's letters, then the extra ones, so tile 1 is the
    // B.
    auto* b = &Tile(1);
    EXPECT_FALSE(b->isClick);
    EXPECT_EQ(b->questionSlot->text, "B");
    loop().RunFor(0.2);
    EXPECT_EQ(b->gameObject().localScale.x, 1.0f) << "the tile grows back over 0.2 s";
    TapLetter("Y");
    EXPECT_EQ(Rows(), "AYCX.-------|------------") << "the lowest free slot takes the next letter";
}

TEST_F(PlacingTest, TapsOnFreeBlankAndPresetSlotsChangeNothing) {
    auto q = MakeQuestion("AB CD");
    // The sequence has no entry for the space, so its index 2 is the C. On the board the second
    // word starts the second row of twelve, which makes that letter slot 12.
    q->sequence = {"", "", "C", ""};
    Play(q);
    const std::string before = Rows();
    // One slot of each kind: 0 is free, 2 is the blank between the words, 12 holds the preset C.
    for (int slot : {0, 2, 12}) {
        sound_.ClearPlayed();
        scene_->Input().TapObject(Slot(slot).gameObject());
        EXPECT_EQ(Rows(), before) << "slot " << slot;
        EXPECT_TRUE(Played().empty())
            << "slot " << slot << ": " << (Played().empty() ? "" : Played()[0]);
    }
    EXPECT_EQ(before, ".._---------|C.----------");
}

TEST_F(PlacingTest, AWrongAnswerReturnsOnlyThePlayersLettersThreeTenthsOfASecondLater) {
    auto q = MakeQuestion("ABCD", "XYZ");
    q->sequence = {"", "B", "", ""};
    Play(q);
    // A letter given by a hint is fixed like a preset one.
    Tile(2).ClickOnSlot(true);
    EXPECT_EQ(SlotColour(0), FixedColour);
    TapLetters("XY");
    sound_.ClearPlayed();
    ASSERT_EQ(Rows(), "CBXY--------|------------");
    // 17 of the 18 frames that make 0.3 s; the single step below is the one that sends the letters
    // back.
    loop().RunFor(0.3 - 1.0 / 60);
    EXPECT_EQ(Rows(), "CBXY--------|------------") << "one frame before 0.3 s";
    EXPECT_TRUE(Played().empty());
    loop().Step();
    EXPECT_EQ(Rows(), "CB..--------|------------") << "at 0.3 s";
    EXPECT_EQ(Played(), std::vector<std::string>{"inCorrectAnswer.wav"});
    EXPECT_EQ(SlotColour(2), FreeColour);
    EXPECT_EQ(SlotColour(0), FixedColour);
    EXPECT_TRUE(Tile(2).isHintUse) << "the hint's tile stays used up";
    EXPECT_FALSE(TileWith("X")->isClick);
    // Time for the returned tiles to grow back, so that the hint's tile still at scale 0 shows it
    // was left out and is not merely late.
    loop().RunFor(0.2);
    EXPECT_EQ(TileWith("X")->gameObject().localScale.x, 1.0f);
    EXPECT_EQ(Tile(2).gameObject().localScale.x, 0.0f);
}

TEST_F(PlacingTest, ATileTappedOnAFullBoardShrinksAndComesBackWithTheWrongLetters) {
    Play(MakeQuestion("AB", "XY"));
    TapLetters("BA");
    auto* x = TileWith("X");
    // Both slots are taken, so X is marked as used without any slot holding it. The return must
    // therefore cover used tiles as well as filled slots, or X would stay shrunk.
    ASSERT_TRUE(Tap(x->gameObject()));
    EXPECT_TRUE(x->isClick);
    EXPECT_EQ(Rows(), "BA----------|------------");
    loop().RunFor(0.3);
    EXPECT_EQ(Rows(), "..----------|------------");
    EXPECT_FALSE(x->isClick);
    loop().RunFor(0.2);
    EXPECT_EQ(x->gameObject().localScale.x, 1.0f);
}

TEST_F(PlacingTest, JudgingIsCaseSensitive) {
    Play(MakeQuestion("Ab", "aB"));
    TapLetters("aB");
    EXPECT_EQ(Rows(), "aB----------|------------");
    // The slots are full until the wrong letters go back, so the second try has to wait for that.
    loop().RunFor(0.3);
    EXPECT_EQ(Rows(), "..----------|------------") << "aB is not Ab";
    TapLetters("Ab");
    EXPECT_EQ(SlotColour(0), FixedColour) << "Ab is right";
    EXPECT_EQ(SlotColour(1), FixedColour);
}

TEST_F(PlacingTest, ARightAnswerColoursTheBoardEmptiesThePoolAndStopsInput) {
    Play(MakeQuestion("OX", "Q"));
    sound_.ClearPlayed();
    TapLetters("OX");
    EXPECT_FALSE(scene_->Input().enabled());
    EXPECT_EQ(SlotColour(0), FixedColour);
    EXPECT_EQ(SlotColour(1), FixedColour);
    // Three tiles, O, X and the extra Q: the pool is emptied of the letter that was not used too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tile(i).currentChar, "") << "tile " << i;
        EXPECT_EQ(Tile(i).questionSlot->text, "") << "tile " << i;
    }
    // The verdict falls within the second tap and before that tap's own sound, so
    // correctAnswer.wav comes between the two tapLetter.wav.
    EXPECT_EQ(Played(),
              (std::vector<std::string>{"tapLetter.wav", "correctAnswer.wav", "tapLetter.wav"}));
    loop().RunFor(0.2);
    EXPECT_EQ(Tile(2).gameObject().localScale.x, 0.0f) << "the unused tile shrinks away too";
}

}  // namespace
}  // namespace Testing
