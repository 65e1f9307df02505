/*
 * Turns a form or JSON body into one JSON object and lets callers pull typed fields out of it by
 * key. FromForm stores every value as a string while FromJson keeps the parsed types, so most
 * readers go through ValueText, which brings both to text before their own checks. Value is the
 * lookup behind every reader, so a missing or null field fails there in one way. Objects hands out
 * nested instances that carry their path, so an error names the full place of a field. The readers
 * change nothing and can be called in any order.
 */
#include "http/RequestInput.h"

#include <utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "http/HttpServer.h"
#include "http/InputError.h"

namespace {

constexpr int MaxNesting = 8;

// The result is a view into the caller's text, which has to outlive it. Only spaces and tabs go; a
// text of nothing else gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Empty text is refused here, since find_first_not_of would report npos for it as well.
bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// nlohmann's parser is iterative but deep trees are still costly to build and destroy; no body
// the game sends nests deeper than four levels.
bool NestsTooDeep(std::string_view body) {
    // Counts open brackets in one pass without building anything: eight levels pass, the ninth
    // opening bracket is refused.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // Brackets inside a string are data and must not count. A backslash skips the next
        // character, so an escaped quote does not end the string.
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MaxNesting) return true;
        } else if (c == '}' || c == ']') {
            // A stray closing bracket can take the depth below zero; the parser then refuses the
            // body at that bracket.
            --depth;
        }
    }
    return false;
}

// Accepts well-formed UTF-8 (utfcpp's reading: no overlong form, no surrogate, nothing past
// U+10FFFF) without C0/C1 control characters or DEL.
bool IsCleanUtf8(std::string_view text) {
    // Validation has to come first, because the unchecked decoding below does not test for broken
    // or cut-off sequences.
    if (!utf8::is_valid(text.begin(), text.end())) return false;
    for (auto it = text.begin(); it != text.end();) {
        const std::uint32_t code = utf8::unchecked::next(it);
        // Tab and newline are refused too. The bytes C2 85 decode to U+0085 and fail, while C2 A0
        // decodes to U+00A0 and passes.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    }
    return true;
}

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._:@+/=-").find(c) != std::string_view::npos;
}

// One name or value of a URL-encoded form: '+' is a blank, %XX a byte; a stray '%' stays as it is.
std::string FormDecode(std::string_view text) {
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // One pass, so decoded output is not decoded again: "%2541" becomes "%41", not "A".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // Both hex digits must exist and be valid before the escape is taken. "%41" gives 4 *
            // 16 + 1 = 65, the letter A; a trailing "%4" is copied as it stands.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

RequestInput RequestInput::FromForm(const HttpRequest& request) {
    nlohmann::json object = nlohmann::json::object();
    // A prefix match, so that parameters after the media type, such as a charset, are accepted.
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0) {
        return RequestInput(std::move(object), "");
    }
    std::string_view body = request.body;
    while (!body.empty()) {
        // Without a further '&' find gives npos, which min turns into the rest of the body; the
        // same clamp below keeps remove_prefix within bounds. "a=1&&b=2" yields a, an empty pair
        // that is skipped, and b.
        const auto end = std::min(body.find('&'), body.size());
        const auto pair = body.substr(0, end);
        body.remove_prefix(std::min(end + 1, body.size()));
        if (pair.empty()) continue;
        // Only the first '=' separates, so later ones belong to the value. Without any, the whole
        // pair is the name and the value is empty.
        const auto eq = pair.find('=');
        const auto key = FormDecode(pair.substr(0, eq));
        const auto value =
            eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        // Compared after decoding, so "ab=1&%61b=2" is a duplicate. Refusing it avoids silently
        // choosing one of the two values.
        if (object.contains(key)) throw InputError("field " + key + " given more than once");
        object[key] = value;
    }
    return RequestInput(std::move(object), "");
}

RequestInput RequestInput::FromJson(std::string_view body) {
    // Runs before the parser, so that a deep tree is never built.
    if (NestsTooDeep(body)) throw InputError("JSON body nested too deeply");
    // With exceptions off, the parser reports bad input as a discarded value, which becomes an
    // InputError below instead of the library's own exception.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw InputError("malformed JSON body");
    if (!parsed.is_object()) throw InputError("JSON body must be an object");
    return RequestInput(std::move(parsed), "");
}

RequestInput::RequestInput(nlohmann::json object, std::string path)
    : object_(std::move(object)), path_(std::move(path)) {}

// Gives the field's name for messages: "id" at the top level, "items[2].id" inside the third entry
// of an array called items.
std::string RequestInput::Name(const char* key) const {
    return path_.empty() ? std::string(key) : path_ + "." + key;
}

bool RequestInput::Has(const char* key) const {
    const auto it = object_.find(key);
    return it != object_.end() && !it->is_null();
}

// The reference points into object_ and is valid only as long as this object is.
const nlohmann::json& RequestInput::Value(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) throw InputError("missing field " + Name(key));
    return *it;
}

// Floats, booleans, arrays and objects are refused: 5 and "5" both give "5", but 5.0 and true
// throw.
std::string RequestInput::ValueText(const char* key) const {
    const auto& value = Value(key);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    throw InputError(Name(key) + " must be a text or a whole number");
}

// Parses a view into the local text, which therefore has to stay alive until the end. The whole
// trimmed text must be consumed, so "12x" and "1 2" fail; both bounds are inclusive.
std::int64_t RequestInput::Int(const char* key, std::int64_t min, std::int64_t max) const {
    const std::string text = ValueText(key);
    const auto digits = TrimBlanks(text);
    std::int64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // from_chars moves ptr past all digits even when the number overflows, so a 30-digit number
    // passes this test and gets the range message below.
    if (digits.empty() || ec == std::errc::invalid_argument || ptr != end) {
        throw InputError(Name(key) + " must be a whole number");
    }
    if (ec == std::errc::result_out_of_range || value < min || value > max) {
        throw InputError(Name(key) + " must be between " + std::to_string(min) + " and " +
                         std::to_string(max));
    }
    return value;
}

std::int64_t RequestInput::UserId() const {
    return Int("user_id", 1, std::numeric_limits<std::int32_t>::max());
}

// The digits are returned as text with leading zeros kept. Eighteen digits always fit a signed
// 64-bit integer, whose maximum has nineteen.
std::string RequestInput::Id(const char* key) const {
    const std::string text = ValueText(key);
    const auto id = TrimBlanks(text);
    if (!IsDigits(id) || id.size() > 18) throw InputError(Name(key) + " must be decimal digits");
    return std::string(id);
}

// Nothing is trimmed here: a blank at either end is refused like any other character outside the
// set.
std::string RequestInput::Token(const char* key, std::size_t maxBytes, bool allowEmpty) const {
    std::string text = ValueText(key);
    if (text.empty() && !allowEmpty) throw InputError(Name(key) + " must not be empty");
    if (text.size() > maxBytes) {
        throw InputError(Name(key) + " is longer than " + std::to_string(maxBytes) + " bytes");
    }
    for (char c : text) {
        if (!IsTokenChar(c)) {
            throw InputError(Name(key) + " may hold only letters, digits and ._:@+/=-");
        }
    }
    return text;
}

// The limit counts bytes, not characters, so an accented letter may use up two. An empty text is
// accepted.
std::string RequestInput::Text(const char* key, std::size_t maxBytes) const {
    std::string text = ValueText(key);
    if (text.size() > maxBytes) {
        throw InputError(Name(key) + " is longer than " + std::to_string(maxBytes) + " bytes");
    }
    if (!IsCleanUtf8(text)) {
        throw InputError(Name(key) + " must be UTF-8 text without control characters");
    }
    return text;
}

std::string RequestInput::Timestamp(const char* key) const {
    std::string text = ValueText(key);
    // yyyy-MM-ddTHH:mm:ss: digits everywhere but the separators.
    static constexpr std::string_view Shape = "dddd-dd-ddTdd:dd:dd";
    // The length test comes first and guards the loop: a text of another length never enters it,
    // so text[i] stays in range.
    bool ok = text.size() == Shape.size();
    for (std::size_t i = 0; ok && i < Shape.size(); ++i) {
        ok = Shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == Shape[i];
    }
    if (!ok) throw InputError(Name(key) + " must be a time of the form yyyy-MM-ddTHH:mm:ss");
    return text;
}

// Goes through ValueText, so the JSON numbers 0 and 1 work as well, but JSON true and false are
// refused.
bool RequestInput::Flag(const char* key) const {
    const std::string text = ValueText(key);
    const auto flag = TrimBlanks(text);
    if (flag == "0") return false;
    if (flag == "1") return true;
    throw InputError(Name(key) + " must be \"0\" or \"1\"");
}

// Reads the value itself instead of using ValueText, which would refuse a JSON float such as 45.5.
double RequestInput::Decimal(const char* key, double max) const {
    const auto& value = Value(key);
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
    } else if (value.is_number()) {
        text = value.dump();
    } else {
        throw InputError(Name(key) + " must be a number");
    }
    const auto number = TrimBlanks(text);
    double result = 0;
    const auto* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, result);
    // from_chars also accepts "nan" and "inf". NaN compares false with both bounds, so without
    // isfinite it would pass as a valid number.
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(result) || result < 0 ||
        result > max) {
        throw InputError(Name(key) + " must be a number from 0 to " +
                         std::to_string(static_cast<long long>(max)));
    }
    return result;
}

// The count is checked before any entry is copied. Each result owns a copy of its entry, so it
// stays usable after this object is gone.
std::vector<RequestInput> RequestInput::Objects(const char* key, std::size_t minCount,
                                                std::size_t maxCount) const {
    const auto& value = Value(key);
    if (!value.is_array()) throw InputError(Name(key) + " must be an array");
    if (value.size() < minCount || value.size() > maxCount) {
        throw InputError(Name(key) + " must hold " + std::to_string(minCount) + " to " +
                         std::to_string(maxCount) + " entries");
    }
    std::vector<RequestInput> objects;
    objects.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string path = Name(key) + "[" + std::to_string(i) + "]";
        if (!value[i].is_object()) throw InputError(path + " must be an object");
        objects.emplace_back(value[i], path);
    }
    return objects;
}
