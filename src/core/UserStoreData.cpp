/*
 * Writes the content of user.json as ordered JSON: the envelope's overload wraps the user's, and
 * the keys come out in the order they are assigned.
 */
#include "core/UserStoreData.h"

#include "core/JsonWriter.h"

void to_json(nlohmann::ordered_json& json, const UserStoreData& user) {
    json = nlohmann::ordered_json::object();
    json["id"] = user.id;
    json["name"] = user.name;
    json["identity_id"] = user.identity_id;
    json["coins"] = user.coins;
    json["email"] = user.email;
    json["first_name"] = user.first_name;
    json["last_name"] = user.last_name;
    json["username"] = user.username;
    json["phone"] = user.phone;
    json["profile_picture"] = user.profile_picture;
    json["registered_date"] = user.registered_date;
    // A text here, while coins is a number: both at 120 are written as "score":"120" and
    // "coins":120.
    json["score"] = user.score;
    json["your_packages"] = QuizCore::JsonWriter::List(user.your_packages);
}

void to_json(nlohmann::ordered_json& json, const UserJson& file) {
    json = nlohmann::ordered_json::object();
    json["ResultCode"] = file.ResultCode;
    json["Message"] = file.Message;
    json["data"] = QuizCore::JsonWriter::Shared(file.data);
}
