#pragma once
// The user as the server sends it and as user.json keeps it, with UserJson, the envelope of that
// file; the two share a header because user.json is always the one inside the other.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/CurrentTimeConstant.h"
#include "core/PackageData.h"

struct UserStoreData {
    std::string id;
    std::string name;
    std::string identity_id;
    int coins = 0;
    std::string email;
    std::string first_name;
    std::string last_name;
    std::string username;
    std::string phone;
    std::string profile_picture;
    std::string registered_date = CurrentTimeConstant::CurrentTime();  // so: the time of each save
    std::string score;  // decimal digits; an int in UserData
    QuizCore::PackageList your_packages;
};

struct UserJson {
    std::string ResultCode = "1";
    std::string Message = "Packages list";
    std::shared_ptr<UserStoreData> data = std::make_shared<UserStoreData>();
};

void to_json(nlohmann::ordered_json& json, const UserStoreData& user);
void to_json(nlohmann::ordered_json& json, const UserJson& file);
