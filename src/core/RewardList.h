#pragma once
// The daily reward table as the server sends it and DailyReward.json keeps it: RewardList with one
// RewardsData per day. One header because a row is never read or written outside its table.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

struct RewardsData {
    std::string point_id;
    std::string day_count;
    std::string points;      // coins of that day, decimal digits
    std::string created_on;  // never filled; written as ""
};

struct RewardList {
    std::string ResultCode = "1";
    std::string Message = "Packages list";
    std::vector<std::shared_ptr<RewardsData>> reward_points;
};

void to_json(nlohmann::ordered_json& json, const RewardsData& day);
void to_json(nlohmann::ordered_json& json, const RewardList& table);
