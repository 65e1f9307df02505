/*
 * Fixes the exact JSON text that JsonWriter::Write gives for catalogue, question and report
 * records. Whole strings are compared, so key order, number form and empty lists count as much as
 * the values. Some records take shared state at the moment they are made: the reports read
 * UserData::id and the question envelope reads UserGameData::hintCoinValue. A test must therefore
 * set those statics before it builds the record. Times are expected as one fixed reading of the
 * clock.
 */
#include <gtest/gtest.h>

#include "CoreTest.h"
#include "core/InAppCoinsData.h"
#include "core/JsonWriter.h"
#include "core/PackageData.h"
#include "core/PostScore.h"
#include "core/QuestionData.h"
#include "core/QuizPack.h"
#include "core/QuizPackQuestions.h"
#include "core/ReadError.h"
#include "core/RewardList.h"
#include "core/UnlockPackageList.h"
#include "core/UserData.h"

using QuizCore::JsonWriter;

class JsonWriterTest : public CoreTesting::CoreTest {};

// The texts are compared as they stand because comparing parsed objects would not notice a changed
// key order. They also fix the types: percentage is written as 0.0, package_price as 0, and
// hint_coin is the text "10" in the questions envelope but the number 0 in a package. The user_id
// of 0 and the hint_coin of "10" come from the statics' initial values.
TEST_F(JsonWriterTest, FreshRecordsWriteEveryFieldInDeclarationOrder) {
    const struct {
        const char* record;
        std::string written;
        const char* expected;
    } cases[] = {
        {"PackageData", JsonWriter::Write(QuizCore::PackageData{}),
         R"({"package_id":"","package_name":"","package_slug":"","package_image":"",)"
         R"("package_thumbnail_image":"","package_image_name":"","package_other_name":"",)"
         R"("zip_path":"","package_description":"","package_type":"","package_price":0,)"
         R"("total_question":0,"total_attemping":0,"percentage":0.0,"is_unlocked":0,)"
         R"("hint_coin":0,"hint_advertise_coin":0,"language":"en"})"},
        {"QuestionData", JsonWriter::Write(QuizCore::QuestionData{}),
         R"({"question_id":"","package_id":"","question_image":"","question_image_name":"",)"
         R"("answer":"","level":"","level_name":"","sequence":[],"correct_answer":[],)"
         R"("randomize_character":[],"reveal_part":[],"sequence_fit":[]})"},
        {"QuizPack", JsonWriter::Write(QuizPack{}),
         R"({"ResultCode":"1","Message":"Packages list","packages":[],"your_packages":[],)"
         R"("completed_packages":[]})"},
        {"QuizPackQuestions", JsonWriter::Write(QuizPackQuestions{}),
         R"({"ResultCode":"1","Message":"Packages list","hint_coin":"10","questions":[]})"},
        {"PostScore", JsonWriter::Write(PostScore{}), R"({"user_id":0,"answer_array":[]})"},
        {"UnlockPackageList", JsonWriter::Write(UnlockPackageList{}),
         R"({"user_id":0,"unlock_packages":[]})"},
        {"RewardList", JsonWriter::Write(RewardList{}),
         R"({"ResultCode":"1","Message":"Packages list","reward_points":[]})"},
        {"RewardsData", JsonWriter::Write(RewardsData{}),
         R"({"point_id":"","day_count":"","points":"","created_on":""})"},
        {"InAppCoinsData", JsonWriter::Write(InAppCoinsData{"3", 250}),
         R"({"coin_id":"3","coins":250})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, c.expected) << c.record;
    }
}

TEST_F(JsonWriterTest, AnswerReportBodyForOneAnswer) {
    // PostScore reads the id when it is constructed, so this line must come first. The text "57"
    // is written as the number 57.
    QuizCore::UserData::id = "57";
    PostScore report;
    auto pack = std::make_shared<AnswerArray>();
    pack->package_id = "70";
    // The braces fill Answers by position: question_id, user_answer, is_skip, answered_on,
    // is_attempt. Reordering the fields of the struct would put these texts under the wrong keys
    // without a compile error, as they are all texts.
    pack->answer.push_back(std::make_shared<Answers>(
        Answers{"101", "RED BUS", "0", CurrentTimeConstant::CurrentTime(), "1"}));
    report.answer_array.push_back(pack);
    EXPECT_EQ(JsonWriter::Write(report),
              R"({"user_id":57,"answer_array":[{"package_id":"70","answer":[{"question_id":"101",)"
              R"("user_answer":"RED BUS","is_skip":"0","answered_on":"2020-03-07T18:05:09",)"
              R"("is_attempt":"1"}]}]})");
}

TEST_F(JsonWriterTest, UnlockReportForAFreshPack) {
    QuizCore::UserData::id = "57";
    QuizCore::PackageData pack;
    pack.package_id = "70";
    // The count is an int here but a text in the report, so 30 is written as "30". The untouched
    // float percentage becomes "0", not the "0.0" that the package itself is written with.
    pack.total_question = 30;
    UnlockPackageList report;
    report.unlock_packages.push_back(UnlockedPackage::FromPackage(pack));
    EXPECT_EQ(JsonWriter::Write(report),
              R"({"user_id":57,"unlock_packages":[{"package_id":"70","total_question":"30",)"
              R"("total_attemping":"0","percentage":"0","hint_coin":"0",)"
              R"("unlocked_on":"2020-03-07T18:05:09"}]})");
}

// FromPackage turns the numbers into texts without a needless fraction: 45.0f gives "45" while
// 12.5f gives "12.5". The percentage is the pack's own value and is not worked out from the
// counts: 1 of 20 would be 5, yet the last row expects "12.5".
TEST_F(JsonWriterTest, UnlockedPackageTexts) {
    const struct {
        int attempted;
        float percentage;
        const char* attemptedText;
        const char* percentageText;
    } cases[] = {
        {0, 0.0f, "0", "0"},
        {9, 45.0f, "9", "45"},
        {20, 100.0f, "20", "100"},
        {1, 12.5f, "1", "12.5"},
    };
    for (const auto& c : cases) {
        QuizCore::PackageData pack;
        pack.total_question = 20;
        pack.total_attemping = c.attempted;
        pack.percentage = c.percentage;
        const auto unlocked = UnlockedPackage::FromPackage(pack);
        EXPECT_EQ(unlocked->total_question, "20") << c.percentage;
        EXPECT_EQ(unlocked->total_attemping, c.attemptedText) << c.percentage;
        EXPECT_EQ(unlocked->percentage, c.percentageText) << c.percentage;
        EXPECT_EQ(unlocked->hint_coin, "0") << c.percentage;
        EXPECT_EQ(unlocked->unlocked_on, CoreTesting::PinnedText) << c.percentage;
    }
}

// Spaces around the digits are accepted, so " 57 " gives 57. A trailing letter makes the whole
// text fail instead of giving the leading 57, and the ReadError comes out of the report's
// construction, before anything could be written.
TEST_F(JsonWriterTest, ReportsTakeTheUserIdByTheIntRule) {
    QuizCore::UserData::id = " 57 ";
    EXPECT_EQ(PostScore{}.user_id, 57);
    EXPECT_EQ(UnlockPackageList{}.user_id, 57);
    QuizCore::UserData::id = "57a";
    EXPECT_THROW(PostScore{}, QuizCore::ReadError);
    EXPECT_THROW(UnlockPackageList{}, QuizCore::ReadError);
}

// The envelope copies the cost when it is constructed, so the later change to "30" does not reach
// it. Code that saves questions has to set the cost before making the envelope.
TEST_F(JsonWriterTest, HintCostIsTakenWhenTheEnvelopeIsMade) {
    QuizCore::UserGameData::hintCoinValue = "25";
    QuizPackQuestions file;
    QuizCore::UserGameData::hintCoinValue = "30";
    EXPECT_EQ(file.hint_coin, "25");
}

TEST_F(JsonWriterTest, BrokenUtf8IsReplacedNotThrown) {
    QuizCore::PackageData pack;
    // Byte C3 opens a two-byte UTF-8 sequence, and here the text ends before its second byte.
    pack.package_name = std::string("Caf\xC3", 4);
    std::string written;
    ASSERT_NO_THROW(written = JsonWriter::Write(pack));
    // The three bytes EF BF BD are U+FFFD, the replacement character, in UTF-8. The letters before
    // the broken byte are kept.
    EXPECT_NE(written.find("\"package_name\":\"Caf\xEF\xBF\xBD\""), std::string::npos) << written;
}
