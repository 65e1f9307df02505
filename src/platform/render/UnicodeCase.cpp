/*
 * Maps letters between cases and joins letters with their accents by binary search in sorted
 * tables. The whole-text functions walk UTF-8 one character at a time through Utf8::Decode, change
 * what the tables know and copy stray bytes through untouched.
 */
#include "platform/render/UnicodeCase.h"

#include <algorithm>
#include <iterator>

#include "platform/render/Utf8.h"

namespace Platform {

namespace {

// Declared before the table include, whose arrays are made of these types.
struct CasePair {
    char32_t from, to;
};
struct Composition {
    char32_t base, mark, composed;
};

#include "platform/render/UnicodeCaseTable.inc"

// The table must ascend by `from`, or the search misses entries. lower_bound gives the first entry
// not below cp, which may be a later letter or the end, so both are checked before it is used.
template <std::size_t N>
char32_t Look(const CasePair (&table)[N], char32_t cp) {
    const auto* end = std::end(table);
    const auto* at = std::lower_bound(std::begin(table), end, cp,
                                      [](const CasePair& p, char32_t c) { return p.from < c; });
    return at != end && at->from == cp ? at->to : cp;
}

template <typename Map>
std::string MapEach(std::string_view utf8, Map map) {
    std::string out;
    // Only a first guess: a mapped letter may take a different number of bytes.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const char32_t cp = Utf8::Decode(utf8, at, length);
        if (cp == Utf8::Invalid)
            out.append(utf8.substr(at, length));
        else
            Utf8::Append(map(cp), out);
        at += length;
    }
    return out;
}

}  // namespace

char32_t UnicodeCase::Lower(char32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return Look(LowerTable, cp);
}

char32_t UnicodeCase::Upper(char32_t cp) {
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    return Look(UpperTable, cp);
}

bool UnicodeCase::IsCombiningMark(char32_t cp) {
    return cp >= 0x0300 && cp <= 0x036F;
}

char32_t UnicodeCase::Compose(char32_t base, char32_t mark) {
    const auto* end = std::end(Compositions);
    // Compositions must be sorted by base, then by mark, the same order this comparison uses.
    const auto* at =
        std::lower_bound(std::begin(Compositions), end, Composition{base, mark, 0},
                         [](const Composition& a, const Composition& b) {
                             return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                         });
    return at != end && at->base == base && at->mark == mark ? at->composed : 0;
}

// Holds one letter back so that several marks can join it in turn: e, then U+0301, makes é
// pending, and a further mark is tried against é. A stray byte or a new letter writes the pending
// one out first, which keeps the order of the text.
std::string UnicodeCase::Composed(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // The letter being built, not yet written: marks may still join it.
    char32_t pending = Utf8::Invalid;
    auto flush = [&] {
        if (pending != Utf8::Invalid) Utf8::Append(pending, out);
        pending = Utf8::Invalid;
    };
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const char32_t cp = Utf8::Decode(utf8, at, length);
        if (cp == Utf8::Invalid) {
            flush();
            out.append(utf8.substr(at, length));
        } else if (pending != Utf8::Invalid && IsCombiningMark(cp)) {
            if (const char32_t joined = Compose(pending, cp)) {
                pending = joined;
            } else {
                // A mark with no precomposed letter stays a mark after its letter.
                flush();
                // Nothing is pending after this, so a later mark cannot reach back over this one
                // to the letter.
                Utf8::Append(cp, out);
            }
        } else {
            flush();
            pending = cp;
        }
        at += length;
    }
    // The last letter is still pending when the text ends.
    flush();
    return out;
}

std::string UnicodeCase::ToLower(std::string_view utf8) {
    return MapEach(utf8, [](char32_t cp) { return Lower(cp); });
}

std::string UnicodeCase::ToUpper(std::string_view utf8) {
    return MapEach(utf8, [](char32_t cp) { return Upper(cp); });
}

}  // namespace Platform
