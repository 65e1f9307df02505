#pragma once
// Letter case and accent composition for the scripts the game's packs are written in: ASCII,
// Latin-1 Supplement, Latin Extended-A and -B, Greek and Cyrillic, from a table generated out of
// the Unicode database (scripts/gen-unicode-case). Code points outside it map to themselves.
// Language-specific rules (Turkish dotted and dotless i) are the caller's; these are the
// language-neutral simple mappings of Unicode.
#include <string>
#include <string_view>

namespace Platform {

class UnicodeCase {
  public:
    UnicodeCase() = delete;

    static char32_t Lower(char32_t codePoint);
    static char32_t Upper(char32_t codePoint);
    // A combining mark of the block U+0300 to U+036F (acute, grave, diaeresis, cedilla...).
    static bool IsCombiningMark(char32_t codePoint);
    // The single code point for `base` followed by `mark` (e and U+0301 give é), or 0.
    static char32_t Compose(char32_t base, char32_t mark);
    // Every letter followed by combining marks that compose with it, composed (what an input
    // method that sends decomposed text means); anything else is kept byte for byte.
    static std::string Composed(std::string_view utf8);
    // Lower and Upper over a whole UTF-8 text; stray bytes are kept.
    static std::string ToLower(std::string_view utf8);
    static std::string ToUpper(std::string_view utf8);
};

}  // namespace Platform
