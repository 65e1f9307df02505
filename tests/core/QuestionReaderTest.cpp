/*
 * Checks how questions are read from JSON in their two forms, the pack question and the quiz of
 * the day, and how they survive being saved. Read and ReadQuizOfTheDay each take one object and
 * its own set of keys, while AppendQuestions reads the questions array of a whole reply or saved
 * file into a list. Bad input ends in a ReadError, whose text is mostly compared in full because
 * it names the key and the entry at fault. The last test fills the shared static question list,
 * lets SaveFile write it, and reads the file back through the same reader.
 */
#include <gtest/gtest.h>

#include "CoreTest.h"
#include "core/JsonReader.h"
#include "core/PackageQuestion.h"
#include "core/QuestionReader.h"
#include "core/ReadError.h"
#include "core/SaveFile.h"
#include "core/UserGameData.h"

using QuizCore::JsonReader;
using QuizCore::QuestionData;
using QuizCore::QuestionReader;
using QuizCore::ReadError;

namespace {

// The lists mix numbers and texts on purpose: reveal_part holds 0, "0" and " 0 ", and sequence_fit
// has a bare 3 among its texts. The keys level and package_id are there to show that the reader
// passes over them.
nlohmann::json PackQuestion() {
    return JsonReader::Parse(R"({
        "question_id":"101","question_image":"http://h/q/city/bus.jpg","question_image_name":"bus.jpg",
        "answer":"RED BUS","sequence":["","","","","",""],"correct_answer":["R","E","D","B","U","S"],
        "randomize_character":["S","R","X","E","B","D","U","Q"],"reveal_part":[0,"0",1," 0 "],
        "sequence_fit":["0","1","2",3,"4","5"],"level":"9","package_id":"7"})");
}

// The reward is passed as JSON so that a caller can send it as a number or as a text. The image
// name and sequence_fit are included although this form does not take them, which lets a test
// check that they stay empty.
nlohmann::json QuizOfTheDayQuestion(const nlohmann::json& reward) {
    auto question = JsonReader::Parse(R"({
        "question_id":"900","question_image":"http://h/q/day.jpg","answer":"SUN",
        "sequence":["","",""],"correct_answer":["S","U","N"],"randomize_character":["N","S","U"],
        "reveal_part":[0,0,0,0],"question_image_name":"day.jpg","sequence_fit":["0","1","2"]})");
    question["reward_point"] = reward;
    return question;
}

}  // namespace

TEST(QuestionReaderTest, PackQuestionTakesItsKeysOnly) {
    const auto question = QuestionReader::Read(PackQuestion());
    EXPECT_EQ(question->question_id, "101");
    EXPECT_EQ(question->question_image, "http://h/q/city/bus.jpg");
    EXPECT_EQ(question->question_image_name, "bus.jpg");
    EXPECT_EQ(question->answer, "RED BUS");
    EXPECT_EQ(question->sequence, std::vector<std::string>(6, ""));
    EXPECT_EQ(question->correct_answer, (std::vector<std::string>{"R", "E", "D", "B", "U", "S"}));
    EXPECT_EQ(question->randomize_character,
              (std::vector<std::string>{"S", "R", "X", "E", "B", "D", "U", "Q"}));
    // Each entry goes through the int rule by itself, so [0, "0", 1, " 0 "] becomes 0, 0, 1, 0.
    EXPECT_EQ(question->reveal_part, (std::vector<int>{0, 0, 1, 0}));
    // The list of texts works the other way round: the bare number 3 is turned into "3".
    EXPECT_EQ(question->sequence_fit, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    // Not on the pack question's key list, so not taken even when present.
    EXPECT_EQ(question->level, "");
    EXPECT_EQ(question->package_id, "");
}

TEST(QuestionReaderTest, EveryPackQuestionKeyIsRequired) {
    for (const char* key :
         {"question_id", "question_image", "question_image_name", "answer", "sequence",
          "correct_answer", "randomize_character", "reveal_part", "sequence_fit"}) {
        // The question is built anew for each key, so the keys erased in earlier rounds are back.
        auto question = PackQuestion();
        question.erase(key);
        try {
            QuestionReader::Read(question);
            ADD_FAILURE() << "read without " << key;
        } catch (const ReadError& e) {
            EXPECT_EQ(e.what(), "key \"" + std::string(key) + "\" is missing") << key;
        }
    }
}

// Entries are counted from zero in the messages, so the "x" in second place is reported as [1]. A
// key that is present but null gets a message of its own, different from the one for a missing
// key. The key sequence_placed may be absent, as it is in PackQuestion, but once present it has to
// be an array without nulls.
TEST(QuestionReaderTest, BadListsFail) {
    const struct {
        const char* key;
        nlohmann::json value;
        const char* fault;
    } cases[] = {
        {"reveal_part", {0, "x", 0, 0}, R"("reveal_part"[1]: "x" is not a decimal integer)"},
        {"reveal_part", {0, 0.5, 0, 0}, R"("reveal_part"[1]: "0.5" is not a decimal integer)"},
        {"sequence", "ABC", R"(key "sequence" is a string, not an array)"},
        {"randomize_character", {"A", nullptr}, R"("randomize_character"[1] is null, not a value)"},
        {"sequence_fit", nullptr, R"(key "sequence_fit" is null)"},
        {"sequence_placed", "A", R"(key "sequence_placed" is a string, not an array)"},
        {"sequence_placed", {"A", nullptr}, R"("sequence_placed"[1] is null, not a value)"},
    };
    for (const auto& c : cases) {
        auto question = PackQuestion();
        // Replaces the good value, or adds the key in the case of sequence_placed.
        question[c.key] = c.value;
        try {
            QuestionReader::Read(question);
            ADD_FAILURE() << c.key << " = " << c.value.dump() << " was read";
        } catch (const ReadError& e) {
            EXPECT_STREQ(e.what(), c.fault) << c.key << " = " << c.value.dump();
        }
    }
}

// A list of 5,000-letter answers took seconds of one frame to lay out before the board gave up on
// it: such a question is refused while it is read. At the limits it still reads.
TEST(QuestionReaderTest, AQuestionFarBeyondTheBoardIsRefusedWhileRead) {
    // The lists are sized from MaxLetterEntries, but the expected messages spell out 65 and 64.
    // Changing the limit therefore means changing those texts too. The limit on the answer is in
    // bytes, not letters: 256 bytes still read and 257 do not.
    const std::vector<std::string> atLimit(QuestionReader::MaxLetterEntries, "A");
    const std::vector<std::string> overLimit(QuestionReader::MaxLetterEntries + 1, "A");
    const struct {
        const char* key;
        nlohmann::json value;
        const char* fault;  // empty: read
    } cases[] = {
        {"answer", std::string(256, 'A'), ""},
        {"answer", std::string(257, 'A'),
         R"("answer" has 257 bytes, over the 256 a board can take)"},
        {"answer", std::string(5000, 'A'),
         R"("answer" has 5000 bytes, over the 256 a board can take)"},
        {"randomize_character", atLimit, ""},
        {"randomize_character", overLimit,
         R"("randomize_character" has 65 entries, over the 64 a board can take)"},
        {"sequence", overLimit, R"("sequence" has 65 entries, over the 64 a board can take)"},
        {"correct_answer", overLimit,
         R"("correct_answer" has 65 entries, over the 64 a board can take)"},
        {"sequence_fit", overLimit,
         R"("sequence_fit" has 65 entries, over the 64 a board can take)"},
        {"sequence_placed", overLimit,
         R"("sequence_placed" has 65 entries, over the 64 a board can take)"},
    };
    for (const auto& c : cases) {
        // The trace names the key and the size of the value in each failure below. A JSON string
        // reports a size of 1 whatever its length, so for texts the length is taken from the
        // std::string inside.
        SCOPED_TRACE(std::string(c.key) + " of " +
                     std::to_string(c.value.is_string() ? c.value.get<std::string>().size()
                                                        : c.value.size()));
        auto question = PackQuestion();
        question[c.key] = c.value;
        // The same bad value goes into both forms, so a limit kept by one reader but forgotten in
        // the other shows up.
        auto quiz = QuizOfTheDayQuestion(5);
        quiz[c.key] = c.value;
        for (const bool ofTheDay : {false, true}) {
            // The key is a plain C string, so it is compared with a std::string; == between two
            // char pointers would compare addresses and not letters.
            if (ofTheDay &&
                (c.key == std::string("sequence_fit") || c.key == std::string("sequence_placed")))
                continue;  // not on the quiz of the day's key list
            try {
                if (ofTheDay) {
                    QuestionReader::ReadQuizOfTheDay(quiz);
                } else {
                    QuestionReader::Read(question);
                }
                // Getting here means that the question was read, which is right only for rows with
                // an empty fault. If Read throws for such a row, the comparison in the catch block
                // fails instead, so one column serves both outcomes.
                EXPECT_STREQ(c.fault, "") << "read" << (ofTheDay ? " (quiz of the day)" : "");
            } catch (const ReadError& e) {
                EXPECT_STREQ(e.what(), c.fault) << (ofTheDay ? "quiz of the day" : "pack question");
            }
        }
    }
}

// The reward ends up in level as a text, and both 25 and "25" give "25". The keys that this form
// does not take leave their fields empty even though the object has them.
TEST(QuestionReaderTest, QuizOfTheDayRewardAsNumberOrText) {
    for (const nlohmann::json& reward : {nlohmann::json(25), nlohmann::json("25")}) {
        const auto question = QuestionReader::ReadQuizOfTheDay(QuizOfTheDayQuestion(reward));
        EXPECT_EQ(question->level, "25") << reward.dump();
        EXPECT_EQ(question->answer, "SUN") << reward.dump();
        EXPECT_EQ(question->reveal_part, (std::vector<int>{0, 0, 0, 0})) << reward.dump();
        EXPECT_TRUE(question->sequence_fit.empty()) << reward.dump();
        EXPECT_EQ(question->question_image_name, "") << reward.dump();
    }
}

TEST(QuestionReaderTest, QuizOfTheDayNeedsNoImageNameNorSequenceFit) {
    auto question = QuizOfTheDayQuestion(25);
    question.erase("question_image_name");
    question.erase("sequence_fit");
    EXPECT_NO_THROW(QuestionReader::ReadQuizOfTheDay(question));
    // The reward is the one key of this form that is shown to be required: the object still read a
    // moment ago, and removing just this key makes it fail.
    question.erase("reward_point");
    EXPECT_THROW(QuestionReader::ReadQuizOfTheDay(question), ReadError);
}

// An empty array is a valid reply, not a fault, and adds nothing to the list.
TEST(QuestionReaderTest, EmptyQuestionsArrayIsAnEmptyList) {
    QuizCore::QuestionList list;
    QuestionReader::AppendQuestions(
        JsonReader::Parse(R"({"ResultCode":1,"Message":"","questions":[]})"), list);
    EXPECT_TRUE(list.empty());
}

class QuestionFileTest : public CoreTesting::CoreTest {};

TEST_F(QuestionFileTest, WrittenAndReadBackGivesTheSameQuestions) {
    // SaveQuizQuestion is given only a name and takes the questions from this static list, so the
    // test has to fill the shared list itself and not a copy.
    auto& list = QuizCore::PackageQuestion::packageQuestionList;
    list.push_back(QuestionReader::Read(PackQuestion()));
    // The second question differs from the first in nearly all its fields, and it alone has placed
    // letters. A mix-up of the two, or of two fields in one question, would show in the comparison
    // below.
    auto second = QuestionReader::Read(PackQuestion());
    second->question_id = "102";
    second->answer = "TAXI";
    second->sequence = {"T", "", "", ""};
    second->randomize_character = {"?", "A", "X", "?"};
    second->reveal_part = {1, 1, 0, 0};
    second->sequence_fit = {"T", "1", "2", "3"};
    second->sequence_placed = {"", "A", "", ""};
    // The three fields set here are expected to come back empty, since a pack question is read
    // without them. Whoever loads a file must not count on finding them there.
    second->level = "15";
    second->package_id = "70";
    second->level_name = "easy";
    list.push_back(second);
    // The cost is copied into the file's envelope while saving, so it must be set before the call.
    // A value other than the initial "10" proves that the current one was written.
    QuizCore::UserGameData::hintCoinValue = "15";

    SaveFile::SaveQuizQuestion("city");

    const auto file = JsonReader::Parse(FileText("city.json"));
    // A question without placed letters is written as files were before they were kept.
    EXPECT_FALSE(file["questions"][0].contains("sequence_placed"));
    // The envelope stores the code as the text "1", and ResultCode reads it as the number 1, the
    // same way it reads a reply.
    EXPECT_EQ(JsonReader::ResultCode(file), 1);
    EXPECT_EQ(JsonReader::Message(file), "Packages list");
    EXPECT_EQ(JsonReader::Text(file, "hint_coin"), "15");
    QuizCore::QuestionList back;
    QuestionReader::AppendQuestions(file, back);
    // A fatal check is needed because the loop indexes both lists together, and extra entries in
    // back would read past the end of list.
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        const QuestionData& in = *list[i];
        const QuestionData& out = *back[i];
        EXPECT_EQ(out.question_id, in.question_id) << i;
        EXPECT_EQ(out.question_image, in.question_image) << i;
        EXPECT_EQ(out.question_image_name, in.question_image_name) << i;
        EXPECT_EQ(out.answer, in.answer) << i;
        EXPECT_EQ(out.sequence, in.sequence) << i;
        EXPECT_EQ(out.correct_answer, in.correct_answer) << i;
        EXPECT_EQ(out.randomize_character, in.randomize_character) << i;
        EXPECT_EQ(out.reveal_part, in.reveal_part) << i;
        EXPECT_EQ(out.sequence_fit, in.sequence_fit) << i;
        EXPECT_EQ(out.sequence_placed, in.sequence_placed) << i;
        // For the second question this is a real loss: it had "70" before the save.
        EXPECT_EQ(out.package_id, "") << i;
        EXPECT_EQ(out.level, "") << i;
        EXPECT_EQ(out.level_name, "") << i;
    }
}
