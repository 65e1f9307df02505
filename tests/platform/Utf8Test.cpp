/*
 * Walks byte strings character by character and checks that decoding, stepping, walking back,
 * counting and validating all agree on where characters begin and end. A byte that belongs to no
 * well-formed sequence counts as one character, Invalid, so broken text can still be walked to its
 * end. Well-formed text must also come out the same when it is encoded again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Utf8.h"

namespace {

using Platform::Utf8;

// Every byte string the game meets (entry names of archives, typed text, board answers, request
// bodies) is read by these rules.
TEST(Utf8Test, WellFormedSequencesOnlyEachStrayByteACharacterOfItsOwn) {
    // The text is a std::string so that it can hold a NUL; that case gives its length of 3, as a
    // plain literal would end after the a.
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        std::vector<char32_t> decoded;  // Invalid for a stray byte
    } cases[] = {
        {"ascii", "aZ", true, {'a', 'Z'}},
        {"NUL is a character", std::string("a\0b", 3), true, {'a', 0, 'b'}},
        {"two bytes", "\xC3\xA9", true, {0xE9}},
        {"three bytes", "\xE2\x82\xAC", true, {0x20AC}},
        {"four bytes", "\xF0\x9F\x90\xB1", true, {0x1F431}},
        {"the last code point", "\xF4\x8F\xBF\xBF", true, {0x10FFFF}},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80",
         false,
         {Utf8::Invalid, Utf8::Invalid, Utf8::Invalid, Utf8::Invalid}},
        {"overlong two bytes", "\xC0\xAF", false, {Utf8::Invalid, Utf8::Invalid}},
        {"overlong three bytes",
         "\xE0\x80\xAF",
         false,
         {Utf8::Invalid, Utf8::Invalid, Utf8::Invalid}},
        {"a surrogate", "\xED\xA0\x80", false, {Utf8::Invalid, Utf8::Invalid, Utf8::Invalid}},
        {"cut short at the end", "a\xE2\x82", false, {'a', Utf8::Invalid, Utf8::Invalid}},
        {"a stray continuation",
         "\x80"
         "b",
         false,
         {Utf8::Invalid, 'b'}},
        {"a lead byte before ascii",
         "\xC3"
         "a",
         false,
         {Utf8::Invalid, 'a'}},
        {"0xFF", "\xFF", false, {Utf8::Invalid}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::IsValid(c.text), c.valid) << c.name;
        std::vector<char32_t> decoded;
        std::string again;
        for (std::size_t i = 0; i < c.text.size();) {
            std::size_t length = 0;
            const char32_t cp = Utf8::Decode(c.text, i, length);
            decoded.push_back(cp);
            EXPECT_EQ(length, Utf8::Step(c.text, i)) << c.name;
            // Invalid stands for a byte and not for a code point, so it is not encoded. The result
            // is therefore compared only for valid texts.
            if (cp != Utf8::Invalid) Utf8::Append(cp, again);
            // Walking back from where this character ends lands where it starts.
            EXPECT_EQ(Utf8::Back(c.text, i + length), i) << c.name << " at " << i;
            // A stray byte has length 1: "a\xE2\x82" is walked in three steps, to 1, 2 and 3. A
            // length of 0 would keep this loop from ending.
            i += length;
        }
        EXPECT_EQ(decoded, c.decoded) << c.name;
        EXPECT_EQ(Utf8::Length(c.text), c.decoded.size()) << c.name;
        if (c.valid) {
            EXPECT_EQ(again, c.text) << c.name << ": encoded back";
        }
    }
}

TEST(Utf8Test, NoSequenceIsMadeForASurrogateOrPastTheLastCodePoint) {
    std::string out;
    // Neither call may add anything, not even a replacement character, so out stays empty after
    // both.
    Utf8::Append(0xD800, out);
    Utf8::Append(0x110000, out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Utf8::SequenceLength("abc", 3), 0u) << "the end starts nothing";
}

}  // namespace
