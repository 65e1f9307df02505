#pragma once
// The text rules of the board. Answers are UTF-8; a "character" of an answer is one code point, so
// that an accented capital takes one slot and one tile like any other letter.
#include <string>
#include <string_view>
#include <vector>

namespace QuizView {

class BoardText {
  public:
    BoardText() = delete;

    // The characters of text, each as its UTF-8 bytes; a byte that starts no valid sequence is a
    // character of its own, so nothing of the text is dropped.
    static std::vector<std::string> Characters(std::string_view text);
    static std::size_t Length(std::string_view text);
    // A blank of the layout: ASCII white space or a no-break space.
    static bool IsWhiteSpace(std::string_view character);
    // True for "" and for a text of decimal digits only: such a sequence_fit entry is not solved.
    static bool IsDigitsOnly(std::string_view text);
    // Every piece between separators, empty pieces kept ("a  b" at " " gives a, "", b).
    static std::vector<std::string> Split(std::string_view text, std::string_view separator);
    static std::string ReplaceAll(std::string_view text, std::string_view from,
                                  std::string_view to);
};

}  // namespace QuizView
