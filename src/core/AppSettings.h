#pragma once
// Declared with the records but neither created nor read by the game; kept so the record set is
// whole. No JSON form.
#include <string>

namespace QuizCore {

struct AppSettings {
    bool isNotificationsOn = false;
    bool isSoundEffectOn = false;
    std::string quizOfTheDay;
    std::string rateUs;
    std::string termsOfUse;
    std::string privacyPolicy;
};

}  // namespace QuizCore
