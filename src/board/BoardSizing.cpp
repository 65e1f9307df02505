/*
 * Picks cell sizes from fixed steps, smaller as more cells are shown.
 */
#include "board/BoardSizing.h"

namespace QuizView {

BoardSizing::Rows BoardSizing::ForSlots(int longestRow) {
    if (longestRow >= 11) return {-40, 80};
    if (longestRow >= 9) return {-30, 100};
    return {-20, 120};
}

BoardSizing::Pool BoardSizing::ForPool(int shownTiles, int columns) {
    if (shownTiles <= 6) return {columns, 120};
    // Rounded up so that an odd count still fits in two rows: 13 tiles give 7 columns, with cells
    // of 110.
    const int twoRows = (shownTiles + 1) / 2;
    float cell = 80;
    if (shownTiles <= 8) {
        cell = 120;
    } else if (shownTiles <= 18) {
        cell = 110;
    } else if (shownTiles <= 20) {
        cell = 95;
    } else if (shownTiles <= 22) {
        cell = 85;
    }
    return {twoRows, cell};
}

}  // namespace QuizView
