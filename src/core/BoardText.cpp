/*
 * Breaks answer and layout text into characters and pieces. The functions keep no state and return
 * copies, so results outlive the text passed in. Stepping and counting characters go through
 * Platform::Utf8, while splitting and replacing compare raw bytes.
 */
#include "core/BoardText.h"

#include "platform/render/Utf8.h"

namespace QuizView {

std::vector<std::string> BoardText::Characters(std::string_view text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Platform::Utf8::Step(text, i);
        characters.emplace_back(text.substr(i, n));
        i += n;
    }
    return characters;
}

std::size_t BoardText::Length(std::string_view text) {
    return Platform::Utf8::Length(text);
}

bool BoardText::IsWhiteSpace(std::string_view character) {
    if (character.size() == 1) {
        const char c = character[0];
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // The no-break space takes two bytes in UTF-8, so the single-byte test above cannot see it.
    return character == "\xC2\xA0";
}

bool BoardText::IsDigitsOnly(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::vector<std::string> BoardText::Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        // find matches an empty separator without moving start, so that case ends here with the
        // whole text as one piece.
        if (at == std::string_view::npos || separator.empty()) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string BoardText::ReplaceAll(std::string_view text, std::string_view from,
                                  std::string_view to) {
    std::string out;
    // An empty from would match at every start and the loop would never advance.
    if (from.empty()) return std::string(text);
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, at - start));
        out.append(to);
        // The search resumes in text, not in out, so inserted text is not replaced again: "aaa"
        // with "aa" to "b" gives "ba".
        start = at + from.size();
    }
}

}  // namespace QuizView
