#pragma once
// Every key of the preference store. The texts are read and written by other programs and by
// earlier installs, so they are kept letter for letter ("defaultDonwload", "RatePopUp149").
// Ints default to 0 and strings to "" when a key was never written.
#include <string>

namespace QuizCore {

class PrefKeys {
  public:
    PrefKeys() = delete;

    static constexpr const char* AppOpen = "AppOpen";  // int: 1 once the tutorial is done
    static constexpr const char* DefaultDonwload = "defaultDonwload";  // int: starter pack unpacked
    static constexpr const char* UserID = "userID";                // string: last server user id
    static constexpr const char* SaveAnswer = "SaveAnswer";        // int: StoreData.json to post
    static constexpr const char* SaveCoins = "SaveCoins";          // int: balance not confirmed
    static constexpr const char* ShowRateScore = "ShowRateScore";  // int: answers since prompt
    static constexpr const char* ReviewShow = "ReviewShow";        // int: never prompt again
    static constexpr const char* RatePopUp50 = "RatePopUp50";
    static constexpr const char* RatePopUp100 = "RatePopUp100";
    static constexpr const char* RatePopUp149 = "RatePopUp149";  // the score-150 prompt
    static constexpr const char* RatePopUp200 = "RatePopUp200";
    // int: 1 once the player has opened the store page to rate (rate screen or settings).
    static constexpr const char* AppRated = "AppRated";
    static constexpr const char* IsSound = "isSound";  // int: 1 = sound effects muted
    // int: 1 = slides and flights shown as fades, 2 = shown moving, 0 = as marlowen.json says
    static constexpr const char* ReducedMotion = "ReducedMotion";
    // string: the language the player chose (an ISO 639-1 code); "" = the system locale's
    static constexpr const char* Language = "Language";
    static constexpr const char* LoginSuccess =
        "LoginSuccess";                                    // int: 0 none, 1 Facebook, 2 Google
    static constexpr const char* RewardDay = "RewardDay";  // int: days in the current run
    static constexpr const char* PlayDate = "PlayDate";    // string: server day stamp, digits
    // int: the device's offset from UTC in seconds when the last daily reward was collected.
    static constexpr const char* PlayZone = "PlayZone";

    static constexpr const char* InAppCoinsPrefix = "InAppCoins";
    static constexpr const char* QuizRevealPartPrefix = "QuizRevealPart";
    // int: 1 once the pack's completion reward has been paid to that user
    static constexpr const char* PackCompletionPaidPrefix = "PackCompletionPaid";

    // The prefix followed directly by the decimal index: InAppCoins0, QuizRevealPart3.
    static std::string InAppCoins(int row);
    static std::string QuizRevealPart(int tile);
    // The prefix, the user id, "/" and the pack id: PackCompletionPaid57/12.
    static std::string PackCompletionPaid(const std::string& userId, const std::string& packId);
};

}  // namespace QuizCore
