#pragma once

#include <array>
#include <nlohmann/json.hpp>

class ServerDay;

// The two fixed tables the game fetches with a GET: coins per day of a daily reward streak, and
// the coin store's amounts, whose row 5 is the reward for a watched video.
class RewardTables {
  public:
    static constexpr std::array<int, 7> DailyPoints = {10, 20, 30, 40, 50, 75, 100};
    static constexpr std::array<int, 6> StoreCoins = {100, 250, 600, 1300, 3000, 25};
    static constexpr std::size_t VideoRow = 5;

    static nlohmann::ordered_json DailyRewards(const ServerDay& day);
    static nlohmann::ordered_json CoinAmounts();
};
