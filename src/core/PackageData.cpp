#include "core/PackageData.h"

#include <nlohmann/json.hpp>

namespace QuizCore {

void to_json(nlohmann::ordered_json& json, const PackageData& pack) {
    json = nlohmann::ordered_json::object();
    json["package_id"] = pack.package_id;
    json["package_name"] = pack.package_name;
    json["package_slug"] = pack.package_slug;
    json["package_image"] = pack.package_image;
    json["package_thumbnail_image"] = pack.package_thumbnail_image;
    json["package_image_name"] = pack.package_image_name;
    json["package_other_name"] = pack.package_other_name;
    json["zip_path"] = pack.zip_path;
    json["package_description"] = pack.package_description;
    json["package_type"] = pack.package_type;
    json["package_price"] = pack.package_price;
    json["total_question"] = pack.total_question;
    json["total_attemping"] = pack.total_attemping;
    json["percentage"] = pack.percentage;
    json["is_unlocked"] = pack.is_unlocked;
    json["hint_coin"] = pack.hint_coin;
    json["hint_advertise_coin"] = pack.hint_advertise_coin;
    json["language"] = pack.language;
}

}  // namespace QuizCore
