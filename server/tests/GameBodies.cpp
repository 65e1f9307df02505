/*
 * Builds the request bodies that tests send to the server, as form text or as JSON. The form
 * helpers return ordered name and value pairs, which Form escapes and joins; the JSON helpers
 * return finished text. Nothing is kept between calls.
 */
#include "GameBodies.h"

#include <nlohmann/json.hpp>

namespace {

std::string Escape(const std::string& text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a byte above 127 could be negative as plain char and would then index
    // outside Hex. UTF-8 é, the bytes C3 A9, becomes %C3%A9.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string GameBodies::Form(const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // After the first pair the body holds at least "=", so this test works even for an empty
        // name. No fields give an empty body.
        if (!body.empty()) body += '&';
        body += Escape(name) + "=" + Escape(value);
    }
    return body;
}

GameBodies::Fields GameBodies::Registration(const std::string& identity, const std::string& token) {
    return {{"identity_id", identity},
            {"token", token},
            {"device_type", "android"},
            {"ip_address", "127.0.0.1"}};
}

GameBodies::Fields GameBodies::SocialLogin(const std::string& socialId, std::int64_t userId,
                                           const std::string& username, const std::string& email) {
    return {{"social_id", socialId},
            {"type", "android"},
            {"username", username},
            {"email", email},
            {"user_id", std::to_string(userId)},
            {"profile_picture", "https://example.com/default_profile.png"}};
}

std::string GameBodies::AnswerReport(std::int64_t userId, const std::vector<Answer>& answers) {
    // ordered_json writes keys in the order they are added here; plain nlohmann::json would sort
    // them.
    nlohmann::ordered_json body;
    body["user_id"] = userId;
    // Set before the loop so that an empty list of answers still sends an empty array.
    body["answer_array"] = nlohmann::ordered_json::array();
    for (const auto& answer : answers) {
        nlohmann::ordered_json one;
        one["question_id"] = answer.questionId;
        one["user_answer"] = answer.userAnswer;
        // The flags go out as the texts "1" and "0", while user_id above is a JSON number.
        one["is_skip"] = answer.skipped ? "1" : "0";
        one["answered_on"] = AnsweredOn;
        one["is_attempt"] = "1";
        nlohmann::ordered_json group;
        group["package_id"] = answer.packageId;
        group["answer"] = nlohmann::ordered_json::array({one});
        // Answers are not merged by package: two for package 4 make two groups of one answer each.
        body["answer_array"].push_back(group);
    }
    return body.dump();
}

std::string GameBodies::UnlockReport(std::int64_t userId, const std::string& packageId,
                                     int totalQuestion, int totalAttempting) {
    nlohmann::ordered_json unlock;
    unlock["package_id"] = packageId;
    // Counts are sent as text: 20 becomes "20".
    unlock["total_question"] = std::to_string(totalQuestion);
    unlock["total_attemping"] = std::to_string(totalAttempting);
    unlock["percentage"] = "0";
    unlock["hint_coin"] = "0";
    unlock["unlocked_on"] = AnsweredOn;
    nlohmann::ordered_json body;
    body["user_id"] = userId;
    body["unlock_packages"] = nlohmann::ordered_json::array({unlock});
    return body.dump();
}

std::string GameBodies::Balance(const std::string& userIdText, std::int64_t coins,
                                std::int64_t score) {
    // Joined by hand because dump() would not put blanks around the colons. The user id goes in
    // unquoted and unchecked, so a test can pass any text: "7", 100 and 5 give {"user_id" :
    // 7,"coins" : 100,"score" : 5}.
    return "{\"user_id\" : " + userIdText + ",\"coins\" : " + std::to_string(coins) +
           ",\"score\" : " + std::to_string(score) + "}";
}
