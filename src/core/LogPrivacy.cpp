#include "core/LogPrivacy.h"

#include <array>
#include <nlohmann/json.hpp>

namespace QuizCore {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 12> Identifying = {
    "identity_id", "email",           "name",      "first_name", "last_name",     "username",
    "phone",       "profile_picture", "social_id", "id_token",   "refresh_token", "password"};

bool IsIdentifying(std::string_view key) {
    for (std::string_view name : Identifying)
        if (key == name) return true;
    return false;
}

void Hide(Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            Json& item = it.value();
            if (IsIdentifying(it.key()) && item.is_string() &&
                !item.get_ref<const std::string&>().empty()) {
                item = LogPrivacy::Hidden;
            } else {
                Hide(item);
            }
        }
    } else if (value.is_array()) {
        for (Json& item : value) Hide(item);
    }
}

}  // namespace

std::string LogPrivacy::WithoutIdentifiers(std::string_view json) {
    Json tree = Json::parse(json, nullptr, false);
    if (tree.is_discarded()) return std::string(json);
    Hide(tree);
    return tree.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace QuizCore
