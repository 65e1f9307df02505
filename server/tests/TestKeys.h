/*
 * Helpers that reduce JSON replies to lists of strings, so a test can compare a whole list, order
 * included, in one expectation.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The keys of a reply object in the order they were sent.
inline std::vector<std::string> KeysOf(const nlohmann::ordered_json& object) {
    // Needs ordered_json: a plain json object iterates its keys alphabetically, and the order sent
    // would be gone before this loop.
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// The expected keys of a package entry, in sending order. The list is built on the first call and
// shared by reference afterwards; a field added to or moved in the reply has to be changed here as
// well.
inline const std::vector<std::string>& PackageKeys() {
    static const std::vector<std::string> keys = {"package_id",
                                                  "package_name",
                                                  "package_slug",
                                                  "package_image",
                                                  "package_thumbnail_image",
                                                  "package_image_name",
                                                  "package_other_name",
                                                  "zip_path",
                                                  "package_description",
                                                  "package_type",
                                                  "package_price",
                                                  "total_question",
                                                  "total_attemping",
                                                  "percentage",
                                                  "is_unlocked",
                                                  "hint_coin",
                                                  "hint_advertise_coin",
                                                  "language"};
    return keys;
}

// The ids of the packs in one of the catalogue's lists, in order.
inline std::vector<std::string> PackIds(const nlohmann::json& list) {
    // Arrays keep their order even in plain json, so that type is enough here. Each package_id
    // must be a string; a number would throw on conversion.
    std::vector<std::string> ids;
    for (const auto& pack : list) ids.push_back(pack["package_id"]);
    return ids;
}
