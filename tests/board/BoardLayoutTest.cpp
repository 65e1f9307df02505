// Cell sizes follow how many slots and tiles a question shows, so long answers and large pools
// still fit across the screen.
#include "BoardTestScene.h"

namespace Testing {
namespace {

using QuizCore::UserGameData;

class BoardLayoutTest : public BoardTest {
  protected:
    // Lays a question out by calling the view directly. The play controller and the loop are not
    // involved, so the layout values can be read as soon as this returns.
    void Build(const std::shared_ptr<QuizCore::QuestionData>& q) {
        // As the play flow does before every build: the previous question's slots are cleared.
        QuizController::GameplayController::updateAns.Invoke(true);
        MakePack({q});
        view_->currentQuestionData = q;
        view_->ManageCharacterSet();
    }
    // Works for n up to 24, the length of the string, which is also the largest pool tested.
    static std::string Letters(int n) {
        return std::string("ABCDEFGHIJKLMNOPQRSTUVWX").substr(0, n);
    }
};

// The row with more slots sets the size for both: up to 8 give cells of 120, 9 or 10 give 100, and
// 11 or 12 give 80. "ABCDEFGH IJ" has 9 in its first row because of the blank, so it drops to 100.
TEST_F(BoardLayoutTest, SlotCellsAndRowSpacingFollowTheFullerRow) {
    struct Case {
        const char* answer;
        float spacing;
        float cell;
    } cases[] = {
        {"A", -20, 120},
        {"AB CD", -20, 120},                 // 3 and 2 slots, the blank counts
        {"ABCDEFG HIJ", -20, 120},           // 8 and 3
        {"ABCDEFGH", -20, 120},              // 8
        {"ABCDEFGH IJ", -30, 100},           // 9 and 2
        {"ABCDEFGHIJ", -30, 100},            // 10
        {"ABCDEFGHI JKLMNOPQRS", -30, 100},  // 10 and 10
        {"ABCDEFGHIJK", -40, 80},            // 11
        {"ABCDEFGHIJKLMNO", -40, 80},        // 12 and 3
        {"AB CDEFGHIJKLM", -40, 80},         // 3 and 11
    };
    for (const auto& c : cases) {
        Build(MakeQuestion(c.answer));
        EXPECT_EQ(view_->verticalLayout->spacing, c.spacing) << c.answer;
        EXPECT_EQ(view_->answerGridLayout->cellSize.x, c.cell) << c.answer;
        EXPECT_EQ(view_->answerGridLayout->cellSize.y, c.cell) << c.answer;
        EXPECT_EQ(view_->answerGridLayout2->cellSize.x, c.cell) << c.answer;
    }
}

// In these cases up to 6 tiles stay in one row of 12 columns. From 7 on they fill two rows, with
// half the tiles, rounded up, as columns: 7 give 4 and 19 give 10.
TEST_F(BoardLayoutTest, PoolColumnsAndCellsFollowTheShownTilesUsedUpOnesIncluded) {
    struct Case {
        int tiles;
        int columns;
        float cell;
    } cases[] = {{1, 12, 120}, {6, 12, 120}, {7, 4, 120},  {8, 4, 120},  {9, 5, 110},
                 {14, 7, 110}, {18, 9, 110}, {19, 10, 95}, {20, 10, 95}, {21, 11, 85},
                 {22, 11, 85}, {23, 12, 80}, {24, 12, 80}};
    for (const auto& c : cases) {
        auto q = MakeQuestion("AB");
        // The pool made from the answer is thrown away, so that its size is exactly the case's.
        q->randomize_character.clear();
        // Tiles 0, 3, 6 and so on get "?" in place of a letter, and have to count like the rest.
        for (int i = 0; i < c.tiles; ++i)
            q->randomize_character.push_back(i % 3 ? Letters(24).substr(i, 1) : "?");
        Build(q);
        EXPECT_EQ(view_->questionGridLayout->columnCount, c.columns) << c.tiles << " tiles";
        EXPECT_EQ(view_->questionGridLayout->cellSize.x, c.cell) << c.tiles << " tiles";
    }
}

// With 6 tiles or fewer, question 0 keeps the columns it finds, question 1 sets 7 and question 2
// sets 5. Larger pools follow the two-row rule instead: 10 tiles give 5 columns and 12 give 6.
TEST_F(BoardLayoutTest, TheTutorialSetsItsOwnColumnsWhichTwoRowPoolsOverride) {
    UserGameData::isTutorialStart = true;
    struct Case {
        int index;
        int before;  // the pool's column count before the build
        int tiles;
        int columns;
        float cell;
    } cases[] = {{0, 9, 3, 9, 120},
                 {1, 12, 6, 7, 120},
                 {1, 12, 10, 5, 110},
                 {2, 12, 5, 5, 120},
                 {2, 3, 12, 6, 110}};
    for (const auto& c : cases) {
        UserGameData::tutorialIndex = c.index;
        // A count left over from earlier shows whether the build keeps or replaces it.
        view_->questionGridLayout->columnCount = c.before;
        auto q = MakeQuestion("AB");
        q->randomize_character.assign(c.tiles, "A");
        Build(q);
        EXPECT_EQ(view_->questionGridLayout->columnCount, c.columns)
            << "question " << c.index << " with " << c.tiles << " tiles";
        EXPECT_EQ(view_->questionGridLayout->cellSize.x, c.cell)
            << "question " << c.index << " with " << c.tiles << " tiles";
    }
}

}  // namespace
}  // namespace Testing
