/*
 * Pairs the letters a player had typed into a half-solved question with pool tiles. TypedLetters
 * walks the answer slots in order, gets each typed letter from TypedAt and claims the first free
 * tile that matches, so no two slots share a tile.
 */
#include "board/BoardResume.h"

#include "core/BoardText.h"

namespace QuizView {

namespace {

// The slot's letter as the player left it, or "" when it holds none of theirs.
struct Found {
    std::string character;
    bool wasFixed = false;
};

Found TypedAt(const QuizCore::QuestionData& question, std::size_t k, const std::string& answer) {
    const std::string entry = k < question.sequence.size() ? question.sequence[k] : "";
    if (entry.empty()) {
        if (k < question.sequence_placed.size()) return {question.sequence_placed[k], false};
        return {};
    }
    // An entry that is not all digits marks the letter as solved, so it stays fixed.
    const bool solved =
        k < question.sequence_fit.size() && !BoardText::IsDigitsOnly(question.sequence_fit[k]);
    if (entry != "'" && entry != answer && !solved) return {entry, true};
    return {};
}

}  // namespace

std::vector<BoardResume::Typed> BoardResume::TypedLetters(
    const QuizCore::QuestionData& question, const std::vector<std::string>& answerLetters,
    const std::vector<std::string>& pool) {
    std::vector<Typed> typed;
    std::vector<bool> taken(pool.size(), false);
    for (std::size_t k = 0; k < answerLetters.size(); ++k) {
        const Found found = TypedAt(question, k, answerLetters[k]);
        if (found.character.empty()) continue;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            // With a pool of A, B, A and two typed As, the slots take tiles 0 and 2.
            if (taken[i] || pool[i] == "?" || pool[i] != found.character) continue;
            taken[i] = true;
            typed.push_back({k, found.character, found.wasFixed, i});
            break;
        }
    }
    return typed;
}

}  // namespace QuizView
