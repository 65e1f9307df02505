#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

class ContentUrls;
class Database;

// One user's view of the catalogue: packs not unlocked, started packs and completed packs, each a
// package object with the user's own progress. Starter packs count as unlocked for every user.
//
// The catalogue is asked for at every start of the game and after every download, and most of
// each package object is the same for every user. So each pack's object is written out once, when
// the content is loaded, in two parts around the user's own fields (total_attemping, percentage,
// is_unlocked); a request reads only the user's rows and joins the parts.
class PackLists {
  public:
    // Reads the offered packs, in catalogue order. Call again after the content changes.
    PackLists(Database& db, const ContentUrls& urls);

    // The whole catalogue reply, as the JSON text the game stores as its pack list. Not
    // unlocked in catalogue order; started packs most recently played first; completed packs in
    // the order they were finished, the game's own order for them.
    std::string CatalogueReply(Database& db, std::int64_t userId) const;
    // The started packs alone, for the user record.
    nlohmann::ordered_json YourPackages(Database& db, std::int64_t userId) const;

    // Whole percent as the game computes it: single precision, halves to the even neighbour.
    static int Percentage(std::int64_t attempted, std::int64_t total);

  private:
    struct Pack {
        std::string id;
        std::int64_t total = 0;
        bool starter = false;
        std::string head;  // from "{" up to and including "total_attemping":
        std::string tail;  // from "hint_coin" to "}"
    };
    struct Placed;
    struct Lists {
        std::vector<Placed> locked;
        std::vector<Placed> started;
        std::vector<Placed> completed;
    };

    Lists ForUser(Database& db, std::int64_t userId) const;
    // Appends the package objects of one list, a JSON array, to out.
    void Write(const std::vector<Placed>& list, std::string& out) const;

    std::vector<Pack> packs_;
    // Where each offered pack is in packs_.
    std::unordered_map<std::string, std::size_t> index_;
    // Bytes of every pack's fixed parts together, to size a reply in one allocation.
    std::size_t fixedBytes_ = 0;
};
