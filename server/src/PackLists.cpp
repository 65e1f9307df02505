#include "PackLists.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ContentUrls.h"
#include "Database.h"

namespace {

struct Row {
    nlohmann::ordered_json object;
    std::int64_t sortOrder = 0;
    std::int64_t lastActivity = 0;
    std::int64_t completedSeq = 0;
};

}  // namespace

int PackLists::Percentage(std::int64_t attempted, std::int64_t total) {
    if (total <= 0) return 0;
    const float exact = static_cast<float>(attempted) / static_cast<float>(total) * 100.0f;
    const float floor = std::floor(exact);
    const float fraction = exact - floor;
    int result = static_cast<int>(floor);
    if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) ++result;
    return result;
}

PackLists::Lists PackLists::ForUser(Database& db, std::int64_t userId, const ContentUrls& urls) {
    auto query = db.Prepare(R"sql(
        SELECT p.id, p.name, p.slug, p.other_name, p.description, p.price, p.hint_coin,
               p.hint_advertise_coin, p.total_question, p.starter OR up.pack_id IS NOT NULL,
               COALESCE(up.answered, 0), COALESCE(up.last_activity, 0), up.completed_seq,
               p.sort_order
        FROM packs p
        LEFT JOIN user_packs up ON up.pack_id = p.id AND up.user_id = ?1
        WHERE p.active = 1
        ORDER BY p.sort_order)sql");
    query.Bind(1, userId);

    std::vector<Row> locked, started, completed;
    while (query.Step()) {
        const std::string slug = query.Text(2);
        const std::int64_t total = query.Int(8);
        const bool unlocked = query.Int(9) != 0;
        const std::int64_t attempted = std::min(query.Int(10), total);
        const bool done = unlocked && total > 0 && attempted >= total;

        Row row;
        row.sortOrder = query.Int(13);
        row.lastActivity = query.Int(11);
        row.completedSeq = query.IsNull(12) ? INT64_MAX : query.Int(12);
        auto& o = row.object;
        o["package_id"] = query.Text(0);
        o["package_name"] = query.Text(1);
        o["package_slug"] = slug;
        o["package_image"] = urls.PackImage(slug);
        o["package_thumbnail_image"] = urls.Thumbnail(slug);
        o["package_image_name"] = slug + ".jpg";
        o["package_other_name"] = query.Text(3);
        o["zip_path"] = urls.Archive(slug);
        o["package_description"] = query.Text(4);
        o["package_type"] = "";
        o["package_price"] = query.Int(5);
        o["total_question"] = total;
        o["total_attemping"] = unlocked ? attempted : 0;
        o["percentage"] = unlocked ? Percentage(attempted, total) : 0;
        o["is_unlocked"] = unlocked ? 1 : 0;
        o["hint_coin"] = query.Int(6);
        o["hint_advertise_coin"] = query.Int(7);
        (done ? completed : unlocked ? started : locked).push_back(std::move(row));
    }

    std::stable_sort(started.begin(), started.end(),
                     [](const Row& a, const Row& b) { return a.lastActivity > b.lastActivity; });
    std::stable_sort(completed.begin(), completed.end(),
                     [](const Row& a, const Row& b) { return a.completedSeq < b.completedSeq; });

    Lists lists;
    for (auto& row : locked) lists.packages.push_back(std::move(row.object));
    for (auto& row : started) lists.yourPackages.push_back(std::move(row.object));
    for (auto& row : completed) lists.completedPackages.push_back(std::move(row.object));
    return lists;
}
