#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The letter tiles offered for a question: the answer's letters plus filler letters of its pack's
// language, shuffled. The shuffle is seeded by the question id alone, so every reply for a
// question is the same and a board the game saved half-solved still matches what the server would
// send again. Letters are characters of UTF-8 text, one tile each, never single bytes.
class LetterPool {
  public:
    static constexpr std::size_t MaxTiles = 24;
    // The language of a pack that does not name one: every pack was English before packs had one.
    static constexpr std::string_view DefaultLanguage = "en";

    // 16 tiles (two rows of 8) for answers of up to 12 letters, the board's 24 otherwise.
    static std::size_t TileCount(std::size_t letters);
    // Fillers come from the language's own alphabet, so a Russian board offers no Latin letter.
    static std::vector<std::string> For(std::string_view questionId, std::string_view answer,
                                        std::string_view language = DefaultLanguage);
    // The answer's letters without the blanks between words, one character each.
    static std::vector<std::string> Letters(std::string_view answer);
    // The upper-case letters of a pack language, one character each; empty for a language the
    // pool does not know. The content tool checks answers against the same alphabets
    // (content/lib/languages.mjs).
    static const std::vector<std::string>& Alphabet(std::string_view language);
};
