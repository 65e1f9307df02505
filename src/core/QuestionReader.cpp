#include "core/QuestionReader.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/JsonReader.h"
#include "core/ReadError.h"

namespace QuizCore {

namespace {

std::string Answer(const nlohmann::json& question) {
    std::string answer = JsonReader::Text(question, "answer");
    if (answer.size() > QuestionReader::MaxAnswerBytes) {
        throw ReadError("\"answer\" has " + std::to_string(answer.size()) + " bytes, over the " +
                        std::to_string(QuestionReader::MaxAnswerBytes) + " a board can take");
    }
    return answer;
}

std::vector<std::string> Letters(const nlohmann::json& question, std::string_view key) {
    std::vector<std::string> letters = JsonReader::Texts(question, key);
    if (letters.size() > QuestionReader::MaxLetterEntries) {
        throw ReadError("\"" + std::string(key) + "\" has " + std::to_string(letters.size()) +
                        " entries, over the " + std::to_string(QuestionReader::MaxLetterEntries) +
                        " a board can take");
    }
    return letters;
}

}  // namespace

std::shared_ptr<QuestionData> QuestionReader::Read(const nlohmann::json& question) {
    using R = JsonReader;
    auto data = std::make_shared<QuestionData>();
    data->question_id = R::Text(question, "question_id");
    data->question_image = R::Text(question, "question_image");
    data->question_image_name = R::Text(question, "question_image_name");
    data->answer = Answer(question);
    data->sequence = Letters(question, "sequence");
    data->correct_answer = Letters(question, "correct_answer");
    data->randomize_character = Letters(question, "randomize_character");
    data->reveal_part = R::Ints(question, "reveal_part");
    data->sequence_fit = Letters(question, "sequence_fit");
    if (R::Has(question, "sequence_placed"))
        data->sequence_placed = Letters(question, "sequence_placed");
    return data;
}

std::shared_ptr<QuestionData> QuestionReader::ReadQuizOfTheDay(const nlohmann::json& question) {
    using R = JsonReader;
    auto data = std::make_shared<QuestionData>();
    data->question_id = R::Text(question, "question_id");
    data->question_image = R::Text(question, "question_image");
    data->level = R::Text(question, "reward_point");
    data->answer = Answer(question);
    data->sequence = Letters(question, "sequence");
    data->correct_answer = Letters(question, "correct_answer");
    data->randomize_character = Letters(question, "randomize_character");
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

bool QuestionReader::ReadList(const nlohmann::json& reply, QuestionList& list) {
    // Both keys of the envelope are the form's, Message first: a reply without it is broken.
    (void)JsonReader::Message(reply);
    if (JsonReader::ResultCode(reply) != 1) return false;
    list.clear();
    AppendQuestions(reply, list);
    return true;
}

}  // namespace QuizCore
