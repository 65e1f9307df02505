/*
 * Sorts the offered packs into a user's locked, started and completed lists and writes them as
 * JSON. Read prepares an immutable Offer with each pack's fixed text; Reload swaps in a new one
 * under the mutex, while a request holds the one it got from Current. ForUser lays the user's rows
 * over that Offer, and Write joins the fixed text with the user's numbers. Positions in the lists
 * refer to one Offer, so the same Offer has to be passed to ForUser and to Write.
 */
#include "game/PackLists.h"

#include <algorithm>
#include <cmath>

#include "game/ContentUrls.h"
#include "store/Database.h"

namespace {

// Writes compact JSON on one line. Invalid UTF-8 in a stored name or description becomes the
// replacement character; with the library's default handler it would throw and the whole catalogue
// would fail to load.
std::string Dump(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// One pack as a single user sees it. index is a position in Offer::packs and means nothing in
// another Offer. completedSeq starts at the largest value, so a completed pack without a stored
// number sorts last.
struct PackLists::Placed {
    std::size_t index = 0;
    std::int64_t attempted = 0;
    bool unlocked = false;
    std::int64_t lastActivity = 0;
    std::int64_t completedSeq = INT64_MAX;
};

// A total of zero or less gives 0 before any division. 1 of 8 is 12.5 and stays at 12, 3 of 8 is
// 37.5 and becomes 38, and 2 of 3 becomes 67.
int PackLists::Percentage(std::int64_t attempted, std::int64_t total) {
    if (total <= 0) return 0;
    const float exact = static_cast<float>(attempted) / static_cast<float>(total) * 100.0f;
    const float floor = std::floor(exact);
    const float fraction = exact - floor;
    int result = static_cast<int>(floor);
    if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) ++result;
    return result;
}

PackLists::PackLists(Database& db, const ContentUrls& urls) : urls_(urls), offer_(Read(db, urls)) {}

void PackLists::Reload(Database& db) {
    // The database is read before the lock is taken, so requests wait for the pointer swap and not
    // for the query. If the read throws, the old offer stays in place.
    auto offer = Read(db, urls_);
    std::lock_guard lock(mutex_);
    offer_ = std::move(offer);
}

// The returned pointer shares ownership, so an Offer lives on after Reload has replaced it until
// the last request using it ends.
std::shared_ptr<const PackLists::Offer> PackLists::Current() const {
    std::lock_guard lock(mutex_);
    return offer_;
}

std::shared_ptr<const PackLists::Offer> PackLists::Read(Database& db, const ContentUrls& urls) {
    auto offer = std::make_shared<Offer>();
    // The left join keeps packs without a language row, which then count as English.
    auto query = db.Prepare(R"sql(
        SELECT p.id, p.name, p.slug, p.other_name, p.description, p.price, p.hint_coin,
               p.hint_advertise_coin, p.total_question, p.starter, COALESCE(l.language, 'en')
        FROM packs p LEFT JOIN pack_languages l ON l.pack_id = p.id
        WHERE p.active = 1 ORDER BY p.sort_order)sql");
    while (query.Step()) {
        const std::string slug = query.Text(2);
        Pack pack;
        pack.id = query.Text(0);
        pack.total = query.Int(8);
        pack.starter = query.Int(9) != 0;

        nlohmann::ordered_json head;
        head["package_id"] = pack.id;
        head["package_name"] = query.Text(1);
        head["package_slug"] = slug;
        head["package_image"] = urls.PackImage(slug);
        head["package_thumbnail_image"] = urls.Thumbnail(slug);
        head["package_image_name"] = slug + ".jpg";
        head["package_other_name"] = query.Text(3);
        head["zip_path"] = urls.Archive(slug);
        head["package_description"] = query.Text(4);
        head["package_type"] = "";
        head["package_price"] = query.Int(5);
        head["total_question"] = pack.total;
        pack.head = Dump(head);
        // Turns {...} into {...,"total_attemping": so that Write can put the number right behind
        // it. This relies on the compact form from Dump, whose last character is the brace.
        pack.head.back() = ',';  // the closing brace
        pack.head += "\"total_attemping\":";

        nlohmann::ordered_json tail;
        tail["hint_coin"] = query.Int(6);
        tail["hint_advertise_coin"] = query.Int(7);
        // Not a key of the game's pack reader, which passes over keys it does not know: a newer
        // game offers packs in the player's language first.
        tail["language"] = query.Text(10);
        pack.tail = Dump(tail).substr(1);  // without the opening brace
        offer->fixedBytes += pack.head.size() + pack.tail.size();
        // Taken before push_back, while size() is still the position the pack is about to get.
        offer->index.emplace(pack.id, offer->packs.size());
        offer->packs.push_back(std::move(pack));
    }
    return offer;
}

// Every pack starts as locked, or unlocked if it is a starter, and the user's rows are then laid
// over that. Having a row at all is what unlocks a pack, even with nothing answered.
PackLists::Lists PackLists::ForUser(const Offer& offer, Database& db, std::int64_t userId) {
    const auto& packs = offer.packs;
    std::vector<Placed> placed(packs.size());
    for (std::size_t i = 0; i < packs.size(); ++i) {
        placed[i].index = i;
        placed[i].unlocked = packs[i].starter;
    }
    auto query = db.Prepare(R"sql(
        SELECT pack_id, answered, last_activity, completed_seq FROM user_packs
        WHERE user_id = ?1)sql");
    query.Bind(1, userId);
    while (query.Step()) {
        // Rows of packs no longer offered are kept for their answers but not listed.
        const auto found = offer.index.find(query.Text(0));
        if (found == offer.index.end()) continue;
        auto& pack = placed[found->second];
        pack.unlocked = true;
        // The stored count can exceed the total, for instance after a pack shrank. 12 answered of
        // 10 counts as 10, so the percentage stops at 100.
        pack.attempted = std::min(query.Int(1), packs[found->second].total);
        pack.lastActivity = query.Int(2);
        if (!query.IsNull(3)) pack.completedSeq = query.Int(3);
    }

    Lists lists;
    for (const auto& pack : placed) {
        const auto total = packs[pack.index].total;
        // A pack without questions would otherwise count as completed at 0 of 0; it stays among
        // the started packs.
        const bool done = pack.unlocked && total > 0 && pack.attempted >= total;
        (done ? lists.completed : pack.unlocked ? lists.started : lists.locked).push_back(pack);
    }
    // Stable, so packs with equal activity, such as starter packs not yet played with 0, keep
    // their catalogue order.
    std::stable_sort(
        lists.started.begin(), lists.started.end(),
        [](const Placed& a, const Placed& b) { return a.lastActivity > b.lastActivity; });
    std::stable_sort(
        lists.completed.begin(), lists.completed.end(),
        [](const Placed& a, const Placed& b) { return a.completedSeq < b.completedSeq; });
    return lists;
}

// Builds each object as text: head, count, percentage, is_unlocked, tail. The comma after
// is_unlocked is written here because tail begins directly with its first key.
void PackLists::Write(const Offer& offer, const std::vector<Placed>& list, std::string& out) {
    out += '[';
    bool first = true;
    for (const auto& placed : list) {
        const auto& pack = offer.packs[placed.index];
        if (!first) out += ',';
        first = false;
        out += pack.head;
        out += std::to_string(placed.unlocked ? placed.attempted : 0);
        out += ",\"percentage\":";
        out += std::to_string(placed.unlocked ? Percentage(placed.attempted, pack.total) : 0);
        out += placed.unlocked ? ",\"is_unlocked\":1," : ",\"is_unlocked\":0,";
        out += pack.tail;
    }
    out += ']';
}

std::string PackLists::CatalogueReply(Database& db, std::int64_t userId) const {
    // Held for the whole reply, so a Reload in the meantime cannot mix two sets of packs.
    const auto offer = Current();
    const auto lists = ForUser(*offer, db, userId);
    // The user's own fields take well under 64 bytes a pack.
    std::string reply;
    // The 128 covers the fixed text around the three lists, which is about 100 bytes.
    reply.reserve(offer->fixedBytes + 64 * offer->packs.size() + 128);
    reply += R"({"ResultCode":1,"Message":"Packages list","packages":)";
    Write(*offer, lists.locked, reply);
    reply += R"(,"your_packages":)";
    Write(*offer, lists.started, reply);
    reply += R"(,"completed_packages":)";
    Write(*offer, lists.completed, reply);
    reply += '}';
    return reply;
}

nlohmann::ordered_json PackLists::YourPackages(Database& db, std::int64_t userId) const {
    const auto offer = Current();
    std::string started;
    Write(*offer, ForUser(*offer, db, userId).started, started);
    // Parsing the written text back gives the user record the same package objects as the
    // catalogue, without a second place that lists the keys.
    return nlohmann::ordered_json::parse(started);
}
