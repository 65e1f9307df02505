/*
 * Turns the answer report into nested JSON, from PostScore through AnswerArray down to Answers,
 * with JsonWriter::List writing each level's records in order.
 */
#include "core/PostScore.h"

#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/UserData.h"

// Takes the id once, at construction, so UserData::id must be set before a report is made.
PostScore::PostScore()
    : user_id(QuizCore::JsonReader::ParseInt(QuizCore::UserData::id, "user_id")) {}

// Found by argument-dependent lookup, so it must stay in the namespace of Answers, here the global
// one.
void to_json(nlohmann::ordered_json& json, const Answers& answers) {
    json = nlohmann::ordered_json::object();
    json["question_id"] = answers.question_id;
    json["user_answer"] = answers.user_answer;
    json["is_skip"] = answers.is_skip;
    json["answered_on"] = answers.answered_on;
    json["is_attempt"] = answers.is_attempt;
}

void to_json(nlohmann::ordered_json& json, const AnswerArray& answers) {
    json = nlohmann::ordered_json::object();
    json["package_id"] = answers.package_id;
    json["answer"] = QuizCore::JsonWriter::List(answers.answer);
}

void to_json(nlohmann::ordered_json& json, const PostScore& report) {
    json = nlohmann::ordered_json::object();
    json["user_id"] = report.user_id;
    json["answer_array"] = QuizCore::JsonWriter::List(report.answer_array);
}
