/*
 * Writes the stored catalogue, one array per list in list order; a list without packs becomes [],
 * so all three keys are present.
 */
#include "core/QuizPack.h"

#include "core/JsonWriter.h"

void to_json(nlohmann::ordered_json& json, const QuizPack& file) {
    json = nlohmann::ordered_json::object();
    json["ResultCode"] = file.ResultCode;
    json["Message"] = file.Message;
    json["packages"] = QuizCore::JsonWriter::List(file.packages);
    json["your_packages"] = QuizCore::JsonWriter::List(file.your_packages);
    json["completed_packages"] = QuizCore::JsonWriter::List(file.completed_packages);
}
