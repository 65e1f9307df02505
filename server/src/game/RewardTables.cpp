/*
 * Turns the two constant reward tables into the JSON replies the game reads. Row ids are the array
 * positions plus one, so the order of the constants is part of what the game sees. DailyRewards
 * also adds the day's start and the current time from ServerDay.
 */
#include "game/RewardTables.h"

#include <string>

#include "game/ServerDay.h"

nlohmann::ordered_json RewardTables::DailyRewards(const ServerDay& day) {
    auto rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < DailyPoints.size(); ++i) {
        // Day 5 goes out as point_id "5" with points "50". The points are strings here, while
        // CoinAmounts sends its coins as numbers.
        rows.push_back({{"point_id", std::to_string(i + 1)},
                        {"day_count", std::to_string(i + 1)},
                        {"points", std::to_string(DailyPoints[i])},
                        {"created_on", ""}});
    }
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Reward points";
    reply["reward_points"] = std::move(rows);
    reply["today_timestamp"] = day.TodayStart();
    // The moment itself: the game counts reward days on the player's own calendar from it.
    reply["now_timestamp"] = day.Now();
    return reply;
}

nlohmann::ordered_json RewardTables::CoinAmounts() {
    auto rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < StoreCoins.size(); ++i) {
        // VideoRow counts from 0, so the video's 25 coins at position 5 carry buy_coin_id "6".
        rows.push_back({{"buy_coin_id", std::to_string(i + 1)}, {"coins", StoreCoins[i]}});
    }
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Coins list";
    reply["data"] = std::move(rows);
    return reply;
}
