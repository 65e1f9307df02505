/*
 * Writes one coin row as a JSON object, coin_id before coins.
 */
#include "core/InAppCoinsData.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::ordered_json& json, const InAppCoinsData& row) {
    json = nlohmann::ordered_json::object();
    json["coin_id"] = row.coin_id;
    json["coins"] = row.coins;
}
