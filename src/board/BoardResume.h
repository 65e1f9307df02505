#pragma once
// Which letters of a half-solved question the player had typed, so that a resumed board puts each
// back into its slot with a pool tile of the same letter. A newer file keeps them in
// `sequence_placed`; an older one kept them in `sequence` among the fixed letters, where a letter
// that is not the answer's own, nor an apostrophe, nor in a solved word can only have been typed
// (hints and the content give right letters only). Each takes the first pool tile that shows it
// and is not taken yet, in the order of the slots; one without such a tile is left out.
#include <cstddef>
#include <string>
#include <vector>

#include "core/QuestionData.h"

namespace QuizView {

class BoardResume {
  public:
    BoardResume() = delete;

    struct Typed {
        std::size_t letter;     // index among the answer's letters, blanks not counted
        std::string character;  // what the player had typed there
        bool wasFixed;          // from `sequence`: the slot's fixed letter gives way to it
        std::size_t tile;       // index into the pool
    };

    // answerLetters: the answer's letters in slot order, blanks left out. pool: the letters the
    // pool's tiles show, "?" for a tile a hint used up (never taken).
    static std::vector<Typed> TypedLetters(const QuizCore::QuestionData& question,
                                           const std::vector<std::string>& answerLetters,
                                           const std::vector<std::string>& pool);
};

}  // namespace QuizView
