#pragma once
// The server's endpoints: every address is baseUrl followed directly by one path field (baseUrl
// ends with "/"). baseUrl is the deployment's setting itself, so a --server given on the command
// line or in marlowen.json is what every later request goes to.
#include <string>

#include "core/GameSettings.h"

class APIConstant {
  public:
    APIConstant() = delete;

    static inline const std::string& baseUrl = QuizCore::GameSettings::Current().serverBaseUrl;

    static constexpr const char* registerDeviceUrl = "Register/register_identity";
    static constexpr const char* getPacksUrl = "Packages/get_packages";  // no exchange uses it
    static constexpr const char* getTotalPacksUrl = "Packages/packages";
    static constexpr const char* getPacksQuestionsUrl = "Packages/get_package_questions";
    static constexpr const char* unlockPackageUrl = "Packages/unlock_package";
    static constexpr const char* updateRewardsPointsUrl = "Rewards/update_reward_points";
    static constexpr const char* storeUserAnswerUrl = "Packages/store_user_answer";
    static constexpr const char* quizOfTheDayUrl = "General/quiz_of_the_day";
    static constexpr const char* quizDayAnswerUrl = "General/quiz_answer_store";
    static constexpr const char* socialLoginUrl = "Login/social_login";
    static constexpr const char* inAppCoinsUrl = "Purchases/buy_coins";
    static constexpr const char* dailyRewadUrl = "Rewards/get_reward_points";

    // baseUrl + path.
    static std::string Url(const char* path);
};
