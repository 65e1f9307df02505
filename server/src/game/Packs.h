#pragma once

#include <nlohmann/json.hpp>
#include <string>

class ContentUrls;
class PackLists;
class Database;
class RequestInput;

// The catalogue lists, a pack's question list and the unlock report.
class Packs {
  public:
    // Most packs the game reports in one unlock body; it sends exactly one.
    static constexpr std::size_t MaxUnlocksPerReport = 100;

    Packs(const ContentUrls& urls, const PackLists& lists);

    // The reply as JSON text.
    std::string Catalogue(const RequestInput& input, Database& db) const;
    // Only for a pack the user has unlocked: the list holds the answers.
    nlohmann::ordered_json Questions(const RequestInput& input, Database& db) const;
    // Records the packs as the user's own. Progress is the server's, counted from stored
    // answers, so the counts the game sends along are checked but not taken over.
    nlohmann::ordered_json Unlock(const RequestInput& input, Database& db) const;

  private:
    const ContentUrls& urls_;
    const PackLists& lists_;
};
