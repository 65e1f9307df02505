/*
 * Reads typed values out of a JSON tree and throws ReadError, naming the place, when something
 * does not fit. Object, Array, Text and Int go through Required, which refuses missing and null
 * keys. Integers are turned into text first and then parsed, so 45, 45.0 and "45" all read as 45.
 * The Optional forms fall back to an empty string or 0 only when Has finds no key; a key that is
 * present but null or malformed still throws.
 */
#include "core/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace QuizCore {

namespace {

// Built by appending: g++ 12 at -O3 warns (-Wrestrict, a false positive) on a chain of
// operator+ that starts with a short literal.
std::string Quoted(std::string_view key) {
    std::string text = "key \"";
    text.append(key).append("\"");
    return text;
}

// Names an array element in messages: key ids and index 2 give "ids"[2].
std::string Place(std::string_view key, std::size_t index) {
    std::string text = "\"";
    text.append(key).append("\"[").append(std::to_string(index)).append("]");
    return text;
}

// The blanks that a digit text may carry around it: space, tab and the line breaks.
bool IsBlank(char c) {
    // The range from '\t' to '\r' also takes in vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

JsonReader::Json JsonReader::Parse(std::string_view text) {
    // The last argument turns parser exceptions off, so that bad text comes back as a discarded
    // tree and callers meet only ReadError.
    Json tree = Json::parse(text.begin(), text.end(), nullptr, false);
    if (tree.is_discarded()) {
        throw ReadError("text is not valid JSON (" + std::to_string(text.size()) + " bytes)");
    }
    return tree;
}

std::string JsonReader::KindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "not a value";
    }
}

std::string JsonReader::ElementPlace(std::string_view key, std::size_t index) {
    return Place(key, index);
}

std::string JsonReader::ValueText(const Json& value, std::string_view key) {
    return ValueTextAt(value, Quoted(key));
}

int JsonReader::ParseInt(std::string_view text, std::string_view key) {
    return ParseIntAt(text, Quoted(key));
}

// Takes a finished label instead of a key, so that Texts and Ints can name a single element.
std::string JsonReader::ValueTextAt(const Json& value, const std::string& label) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        // Kept apart from the signed case: an unsigned value above the int64 maximum would turn
        // negative there.
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: {
            // nlohmann keeps 45.0 as a float and would print "45.0"; the rule wants "45".
            const double number = value.get<double>();
            // The bound keeps the cast within int64, whose maximum is about 9.22e18. 45.5 fails
            // the whole-number test and is dumped as "45.5", which ParseIntAt then refuses.
            if (std::isfinite(number) && number == std::trunc(number) &&
                std::fabs(number) < 9.0e18) {
                return std::to_string(static_cast<std::int64_t>(number));
            }
            return value.dump();
        }
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        default:
            throw ReadError(label + " is " + KindName(value) + ", not a value");
    }
}

int JsonReader::ParseIntAt(std::string_view text, const std::string& label) {
    std::string_view digits = text;
    while (!digits.empty() && IsBlank(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && IsBlank(digits.back())) digits.remove_suffix(1);
    // Builds the error and leaves the throw to the caller; it quotes the text as given, blanks
    // included.
    const auto refuse = [&](const char* why) {
        return ReadError(label + ": \"" + std::string(text) + "\" is " + why);
    };
    bool negative = false;
    // One sign at most is removed. "+-5" leaves "-5", which the digit test refuses, and a lone "-"
    // leaves nothing and is refused as empty.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) throw refuse("not a decimal integer");
    for (char c : digits) {
        if (c < '0' || c > '9') throw refuse("not a decimal integer");
    }
    // Parsed as a magnitude in 64 bits first so that -2147483648 is accepted and anything
    // beyond 32 bits is refused instead of wrapping.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The limit is 2147483648 for a negative number and 2147483647 otherwise, so "2147483648"
    // without a minus is refused. Digits too many even for 64 bits set error instead.
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<std::int32_t>::max()};
    if (error != std::errc{} || end != digits.data() + digits.size() || magnitude > limit) {
        throw refuse("out of the 32-bit range");
    }
    // Negated as a signed 64-bit number, because 2147483648 does not fit in a 32-bit int before
    // the minus is applied.
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<int>(value);
}

bool JsonReader::Has(const Json& parent, std::string_view key) {
    // A parent that is not an object simply has no keys. A key holding null counts as present, so
    // the Optional forms pass it on to Required, which throws.
    return parent.is_object() && parent.find(key) != parent.end();
}

// The result refers into parent, so parent must outlive it; Object and Array pass the same
// reference on.
const JsonReader::Json& JsonReader::Required(const Json& parent, std::string_view key) {
    if (!parent.is_object()) {
        throw ReadError(Quoted(key) + " expected in an object, found " + KindName(parent));
    }
    const auto it = parent.find(key);
    if (it == parent.end()) throw ReadError(Quoted(key) + " is missing");
    if (it->is_null()) throw ReadError(Quoted(key) + " is null");
    return *it;
}

const JsonReader::Json& JsonReader::Object(const Json& parent, std::string_view key) {
    const Json& value = Required(parent, key);
    if (!value.is_object())
        throw ReadError(Quoted(key) + " is " + KindName(value) + ", not an object");
    return value;
}

const JsonReader::Json& JsonReader::Array(const Json& parent, std::string_view key) {
    const Json& value = Required(parent, key);
    if (!value.is_array())
        throw ReadError(Quoted(key) + " is " + KindName(value) + ", not an array");
    return value;
}

std::string JsonReader::Text(const Json& parent, std::string_view key) {
    return ValueText(Required(parent, key), key);
}

int JsonReader::Int(const Json& parent, std::string_view key) {
    return ParseInt(Text(parent, key), key);
}

std::string JsonReader::OptionalText(const Json& parent, std::string_view key) {
    return Has(parent, key) ? Text(parent, key) : std::string();
}

int JsonReader::OptionalInt(const Json& parent, std::string_view key) {
    // An absent key and a stored 0 look alike to the caller; Has tells them apart.
    return Has(parent, key) ? Int(parent, key) : 0;
}

std::vector<std::string> JsonReader::Texts(const Json& parent, std::string_view key) {
    const Json& array = Array(parent, key);
    std::vector<std::string> texts;
    texts.reserve(array.size());
    // One bad element throws, so a partial list is never returned.
    for (std::size_t i = 0; i < array.size(); ++i)
        texts.push_back(ValueTextAt(array[i], Place(key, i)));
    return texts;
}

std::vector<int> JsonReader::Ints(const Json& parent, std::string_view key) {
    const Json& array = Array(parent, key);
    std::vector<int> ints;
    ints.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        // Used for both steps, so that a wrong kind and a bad number are reported at the same
        // element.
        const std::string place = Place(key, i);
        ints.push_back(ParseIntAt(ValueTextAt(array[i], place), place));
    }
    return ints;
}

}  // namespace QuizCore
