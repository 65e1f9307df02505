/*
 * Pins down how JsonReader turns JSON text into ints, texts and arrays, and the exact words of the
 * ReadError it raises on a refusal. A test parses a short text, then hands the tree and a key to
 * one of the static getters. Plain keys, optional keys, the reply envelope and array elements are
 * all held to the same int rule, so a change to that rule shows up in several tests at once. Array
 * faults must also carry the position of the bad element.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/JsonReader.h"

using QuizCore::JsonReader;
using QuizCore::ReadError;

namespace {

// Reads key "n" of the object text with the int rule; nullopt when the reader refuses it.
std::optional<int> IntOf(const std::string& objectText) {
    // Parsing happens inside the try too, so malformed JSON would also come back as nullopt. A
    // refusal case proves something about the int rule only if its text is valid JSON.
    try {
        return JsonReader::Int(JsonReader::Parse(objectText), "n");
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

// Hands back the fault's wording so that tests can compare it whole. A successful read yields a
// marker text instead, which matches no expected fault and so fails the comparison.
std::string FaultOf(const std::string& objectText, std::string_view key) {
    try {
        JsonReader::Int(JsonReader::Parse(objectText), key);
    } catch (const ReadError& e) {
        return e.what();
    }
    return "<no fault>";
}

}  // namespace

TEST(JsonReaderTest, IntRuleAcceptsNumbersAndDigitTexts) {
    // Blanks around a digit text are dropped, a plus sign is allowed, and leading zeros stay
    // decimal, so "007" is 7. The lowest int is spelled as a subtraction because the literal
    // 2147483648 does not fit an int before the minus is applied.
    const struct {
        const char* json;
        int expected;
    } cases[] = {
        {R"({"n":12})", 12},
        {R"({"n":"12"})", 12},
        {R"({"n":" 12 "})", 12},
        {R"({"n":"\t12\n"})", 12},
        {R"({"n":"007"})", 7},
        {R"({"n":-3})", -3},
        {R"({"n":"-3"})", -3},
        {R"({"n":"+3"})", 3},
        {R"({"n":45.0})", 45},  // what the writer makes of a whole float
        {R"({"n":0.0})", 0},
        {R"({"n":1e2})", 100},
        {R"({"n":2147483647})", 2147483647},
        {R"({"n":"-2147483648"})", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntOf(c.json), std::optional<int>(c.expected)) << c.json;
    }
}

TEST(JsonReaderTest, IntRuleRefusesWhatIsNotADecimal32BitInteger) {
    // A whole float is accepted as a number but not as text, hence "12.0" here. The large values
    // catch silent wrapping: 4294967308 is 2^32 + 12 and would turn into 12 if cut to 32 bits, and
    // 18446744073709551615 would turn into -1.
    const char* cases[] = {
        R"({"n":12.5})",         R"({"n":"12.5"})",
        R"({"n":"12.0"})",       R"({"n":"1a"})",
        R"({"n":""})",           R"({"n":"   "})",
        R"({"n":"-"})",          R"({"n":"1 2"})",
        R"({"n":"0x1F"})",       R"({"n":"--1"})",
        R"({"n":2147483648})",   R"({"n":-2147483649})",
        R"({"n":"4294967308"})", R"({"n":18446744073709551615})",
        R"({"n":1e20})",         R"({"n":true})",
        R"({"n":null})",         R"({"n":[1]})",
        R"({"n":{}})",           R"({})",
    };
    for (const char* c : cases) {
        EXPECT_EQ(IntOf(c), std::nullopt) << c;
    }
}

TEST(JsonReaderTest, ValueToTextRule) {
    // A whole float loses its fraction, so 50.0 reads as "50" while 12.5 stays "12.5". In the last
    // row the raw string keeps the escape as typed, so it is the JSON parser that must decode it
    // to UTF-8.
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"v":"abc"})", "abc"}, {R"({"v":""})", ""},
        {R"({"v":12})", "12"},     {R"({"v":-12})", "-12"},
        {R"({"v":50.0})", "50"},   {R"({"v":12.5})", "12.5"},
        {R"({"v":true})", "true"}, {R"({"v":"caf\u00e9"})", "café"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonReader::Text(JsonReader::Parse(c.json), "v"), c.expected) << c.json;
    }
}

TEST(JsonReaderTest, FaultsNameTheKey) {
    // A missing key and a null value are told apart, and so are a text that is no integer and one
    // that is too large. The last row has an array where the object should be, so the fault
    // describes the container as well as the key.
    const struct {
        const char* json;
        const char* key;
        const char* fault;
    } cases[] = {
        {R"({"a":1})", "package_price", R"(key "package_price" is missing)"},
        {R"({"package_price":null})", "package_price", R"(key "package_price" is null)"},
        {R"({"package_price":"1a"})", "package_price",
         R"(key "package_price": "1a" is not a decimal integer)"},
        {R"({"coins":"99999999999"})", "coins",
         R"(key "coins": "99999999999" is out of the 32-bit range)"},
        {R"({"coins":[]})", "coins", R"(key "coins" is an array, not a value)"},
        {R"([1,2])", "coins", R"(key "coins" expected in an object, found an array)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FaultOf(c.json, c.key), c.fault) << c.json;
    }
}

TEST(JsonReaderTest, OptionalKeysKeepDefaultsOnlyWhenAbsent) {
    const auto tree = JsonReader::Parse(R"({"present":"7","bad":"x"})");
    EXPECT_EQ(JsonReader::OptionalInt(tree, "absent"), 0);
    EXPECT_EQ(JsonReader::OptionalText(tree, "absent"), "");
    EXPECT_EQ(JsonReader::OptionalInt(tree, "present"), 7);
    // Present means read: a bad value under an optional key is still a fault.
    EXPECT_THROW(JsonReader::OptionalInt(tree, "bad"), ReadError);
}

// The result code follows the int rule, so 1, "1" and " 0 " are all accepted, but a reply without
// it is a fault rather than a default of 0.
TEST(JsonReaderTest, ReplyEnvelope) {
    const struct {
        const char* json;
        int code;
    } cases[] = {
        {R"({"ResultCode":1,"Message":"ok"})", 1},
        {R"({"ResultCode":"1","Message":"ok"})", 1},
        {R"({"ResultCode":" 0 ","Message":"ok"})", 0},
    };
    for (const auto& c : cases) {
        const auto reply = JsonReader::Parse(c.json);
        EXPECT_EQ(JsonReader::ResultCode(reply), c.code) << c.json;
        EXPECT_EQ(JsonReader::Message(reply), "ok") << c.json;
    }
    EXPECT_THROW(JsonReader::ResultCode(JsonReader::Parse(R"({"Message":"ok"})")), ReadError);
}

TEST(JsonReaderTest, TextThatIsNotJsonIsAReadError) {
    // The cases are an empty text, an unclosed object, a key without a value, a markup page and a
    // valid object with a trailing character. All must surface as ReadError, the type that callers
    // catch.
    for (const char* text : {"", "{", "{\"a\":}", "<html>", "{\"a\":1}x"}) {
        EXPECT_THROW(JsonReader::Parse(text), ReadError) << text;
    }
}

TEST(JsonReaderTest, ArraysAreReadElementByElement) {
    // Elements obey the single-value rules: 3 becomes the text "3", " 1 " becomes the int 1, and
    // an empty text is kept as an element instead of being skipped.
    const auto tree =
        JsonReader::Parse(R"({"s":["A","",3],"i":[1,"0"," 1 "],"bad":[0,"x"],"no":"1"})");
    EXPECT_EQ(JsonReader::Texts(tree, "s"), (std::vector<std::string>{"A", "", "3"}));
    EXPECT_EQ(JsonReader::Ints(tree, "i"), (std::vector<int>{1, 0, 1}));
    try {
        JsonReader::Ints(tree, "bad");
        // Without this line a call that throws nothing would let the test pass.
        ADD_FAILURE() << "bad element read";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), R"("bad"[1]: "x" is not a decimal integer)");
    }
    try {
        JsonReader::Texts(tree, "no");
        ADD_FAILURE() << "a text read as an array";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), R"(key "no" is a string, not an array)");
    }
}

TEST(JsonReaderTest, ForEachObjectPutsTheElementInFrontOfItsFault) {
    // The fault raised inside the callback knows just its own key; ForEachObject must catch it and
    // put "packages"[1] in front, counting from zero.
    const auto tree = JsonReader::Parse(R"({"packages":[{"id":"1"},{"id":null}],"mixed":[{},3]})");
    std::vector<std::string> seen;
    try {
        JsonReader::ForEachObject(tree, "packages", [&](const auto& element) {
            seen.push_back(JsonReader::Text(element, "id"));
        });
        ADD_FAILURE() << "null id read";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), R"("packages"[1]: key "id" is null)");
    }
    // The first element reached the callback before the second one failed, so callers must expect
    // partial results after a fault.
    EXPECT_EQ(seen, std::vector<std::string>{"1"});
    try {
        // The callback does nothing, so this fault can come only from the check on the element's
        // kind. The empty object at index 0 passes and the number at index 1 does not.
        JsonReader::ForEachObject(tree, "mixed", [](const auto&) {});
        ADD_FAILURE() << "a number taken as an object";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), R"("mixed"[1] is a number, not an object)");
    }
}
