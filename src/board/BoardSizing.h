#pragma once
// Cell sizes of the answer rows and the letter pool, from how many cells are shown, so that long
// answers and large pools still fit across the screen. Lengths are layout units of the canvas.
namespace QuizView {

class BoardSizing {
  public:
    BoardSizing() = delete;

    struct Rows {
        float spacing;  // of the vertical layout holding the two rows (negative overlaps them)
        float cell;
    };
    struct Pool {
        int columns;
        float cell;
    };

    // longestRow: shown slots of the fuller row, blanks included.
    static Rows ForSlots(int longestRow);
    // shownTiles counts used-up tiles too (they are shown at scale 0); columns is kept for six
    // tiles or fewer, otherwise the pool stands in two rows.
    static Pool ForPool(int shownTiles, int columns);
};

}  // namespace QuizView
