// The case table and the accent composition the board's keyboard matches letters with.
#include <gtest/gtest.h>

#include "platform/render/UnicodeCase.h"

namespace {

using Platform::UnicodeCase;

TEST(UnicodeCaseTest, LowerAndUpperOfEachScriptThePacksUse) {
    const struct {
        char32_t upper, lower;
        const char* what;
    } pairs[] = {
        {U'A', U'a', "ASCII"},
        {U'\u00C9', U'\u00E9', "É, Latin-1"},
        {U'\u00D1', U'\u00F1', "Ñ"},
        {U'\u0152', U'\u0153', "Œ, Latin Extended-A"},
        {U'\u0141', U'\u0142', "Ł"},
        {U'\u0218', U'\u0219', "Ș, Latin Extended-B"},
        {U'\u1E9E', U'\u00DF', "capital sharp s"},
        {U'\u03A3', U'\u03C3', "Σ, Greek"},
        {U'\u038E', U'\u03CD', "Ύ with tonos"},
        {U'\u0401', U'\u0451', "Ё, Cyrillic"},
        {U'\u042F', U'\u044F', "Я"},
        {U'\u0490', U'\u0491', "Ґ, Ukrainian"},
    };
    // These pairs are tested in both directions, so only letters that map back to each other
    // belong in the table. Those that go one way have their own checks below.
    for (const auto& p : pairs) {
        EXPECT_EQ(UnicodeCase::Lower(p.upper), p.lower) << p.what;
        EXPECT_EQ(UnicodeCase::Upper(p.lower), p.upper) << p.what;
    }
    // Letters with no other case, digits and signs map to themselves.
    for (const char32_t same : {U'1', U' ', U'\u00D7', U'\u0301', U'\u4E2D', U'\U0001F600'}) {
        EXPECT_EQ(UnicodeCase::Lower(same), same);
        EXPECT_EQ(UnicodeCase::Upper(same), same);
    }
    // One way only: the small letter of Σ is σ, so a final ς does not come back.
    EXPECT_EQ(UnicodeCase::Upper(U'\u03C2'), U'\u03A3') << "final sigma up is Σ";
    // Also one way, since the capital of a plain i is I, without the dot.
    EXPECT_EQ(UnicodeCase::Lower(U'\u0130'), U'i') << "İ down is i (simple mapping)";
    EXPECT_EQ(UnicodeCase::Upper(U'\u0131'), U'I') << "ı up is I";
}

TEST(UnicodeCaseTest, ALetterAndItsAccentComposeAsAnInputMethodMeansThem) {
    const struct {
        const char* sent;
        const char* composed;
    } cases[] = {
        {"e\u0301cole", "\u00E9cole"},
        {"E\u0301COLE", "\u00C9COLE"},
        {"nin\u0303o", "ni\u00F1o"},
        {"\u0435\u0308\u043B\u043A\u0430", "\u0451\u043B\u043A\u0430"},  // ёлка
        {"\u03C5\u0301", "\u03CD"},                                      // ύ
        {"\u03B9\u0308\u0301", "\u0390"},                                // ΐ, two marks in turn
        {"u\u0308\u0304", "\u01D6"},                                     // ǖ, Latin Extended-B
        {"\u0301e", "\u0301e"},                                          // a mark with no letter
        {"q\u0301", "q\u0301"},                                          // no such letter
        {"\u00E9", "\u00E9"},                                            // already one
        {"a\xFF\u0301", "a\xFF\u0301"},                                  // a stray byte parts them
        {"", ""},
    };
    // Marks are taken in one after another: ι and the diaeresis give ϊ, and that with the acute
    // gives ΐ. A mark that finds no letter before it, or a pair that has no letter of its own,
    // stays as it was sent. A stray byte stands between letter and mark, so the two are not joined
    // across it.
    for (const auto& c : cases) EXPECT_EQ(UnicodeCase::Composed(c.sent), c.composed) << c.sent;
}

TEST(UnicodeCaseTest, WholeTextsKeepStrayBytes) {
    // ß becomes the capital sharp s and not SS. That takes three bytes instead of two, so a text
    // may change its length in bytes.
    EXPECT_EQ(UnicodeCase::ToUpper("stra\u00DFe \u0451\u043B\u043A\u0430"),
              "STRA\u1E9EE \u0401\u041B\u041A\u0410");
    // The first \xC3 is followed by a bracket, so it begins no character and is passed on
    // unchanged. The same value would be a lead byte before a continuation, as \xCE is here before
    // \xA3.
    EXPECT_EQ(UnicodeCase::ToLower("\xC3(\xCE\xA3"), "\xC3(\xCF\x83");
}

}  // namespace
