#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The letter tiles offered for a question: the answer's letters plus filler letters, shuffled.
// The shuffle is seeded by the question id alone, so every reply for a question is the same and a
// board the game saved half-solved still matches what the server would send again.
class LetterPool {
  public:
    static constexpr std::size_t MaxTiles = 24;

    // 16 tiles (two rows of 8) for answers of up to 12 letters, the board's 24 otherwise.
    static std::size_t TileCount(std::size_t letters);
    static std::vector<std::string> For(std::string_view questionId, std::string_view answer);
    // The answer's letters without the blanks between words, one entry each.
    static std::vector<std::string> Letters(std::string_view answer);
};
