/*
 * Checks that the game's static records start at known values, that one reset brings them back to
 * those values, and that the preference keys keep their exact spelling. One list of expectations
 * runs twice in the same test: before anything is written, and again after
 * Platform::StaticState::ResetAll. The records are static and so shared by the whole process,
 * which is why a value left behind by one user of them would be seen by the next.
 */
#include <gtest/gtest.h>

#include "CoreTest.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/QuizOfTheDay.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "core/UserSocialData.h"
#include "platform/loop/StaticState.h"

using namespace QuizCore;

namespace {

// Several start values are not empty: both id "0" and socialID "10" are texts, the hint cost is
// "10" and the type is "android". A reset that merely cleared the fields would therefore fail
// here. The text in when goes into each failure message and tells which of the two calls failed.
void ExpectInitialValues(const char* when) {
    EXPECT_EQ(UserData::id, "0") << when;
    EXPECT_EQ(UserData::identity_id, "") << when;
    EXPECT_EQ(UserData::coins, 0) << when;
    EXPECT_EQ(UserData::score, 0) << when;
    EXPECT_EQ(UserData::registered_date, "") << when;
    EXPECT_TRUE(UserData::your_packages.empty()) << when;
    EXPECT_TRUE(PackageListData::allPackageList.empty()) << when;
    EXPECT_TRUE(PackageListData::yourPackageList.empty()) << when;
    EXPECT_TRUE(PackageListData::completePackageList.empty()) << when;
    EXPECT_TRUE(PackageQuestion::packageQuestionList.empty()) << when;
    EXPECT_EQ(QuizOfTheDay::todayQuiz, nullptr) << when;
    EXPECT_TRUE(QuizOfTheDay::packageQuestionList.empty()) << when;
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty()) << when;
    EXPECT_EQ(UserGameData::currentPackage, nullptr) << when;
    EXPECT_EQ(UserGameData::hintCoinValue, "10") << when;
    EXPECT_FALSE(UserGameData::isQuizOfDayPlay) << when;
    EXPECT_EQ(UserGameData::currentQuestionIndex, 0) << when;
    EXPECT_EQ(UserGameData::relvealCount, 0) << when;
    EXPECT_FALSE(UserGameData::isTutorialStart) << when;
    EXPECT_EQ(UserGameData::tutorialIndex, 0) << when;
    EXPECT_EQ(UserGameData::totalWinReward, 0) << when;
    EXPECT_EQ(UserSocialData::socialID, "10") << when;
    EXPECT_EQ(UserSocialData::userName, "") << when;
    EXPECT_EQ(UserSocialData::email, "") << when;
    EXPECT_EQ(UserSocialData::type, "android") << when;
}

}  // namespace

class GameStateTest : public CoreTesting::CoreTest {};

TEST_F(GameStateTest, StaticRecordsStartAtTheirInitialValuesAndResetBackToThem) {
    // This has to run before the writes below, or it would say nothing about the start values.
    ExpectInitialValues("at start");

    // The same pack goes into two lists and currentPackage, so the reset has to let go of it in
    // each place.
    auto pack = std::make_shared<PackageData>();
    UserData::id = "57";
    UserData::coins = 120;
    UserData::score = 33;
    UserData::your_packages.push_back(pack);
    PackageListData::yourPackageList.push_back(pack);
    UserGameData::currentPackage = pack;
    UserGameData::hintCoinValue = "25";
    UserGameData::isTutorialStart = true;
    UserGameData::relvealCount = 5;
    PackageQuestion::packageQuestionList.push_back(std::make_shared<QuestionData>());
    QuizOfTheDay::todayQuiz = std::make_shared<QuestionData>();
    StoreUserQuestion::storeAnswerArray.push_back(std::make_shared<AnswerArray>());
    UserSocialData::socialID = "fb-1";
    // ExpectInitialValues does not look at profilePic, so this field gets its own check after the
    // reset.
    UserSocialData::profilePic = "http://h/me.png";

    Platform::StaticState::ResetAll();
    ExpectInitialValues("after the reset");
    EXPECT_EQ(UserSocialData::profilePic, "");
}

TEST_F(GameStateTest, PreferenceKeysLetterForLetter) {
    // The key is a std::string so that fixed keys and keys built from a number fit in one table.
    // The number is appended without padding: InAppCoins(12) gives "InAppCoins12". Odd spellings
    // such as "defaultDonwload" are part of the key, and a value stored under one spelling is not
    // found under another.
    const struct {
        std::string key;
        const char* text;
    } cases[] = {
        {PrefKeys::AppOpen, "AppOpen"},
        {PrefKeys::DefaultDonwload, "defaultDonwload"},
        {PrefKeys::UserID, "userID"},
        {PrefKeys::SaveAnswer, "SaveAnswer"},
        {PrefKeys::SaveCoins, "SaveCoins"},
        {PrefKeys::ShowRateScore, "ShowRateScore"},
        {PrefKeys::ReviewShow, "ReviewShow"},
        {PrefKeys::RatePopUp50, "RatePopUp50"},
        {PrefKeys::RatePopUp100, "RatePopUp100"},
        {PrefKeys::RatePopUp149, "RatePopUp149"},
        {PrefKeys::RatePopUp200, "RatePopUp200"},
        {PrefKeys::IsSound, "isSound"},
        {PrefKeys::LoginSuccess, "LoginSuccess"},
        {PrefKeys::RewardDay, "RewardDay"},
        {PrefKeys::PlayDate, "PlayDate"},
        {PrefKeys::InAppCoins(0), "InAppCoins0"},
        {PrefKeys::InAppCoins(5), "InAppCoins5"},
        {PrefKeys::InAppCoins(12), "InAppCoins12"},
        {PrefKeys::QuizRevealPart(3), "QuizRevealPart3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.text) << c.text;
    }
}
