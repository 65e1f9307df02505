#pragma once
// Reads question objects into new QuestionData records, with the two key lists the game knows:
// a pack question (question list replies and a pack's question file) and the quiz of the day.
// List elements are appended in array order; every fault throws ReadError.
//
// A board has 24 slots and 24 pool letters, so a question far beyond that is refused here, while
// it is read, before any board is built for it: an answer over MaxAnswerBytes, or a letter array
// over MaxLetterEntries entries. Well under those, data the board cannot show is still placed as
// far as it goes.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/QuestionData.h"

namespace QuizCore {

class QuestionReader {
  public:
    QuestionReader() = delete;

    static constexpr std::size_t MaxAnswerBytes = 256;
    static constexpr std::size_t MaxLetterEntries = 64;

    // question_id, question_image, question_image_name, answer, then the arrays sequence,
    // correct_answer, randomize_character, reveal_part (ints) and sequence_fit; the board's
    // sequence_placed when present (a file saved by the board).
    static std::shared_ptr<QuestionData> Read(const nlohmann::json& question);

    // question_id, question_image, reward_point (kept as text in level), answer, then the arrays
    // sequence, correct_answer, randomize_character and reveal_part; question_image_name and
    // sequence_fit stay empty.
    static std::shared_ptr<QuestionData> ReadQuizOfTheDay(const nlohmann::json& question);

    // Appends one question per element of the reply's "questions" array, in order. A fault at
    // element i leaves elements 0..i-1 appended; the caller empties the list first.
    static void AppendQuestions(const nlohmann::json& reply, QuestionList& list);

    // The question list form (a question list reply, a pack's question file): Message, then
    // ResultCode; with 1 the list is emptied and refilled from "questions" and true returned.
    // Any other ResultCode returns false with the list as it was.
    static bool ReadList(const nlohmann::json& reply, QuestionList& list);
};

}  // namespace QuizCore
