/*
 * Copies question objects field by field into new records. Pack questions pass from
 * AppendQuestions through Read one at a time, while the quiz of the day has its own reader because
 * its required keys differ. A ReadError leaves either reader before the record is returned, so no
 * half-filled question reaches a caller.
 */
#include "core/QuestionReader.h"

#include "core/JsonReader.h"

namespace QuizCore {

std::shared_ptr<QuestionData> QuestionReader::Read(const nlohmann::json& question) {
    using R = JsonReader;
    auto data = std::make_shared<QuestionData>();
    data->question_id = R::Text(question, "question_id");
    data->question_image = R::Text(question, "question_image");
    data->question_image_name = R::Text(question, "question_image_name");
    data->answer = R::Text(question, "answer");
    data->sequence = R::Texts(question, "sequence");
    data->correct_answer = R::Texts(question, "correct_answer");
    data->randomize_character = R::Texts(question, "randomize_character");
    data->reveal_part = R::Ints(question, "reveal_part");
    data->sequence_fit = R::Texts(question, "sequence_fit");
    // Texts treats its key as required, so a file without this one has to skip the call; the
    // vector then stays empty.
    if (R::Has(question, "sequence_placed"))
        data->sequence_placed = R::Texts(question, "sequence_placed");
    return data;
}

std::shared_ptr<QuestionData> QuestionReader::ReadQuizOfTheDay(const nlohmann::json& question) {
    using R = JsonReader;
    auto data = std::make_shared<QuestionData>();
    data->question_id = R::Text(question, "question_id");
    data->question_image = R::Text(question, "question_image");
    // The value-to-text rule applies, so a reward_point of 50 and one of "50" both give "50".
    data->level = R::Text(question, "reward_point");
    data->answer = R::Text(question, "answer");
    data->sequence = R::Texts(question, "sequence");
    data->correct_answer = R::Texts(question, "correct_answer");
    data->randomize_character = R::Texts(question, "randomize_character");
    data->reveal_part = R::Ints(question, "reveal_part");
    return data;
}

void QuestionReader::AppendQuestions(const nlohmann::json& reply, QuestionList& list) {
    JsonReader::ForEachObject(reply, "questions", [&](const nlohmann::json& question) {
        // Read finishes before push_back runs, so a fault in the third element leaves two
        // questions added and is reported under questions[2].
        list.push_back(Read(question));
    });
}

}  // namespace QuizCore
