#include "core/PackageReader.h"

#include <algorithm>
#include <utility>

#include "core/GameLanguage.h"
#include "core/JsonReader.h"
#include "core/PackageListData.h"

namespace QuizCore {

std::shared_ptr<PackageData> PackageReader::Read(const nlohmann::json& package) {
    using R = JsonReader;
    auto pack = std::make_shared<PackageData>();
    pack->package_id = R::Text(package, "package_id");
    pack->package_name = R::Text(package, "package_name");
    pack->package_description = R::Text(package, "package_description");
    pack->package_image = R::Text(package, "package_image");
    pack->package_image_name = R::Text(package, "package_image_name");
    pack->zip_path = R::Text(package, "zip_path");
    pack->package_slug = R::Text(package, "package_slug");
    pack->package_other_name = R::Text(package, "package_other_name");
    pack->is_unlocked = R::Int(package, "is_unlocked");
    pack->package_thumbnail_image = R::OptionalText(package, "package_thumbnail_image");
    pack->package_price = R::Int(package, "package_price");
    pack->total_question = R::Int(package, "total_question");
    pack->total_attemping = R::Int(package, "total_attemping");
    // A share of a pack is 0..100. A wider value would not survive the float it is kept in: it
    // would be saved as a number the int rule refuses, and the saved catalogue would be lost.
    pack->percentage = static_cast<float>(std::clamp(R::Int(package, "percentage"), 0, 100));
    pack->hint_coin = R::OptionalInt(package, "hint_coin");
    pack->hint_advertise_coin = R::OptionalInt(package, "hint_advertise_coin");
    // Newer than the rest: a server from before it sends none, and its packs are English.
    pack->language = GameLanguage::OfPack(R::OptionalText(package, "language"));
    return pack;
}

void PackageReader::ReadCatalogue(const nlohmann::json& reply, Catalogue& into) {
    if (JsonReader::ResultCode(reply) != 1) {
        (void)JsonReader::OptionalText(reply, "Message");
        return;
    }
    into.accepted = true;
    static constexpr const char* Keys[3] = {"packages", "your_packages", "completed_packages"};
    for (int i = 0; i < 3; ++i) {
        PackageList& target = into.lists[i];
        JsonReader::ForEachObject(reply, Keys[i], [&](const nlohmann::json& package) {
            target.push_back(Read(package));
        });
        into.whole = i + 1;
    }
}

void PackageReader::ReplaceLists(Catalogue& read) {
    if (!read.accepted) return;
    PackageList* const lists[3] = {&PackageListData::allPackageList,
                                   &PackageListData::yourPackageList,
                                   &PackageListData::completePackageList};
    for (int i = 0; i < 3 && i <= read.whole; ++i) *lists[i] = std::move(read.lists[i]);
}

}  // namespace QuizCore
