/*
 * Turns a question and its board state into one JSON object. The keys QuestionReader::Read
 * requires are written even when their values are empty, as "" or [], so a saved question can be
 * read back.
 */
#include "core/QuestionData.h"

#include <nlohmann/json.hpp>

namespace QuizCore {

void to_json(nlohmann::ordered_json& json, const QuestionData& question) {
    json = nlohmann::ordered_json::object();
    json["question_id"] = question.question_id;
    json["package_id"] = question.package_id;
    json["question_image"] = question.question_image;
    json["question_image_name"] = question.question_image_name;
    json["answer"] = question.answer;
    // Read does not take back level, level_name or package_id, so they are empty after a save and
    // reload.
    json["level"] = question.level;
    json["level_name"] = question.level_name;
    json["sequence"] = question.sequence;
    json["correct_answer"] = question.correct_answer;
    json["randomize_character"] = question.randomize_character;
    json["reveal_part"] = question.reveal_part;
    json["sequence_fit"] = question.sequence_fit;
    // Written only when it holds something, so a file without placed letters reads as before.
    if (!question.sequence_placed.empty()) json["sequence_placed"] = question.sequence_placed;
}

}  // namespace QuizCore
