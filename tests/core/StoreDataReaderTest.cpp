/*
 * Checks that StoreDataReader turns the text of the stored answer queue back into a PostScore.
 * Results are compared by writing the record out again with JsonWriter, so one string comparison
 * covers every field the writer emits. Wrong or missing values inside an object fall back to
 * defaults, whereas text that isn't an object throws ReadError.
 */
#include <gtest/gtest.h>

#include "CoreTest.h"
#include "core/JsonWriter.h"
#include "core/ReadError.h"
#include "core/SaveFile.h"
#include "core/StoreDataReader.h"
#include "core/UserData.h"

using QuizCore::StoreDataReader;

class StoreDataReaderTest : public CoreTesting::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        QuizCore::UserData::id = "57";  // the default user_id of a fresh PostScore
    }
};

TEST_F(StoreDataReaderTest, QueueWrittenByStoreScoreDataReadsBack) {
    PostScore queue;
    for (const char* question : {"101", "102", "103"}) {
        auto answers = std::make_shared<AnswerArray>();
        answers->package_id = "70";
        // Only "102" has a '2' as its third character, so just the middle entry is marked as
        // skipped. That lets the last check show that the order was kept.
        answers->answer.push_back(std::make_shared<Answers>(Answers{
            question, "RED BUS", question[2] == '2' ? "1" : "0", CoreTesting::PinnedText, "1"}));
        queue.answer_array.push_back(answers);
    }
    SaveFile::StoreScoreData(queue);

    const auto back = StoreDataReader::ReadPostScore(FileText("StoreData.json"));
    EXPECT_EQ(QuizCore::JsonWriter::Write(*back), QuizCore::JsonWriter::Write(queue));
    ASSERT_EQ(back->answer_array.size(), 3u);
    EXPECT_EQ(back->answer_array[1]->answer[0]->is_skip, "1");
}

// Types are not converted: the string "12", the fraction 12.5 and 4294967296, one past the 32-bit
// unsigned range, all leave user_id at 57. An array element that is no object, like the 3, still
// yields an entry with defaults, so positions don't shift.
TEST_F(StoreDataReaderTest, MissingUnknownAndWrongKeysKeepDefaults) {
    const struct {
        const char* text;
        const char* expected;  // the record as the writer gives it back
    } cases[] = {
        {R"({})", R"({"user_id":57,"answer_array":[]})"},
        {R"({"user_id":12,"extra":{"a":1},"answer_array":[{"package_id":"7","note":"x"}]})",
         R"({"user_id":12,"answer_array":[{"package_id":"7","answer":[]}]})"},
        {R"({"user_id":"12","answer_array":{"package_id":"7"}})",
         R"({"user_id":57,"answer_array":[]})"},
        {R"({"user_id":12.5})", R"({"user_id":57,"answer_array":[]})"},
        {R"({"user_id":4294967296})", R"({"user_id":57,"answer_array":[]})"},
        {R"({"user_id":null,"answer_array":null})", R"({"user_id":57,"answer_array":[]})"},
        {R"({"answer_array":[{"package_id":7,"answer":[{"question_id":"101","is_skip":0}]}]})",
         R"({"user_id":57,"answer_array":[{"package_id":"","answer":[{"question_id":"101",)"
         R"("user_answer":"","is_skip":"","answered_on":"","is_attempt":""}]}]})"},
        {R"({"answer_array":[3,{"package_id":"8"}]})",
         R"({"user_id":57,"answer_array":[{"package_id":"","answer":[]},{"package_id":"8","answer":[]}]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuizCore::JsonWriter::Write(*StoreDataReader::ReadPostScore(c.text)), c.expected)
            << c.text;
    }
}

TEST_F(StoreDataReaderTest, TextThatIsNoObjectIsAReadError) {
    // The first two texts don't parse at all; the last two are valid JSON whose top level is not
    // an object.
    for (const char* text : {"", "{\"user_id\":", "[]", "57"}) {
        EXPECT_THROW(StoreDataReader::ReadPostScore(text), QuizCore::ReadError) << text;
    }
}
