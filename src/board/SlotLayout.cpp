/*
 * Turns an answer into character and slot pairs by walking its words with a running next slot and
 * a count of the characters placed.
 */
#include "board/SlotLayout.h"

#include "core/BoardText.h"

namespace QuizView {

std::vector<SlotLayout::Placement> SlotLayout::Place(
    const std::vector<std::string>& wordList, const std::vector<std::string>& answerCharArray) {
    std::vector<Placement> placements;
    if (wordList.size() <= 1) {
        for (std::size_t j = 0; j < answerCharArray.size(); ++j) {
            placements.push_back({answerCharArray[j], static_cast<int>(j)});
        }
        return placements;
    }
    int next = 0;
    int placed = 0;
    bool rowTwoOpen = false;
    for (std::size_t w = 0; w < wordList.size(); ++w) {
        const std::vector<std::string> characters = BoardText::Characters(wordList[w]);
        const int length = static_cast<int>(characters.size());
        int start = next;
        // Word lengths 8, 6 and 3 show both cases: the first takes slots 0 to 7, the second would
        // make 14, over 12, so it opens row 2 at 12 to 17, and the last follows at 18 to 20
        // because the row is already open.
        if (length + placed > RowLength || w + 1 == wordList.size()) {
            if (!rowTwoOpen) start = RowLength;
            rowTwoOpen = true;
        }
        for (int j = 0; j < length; ++j) placements.push_back({characters[j], start + j});
        next = start + length;
        placed += length;
    }
    return placements;
}

}  // namespace QuizView
