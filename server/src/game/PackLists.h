#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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
    // Reads the offered packs, in catalogue order.
    PackLists(Database& db, const ContentUrls& urls);
    // Reads them again after the content changed. Requests under way finish on the packs they
    // started with; later ones see the new packs.
    void Reload(Database& db);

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

    struct Offer {
        std::vector<Pack> packs;
        // Where each offered pack is in packs.
        std::unordered_map<std::string, std::size_t> index;
        // Bytes of every pack's fixed parts together, to size a reply in one allocation.
        std::size_t fixedBytes = 0;
    };

    static std::shared_ptr<const Offer> Read(Database& db, const ContentUrls& urls);
    std::shared_ptr<const Offer> Current() const;
    static Lists ForUser(const Offer& offer, Database& db, std::int64_t userId);
    // Appends the package objects of one list, a JSON array, to out.
    static void Write(const Offer& offer, const std::vector<Placed>& list, std::string& out);

    const ContentUrls& urls_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Offer> offer_;
};
