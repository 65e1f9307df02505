#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

class ContentUrls;
class Database;

// One user's view of the catalogue: packs not unlocked, started packs and completed packs, each a
// package object with the user's own progress. Starter packs count as unlocked for every user.
class PackLists {
  public:
    struct Lists {
        nlohmann::ordered_json packages = nlohmann::ordered_json::array();
        nlohmann::ordered_json yourPackages = nlohmann::ordered_json::array();
        nlohmann::ordered_json completedPackages = nlohmann::ordered_json::array();
    };

    // Not unlocked in catalogue order; started packs most recently played first; completed packs
    // in the order they were finished, the game's own order for them.
    static Lists ForUser(Database& db, std::int64_t userId, const ContentUrls& urls);

    // Whole percent as the game computes it: single precision, halves to the even neighbour.
    static int Percentage(std::int64_t attempted, std::int64_t total);
};
