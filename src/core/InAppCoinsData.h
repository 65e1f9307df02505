#pragma once
// One row of the coin store's amounts table; kept in memory only, its amounts go on into the
// preference keys InAppCoins0, InAppCoins1 ...
#include <nlohmann/json_fwd.hpp>
#include <string>

struct InAppCoinsData {
    std::string coin_id;  // from the reply key "buy_coin_id"
    int coins = 0;
};

void to_json(nlohmann::ordered_json& json, const InAppCoinsData& row);
