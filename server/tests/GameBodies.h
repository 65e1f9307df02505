#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Request bodies byte for byte as the game composes them: form fields in the game's order,
// compact JSON in record field order, and the hand-written coin balance text.
class GameBodies {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Answer {
        std::string packageId;
        std::string questionId;
        std::string userAnswer;
        bool skipped = false;
    };

    static constexpr const char* AnsweredOn = "2020-03-07T18:05:09";

    // application/x-www-form-urlencoded, fields in the given order.
    static std::string Form(const Fields& fields);
    static Fields Registration(const std::string& identity, const std::string& token = "QWE789");
    static Fields SocialLogin(const std::string& socialId, std::int64_t userId,
                              const std::string& username = "Ada Lovelace",
                              const std::string& email = "ada@example.com");
    // A PostScore: one AnswerArray per answer, as the game's queue holds them.
    static std::string AnswerReport(std::int64_t userId, const std::vector<Answer>& answers);
    static std::string UnlockReport(std::int64_t userId, const std::string& packageId,
                                    int totalQuestion, int totalAttempting = 0);
    static std::string Balance(const std::string& userIdText, std::int64_t coins,
                               std::int64_t score);
};
