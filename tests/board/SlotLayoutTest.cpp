// How answers become slots and pools become tiles when a question is set up.
#include "BoardTestScene.h"

namespace Testing {
namespace {

// Calls the build directly instead of going through SetCharater(), so no slide or fade has to run
// before the layout can be checked.
class SlotLayoutTest : public BoardTest {
  protected:
    void Build(const std::shared_ptr<QuizCore::QuestionData>& q) {
        // As the play flow does before every build: the previous question's slots are cleared.
        QuizController::GameplayController::updateAns.Invoke(true);
        MakePack({q});
        // ManageCharacterSet() takes no argument and works on currentQuestionData, which therefore
        // has to be set first.
        view_->currentQuestionData = q;
        view_->ManageCharacterSet();
    }
};

struct LayoutCase {
    const char* answer;
    const char* rows;  // row 1 | row 2: '-' hidden, '.' free, '_' blank
};

// A word moves to row 2 when it would run past slot 11. In ABCDEFG HIJKL MN the first word and its
// blank take slots 0 to 7 and HIJKL would need 8 to 12, so it opens row 2 and MN follows it. A
// single word such as the 15-letter one is split instead, 12 + 3.
TEST_F(SlotLayoutTest, WordsFillRowOneWhileTheyFitAndTheLastWordAlwaysStandsInRowTwo) {
    const LayoutCase cases[] = {
        {"CAT", "...---------|------------"},
        {"AB CD", ".._---------|..----------"},
        {"A B C", "._._--------|.-----------"},
        {"ABC DEF GHIJ", "..._..._----|....--------"},
        {"ABCDEFGHIJKLMNO", "............|...---------"},
        {"ABCDEFGHIJK LM", "..........._|..----------"},
        {"AB CDEFGHIJ KLMNOP", ".._........_|......------"},
        {"ABCDEFG HIJKL MN", "......._----|....._..----"},
    };
    for (const LayoutCase& c : cases) {
        Build(MakeQuestion(c.answer));
        EXPECT_EQ(Rows(), c.rows) << c.answer;
    }
}

// Twelve letters and a blank would take 13 slots. The word stands in slots 12 to 23 instead, which
// leaves none for MN.
TEST_F(SlotLayoutTest, ATwoRowAnswerThatRunsPastTheLastSlotIsPlacedAsFarAsItGoesAndReported) {
    Build(MakeQuestion("ABCDEFGHIJKL MN"));
    EXPECT_EQ(Rows(), "------------|............");
    EXPECT_TRUE(
        log_->Contains("ManageCharacterSet: the answer of question q-ABCDEFGHIJKL MN does "
                       "not fit the board"));
}

TEST_F(SlotLayoutTest, PresetLettersAreFixedFromTheStartAndAnApostropheSitsOnWhite) {
    auto q = MakeQuestion("IT'S ON");
    // The sequence has one entry per letter and none for the blank. Entry 5, the N, lands in slot
    // 13 because the blank takes slot 4 and ON starts row 2 at slot 12.
    q->sequence = {"I", "", "'", "", "", "N"};
    Build(q);
    EXPECT_EQ(Rows(), "I.'._-------|.N----------");
    EXPECT_EQ(SlotColour(0), FixedColour);
    EXPECT_EQ(SlotColour(1), FreeColour);
    EXPECT_EQ(SlotColour(2), Platform::Colour::White());
    EXPECT_EQ(SlotColour(13), FixedColour);
    EXPECT_FALSE(Slot(4).backgroundImage->enabled) << "a blank shows no background";
    // A preset letter is locked and counts as filled, but it is not marked as part of a solved
    // word.
    for (int i : {0, 2, 13}) {
        EXPECT_TRUE(Slot(i).isLock && Slot(i).isFillCharacter) << "slot " << i;
        EXPECT_FALSE(Slot(i).isWord) << "slot " << i;
    }
    EXPECT_FALSE(Slot(1).isFillCharacter);
}

TEST_F(SlotLayoutTest, PoolEntriesGoToTilesInOrderAndUsedUpTilesShrinkAway) {
    auto q = MakeQuestion("CAT");
    // A "?" stands for a pool entry that has been used up. It keeps its place, so the tiles after
    // it keep their indexes.
    q->randomize_character = {"C", "?", "A", "X", "?", "T"};
    Build(q);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(Tile(i).gameObject().name(), "question" + std::to_string(i));
        EXPECT_EQ(Tile(i).index, i);
        EXPECT_EQ(Slot(i).index, i);
        // Used-up tiles still count as shown; they disappear through their scale.
        EXPECT_EQ(Tile(i).shown(), i < 6) << "tile " << i;
    }
    for (int i : {1, 4}) {
        EXPECT_TRUE(Tile(i).isHintUse) << "tile " << i;
        EXPECT_EQ(Tile(i).questionSlot->text, "?");
    }
    EXPECT_FALSE(Tile(3).isHintUse);
    EXPECT_EQ(Tile(3).questionSlot->text, "X");
    // The used-up tiles shrink linearly over 0.2 s; the others stay at full size.
    loop().RunFor(0.1);
    EXPECT_NEAR(Tile(1).gameObject().localScale.x, 0.5, 0.02);
    EXPECT_EQ(Tile(0).gameObject().localScale.x, 1.0f);
    loop().RunFor(0.15);
    EXPECT_EQ(Tile(1).gameObject().localScale.x, 0.0f);
    EXPECT_EQ(Tile(4).gameObject().localScale.x, 0.0f);
    EXPECT_EQ(Tile(5).gameObject().localScale.x, 1.0f);
    EXPECT_EQ(scene_->Input().TapObject(Tile(1).gameObject()), nullptr)
        << "a used-up tile is not tappable";
}

// É and Ë take two bytes each in UTF-8, so splitting by bytes would give each word five slots
// instead of four.
TEST_F(SlotLayoutTest, AccentedLettersTakeOneSlotAndOneTileEach) {
    Build(MakeQuestion("CAFÉ NOËL"));
    EXPECT_EQ(Rows(), "...._-------|....--------");
    EXPECT_EQ(Tile(3).currentChar, "É");
    EXPECT_EQ(view_->answerWordList, (std::vector<std::string>{"CAFÉ", "NOËL"}));
}

TEST_F(SlotLayoutTest, ANewQuestionShowsOnlyItsOwnSlotsAndTiles) {
    // The first question takes 15 slots and 18 tiles, so anything left over from it would show up
    // beside the two of OX.
    Build(MakeQuestion("ABCDEFGHIJKLMNO", "XYZ"));
    Build(MakeQuestion("OX"));
    EXPECT_EQ(Rows(), "..----------|------------");
    int shownTiles = 0;
    for (int i = 0; i < 24; ++i) shownTiles += Tile(i).shown();
    EXPECT_EQ(shownTiles, 2);
}

}  // namespace
}  // namespace Testing
