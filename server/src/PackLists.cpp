/*
 * Builds the pack list JSON by splicing text instead of assembling a document per request. The
 * constructor turns each active pack row into a head and a tail string, and ForUser puts a user's
 * numbers between them, sorting the packs into three arrays. CatalogueReply wraps those arrays in
 * the reply envelope, while YourPackages parses one of them back into a JSON value. The two halves
 * and the text written between them must together form one valid object, so a change to one has to
 * suit the others.
 */
#include "PackLists.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ContentUrls.h"
#include "Database.h"

namespace {

// Invalid UTF-8 in a database text becomes the replacement character; the library's default
// handler would throw instead.
std::string Dump(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Progress {
    std::int64_t answered = 0;
    std::int64_t lastActivity = 0;
    std::int64_t completedSeq = INT64_MAX;
};

struct Placed {
    std::size_t index = 0;
    std::int64_t attempted = 0;
    bool unlocked = false;
    std::int64_t lastActivity = 0;
    std::int64_t completedSeq = INT64_MAX;
};

}  // namespace

int PackLists::Percentage(std::int64_t attempted, std::int64_t total) {
    if (total <= 0) return 0;
    const float exact = static_cast<float>(attempted) / static_cast<float>(total) * 100.0f;
    const float floor = std::floor(exact);
    const float fraction = exact - floor;
    int result = static_cast<int>(floor);
    // An exact half moves only off an odd floor: 1 of 8 is 12.5 and stays 12, while 3 of 8 is 37.5
    // and becomes 38.
    if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) ++result;
    return result;
}

PackLists::PackLists(Database& db, const ContentUrls& urls) {
    auto query = db.Prepare(R"sql(
        SELECT id, name, slug, other_name, description, price, hint_coin, hint_advertise_coin,
               total_question, starter
        FROM packs WHERE active = 1 ORDER BY sort_order)sql");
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
        // Turned into a comma so that the object stays open for the user's fields.
        pack.head.back() = ',';  // the closing brace
        pack.head += "\"total_attemping\":";

        nlohmann::ordered_json tail;
        tail["hint_coin"] = query.Int(6);
        tail["hint_advertise_coin"] = query.Int(7);
        pack.tail = Dump(tail).substr(1);  // without the opening brace
        packs_.push_back(std::move(pack));
    }
}

PackLists::Lists PackLists::ForUser(Database& db, std::int64_t userId) const {
    auto query = db.Prepare(R"sql(
        SELECT pack_id, answered, last_activity, completed_seq FROM user_packs
        WHERE user_id = ?1)sql");
    query.Bind(1, userId);
    std::unordered_map<std::string, Progress> progress;
    while (query.Step()) {
        Progress row;
        row.answered = query.Int(1);
        row.lastActivity = query.Int(2);
        // A null keeps the INT64_MAX default, which sorts the pack behind every numbered one.
        if (!query.IsNull(3)) row.completedSeq = query.Int(3);
        progress.emplace(query.Text(0), row);
    }

    std::vector<Placed> locked, started, completed;
    // Walking the packs rather than the user's rows keeps catalogue order and drops progress in
    // packs that are not offered.
    for (std::size_t i = 0; i < packs_.size(); ++i) {
        const auto& pack = packs_[i];
        const auto found = progress.find(pack.id);
        Placed placed;
        placed.index = i;
        placed.unlocked = pack.starter || found != progress.end();
        if (found != progress.end()) {
            // Capped so that 12 answers in a pack of 10 questions count as 10 and the percentage
            // stops at 100.
            placed.attempted = std::min(found->second.answered, pack.total);
            placed.lastActivity = found->second.lastActivity;
            placed.completedSeq = found->second.completedSeq;
        }
        // The counts decide, not completedSeq: a pack that has gained questions returns to the
        // started list. An unlocked pack without questions never completes.
        const bool done = placed.unlocked && pack.total > 0 && placed.attempted >= pack.total;
        (done ? completed : placed.unlocked ? started : locked).push_back(placed);
    }
    // Stable, so ties keep catalogue order, such as starter packs without a row, whose activity is
    // 0.
    std::stable_sort(started.begin(), started.end(), [](const Placed& a, const Placed& b) {
        return a.lastActivity > b.lastActivity;
    });
    std::stable_sort(completed.begin(), completed.end(), [](const Placed& a, const Placed& b) {
        return a.completedSeq < b.completedSeq;
    });

    const auto write = [this](const std::vector<Placed>& list) {
        std::string out = "[";
        for (const auto& placed : list) {
            const auto& pack = packs_[placed.index];
            // Past the opening bracket there is already an object, so a comma is due; an empty
            // list stays "[]".
            if (out.size() > 1) out += ',';
            out += pack.head;
            out += std::to_string(placed.unlocked ? placed.attempted : 0);
            out += ",\"percentage\":";
            out += std::to_string(placed.unlocked ? Percentage(placed.attempted, pack.total) : 0);
            out += placed.unlocked ? ",\"is_unlocked\":1," : ",\"is_unlocked\":0,";
            out += pack.tail;
        }
        out += ']';
        return out;
    };
    return {write(locked), write(started), write(completed)};
}

std::string PackLists::CatalogueReply(Database& db, std::int64_t userId) const {
    const auto lists = ForUser(db, userId);
    std::string reply;
    // The envelope text takes 93 bytes, so 100 spare ones avoid a second allocation.
    reply.reserve(lists.packages.size() + lists.yourPackages.size() +
                  lists.completedPackages.size() + 100);
    reply += R"({"ResultCode":1,"Message":"Packages list","packages":)";
    reply += lists.packages;
    reply += R"(,"your_packages":)";
    reply += lists.yourPackages;
    reply += R"(,"completed_packages":)";
    reply += lists.completedPackages;
    reply += '}';
    return reply;
}

nlohmann::ordered_json PackLists::YourPackages(Database& db, std::int64_t userId) const {
    return nlohmann::ordered_json::parse(ForUser(db, userId).yourPackages);
}
