/*
 * Checks, walks, decodes and writes UTF-8. SequenceLength alone decides what is well formed; Step,
 * Back, Decode, Length and IsValid build on its answer, so they agree on where characters begin.
 * Append goes the other way, from code point to bytes.
 */
#include "platform/render/Utf8.h"

namespace Platform {

std::size_t Utf8::SequenceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        // Continuation bytes (0x80 to 0xBF), 0xC0 and 0xC1, which could only start overlong forms,
        // and leads above 0xF4.
        return 0;
    }
    // Must come before the later bytes are read: a sequence cut off by the end of the text counts
    // as none.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    return length;
}

std::size_t Utf8::Step(std::string_view text, std::size_t at) {
    const std::size_t length = SequenceLength(text, at);
    return length == 0 ? 1 : length;
}

// At most one length can match, since every byte of a sequence after its lead is a continuation
// byte and cannot be a lead itself. With é (C3 A9) before `at`, length 2 matches. ASCII and stray
// bytes match none and step back by one.
std::size_t Utf8::Back(std::string_view text, std::size_t at) {
    // A sequence is at most four bytes: the one that ends at `at` starts within the four before.
    for (std::size_t length = 2; length <= 4 && length <= at; ++length)
        if (SequenceLength(text, at - length) == length) return at - length;
    return at - 1;
}

char32_t Utf8::Decode(std::string_view text, std::size_t at, std::size_t& length) {
    const std::size_t n = SequenceLength(text, at);
    length = n == 0 ? 1 : n;
    if (n == 0) return Invalid;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (n == 1) return lead;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return cp;
}

std::size_t Utf8::Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += Step(text, i)) ++count;
    return count;
}

bool Utf8::IsValid(std::string_view text) {
    // An empty text is valid.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void Utf8::Append(char32_t cp, std::string& out) {
    // This also drops Invalid, so a failed Decode passed on here adds nothing.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // The top 4 bits go in the lead and 6 in each byte after it: 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace Platform
