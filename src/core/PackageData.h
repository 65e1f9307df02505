#pragma once
// One pack of questions as the catalogue knows it. Held through shared_ptr: the catalogue list,
// the pack's tile and UserGameData::currentPackage hold the very same record, so progress made
// through one is seen through the others.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace QuizCore {

struct PackageData {
    std::string package_id;
    std::string package_name;
    std::string package_slug;
    std::string package_image;
    std::string package_thumbnail_image;
    std::string package_image_name;
    std::string package_other_name;
    std::string zip_path;
    std::string package_description;
    std::string package_type;  // never filled by a reader; written as ""
    int package_price = 0;
    int total_question = 0;
    int total_attemping = 0;
    float percentage = 0.0f;  // whole percent; read as an int
    int is_unlocked = 0;
    int hint_coin = 0;
    int hint_advertise_coin = 0;
    // The language of the pack's answers, an ISO 639-1 code; "en" when the server names none.
    std::string language = "en";
};

using PackageList = std::vector<std::shared_ptr<PackageData>>;

void to_json(nlohmann::ordered_json& json, const PackageData& pack);

}  // namespace QuizCore
