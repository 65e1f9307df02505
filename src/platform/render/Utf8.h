#pragma once
// The game's one reading of UTF-8 (RFC 3629, as strict as the server's): a character is a
// well-formed sequence of one to four bytes, with no overlong form, no surrogate (U+D800 to
// U+DFFF) and nothing past U+10FFFF. A byte that starts no such sequence counts as a character of
// its own wherever text is walked, so a damaged string is never read past its end nor split
// inside a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

class Utf8 {
  public:
    Utf8() = delete;

    // What Decode gives for a byte that starts no well-formed sequence.
    static constexpr char32_t Invalid = 0xFFFFFFFF;

    // The length of the well-formed sequence that starts at text[at] (1 for ASCII), or 0 when
    // none starts there (at the end too).
    static std::size_t SequenceLength(std::string_view text, std::size_t at);
    // The bytes the character at `at` spans: its sequence, or 1 for a stray byte.
    static std::size_t Step(std::string_view text, std::size_t at);
    // Where the character that ends just before `at` starts (0 < at <= size).
    static std::size_t Back(std::string_view text, std::size_t at);
    // The code point at `at`, or Invalid; `length` gets Step(text, at).
    static char32_t Decode(std::string_view text, std::size_t at, std::size_t& length);
    // Characters, a stray byte counting as one.
    static std::size_t Length(std::string_view text);
    static bool IsValid(std::string_view text);
    // Appends a code point's sequence; one past U+10FFFF or a surrogate appends nothing.
    static void Append(char32_t codePoint, std::string& out);
};

}  // namespace Platform
