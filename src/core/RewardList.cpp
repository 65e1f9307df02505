/*
 * Writes the reward table, passing each day through the RewardsData overload in list order. A null
 * entry is written as null rather than skipped, so later days keep their positions.
 */
#include "core/RewardList.h"

#include "core/JsonWriter.h"

void to_json(nlohmann::ordered_json& json, const RewardsData& day) {
    json = nlohmann::ordered_json::object();
    json["point_id"] = day.point_id;
    json["day_count"] = day.day_count;
    json["points"] = day.points;
    json["created_on"] = day.created_on;
}

void to_json(nlohmann::ordered_json& json, const RewardList& table) {
    json = nlohmann::ordered_json::object();
    json["ResultCode"] = table.ResultCode;
    json["Message"] = table.Message;
    json["reward_points"] = QuizCore::JsonWriter::List(table.reward_points);
}
