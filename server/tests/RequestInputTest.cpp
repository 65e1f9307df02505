/*
 * Checks that RequestInput::Text hands back acceptable text unchanged and throws InputError for
 * the rest. Each sample is read through a one-field JSON object with a limit of 100, which all of
 * them stay far below, so only their content can get them refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "http/InputError.h"
#include "http/RequestInput.h"

namespace {

// Free text is well-formed UTF-8 without control characters, as the game reads UTF-8 itself.
TEST(RequestInputTest, FreeTextIsStrictUtf8WithoutControlCharacters) {
    // Overlong forms spend more bytes than a character needs: C0 AF would decode to a plain slash.
    // C2 85 is well-formed, so it has to be refused for the character it decodes to, U+0085.
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    } cases[] = {
        {"ascii", "Ada", true},
        {"two bytes", "caf\xC3\xA9", true},
        {"four bytes", "\xF0\x9F\x90\xB1", true},
        {"overlong", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "ab\xE2\x82", false},
        {"a stray continuation", "\x80", false},
        {"DEL", "a\x7F", false},
        {"a C1 control", "\xC2\x85", false},
        {"a line break", "a\nb", false},
    };
    for (const Case& c : cases) {
        const RequestInput input(nlohmann::json{{"name", c.text}}, "test");
        if (c.taken) {
            EXPECT_EQ(input.Text("name", 100), c.text) << c.name;
        } else {
            EXPECT_THROW(input.Text("name", 100), InputError) << c.name;
        }
    }
}

}  // namespace
