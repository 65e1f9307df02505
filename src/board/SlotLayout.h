#pragma once
// Where the characters of an answer go among the 24 answer slots: words fill row 1 (slots 0 to 11)
// while they fit, the first word that does not fit, or else the last word, opens row 2 at slot 12,
// and later words follow on directly. A single word simply runs from slot 0 on.
#include <string>
#include <vector>

namespace QuizView {

class SlotLayout {
  public:
    SlotLayout() = delete;

    static constexpr int SlotCount = 24;
    static constexpr int RowLength = 12;

    struct Placement {
        std::string character;  // one UTF-8 character; a blank stays a blank
        int slot;               // may be 24 or more when the answer does not fit the board
    };

    // wordList: the layout words (the answer with every " " turned into " ," and cut at ",").
    // answerCharArray: the characters of the whole answer, used when there is one layout word.
    static std::vector<Placement> Place(const std::vector<std::string>& wordList,
                                        const std::vector<std::string>& answerCharArray);
};

}  // namespace QuizView
