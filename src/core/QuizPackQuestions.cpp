/*
 * Wraps the questions in their envelope; hint_coin comes from the record's own copy, not from the
 * current UserGameData value.
 */
#include "core/QuizPackQuestions.h"

#include "core/JsonWriter.h"

void to_json(nlohmann::ordered_json& json, const QuizPackQuestions& file) {
    json = nlohmann::ordered_json::object();
    json["ResultCode"] = file.ResultCode;
    json["Message"] = file.Message;
    json["hint_coin"] = file.hint_coin;
    json["questions"] = QuizCore::JsonWriter::List(file.questions);
}
