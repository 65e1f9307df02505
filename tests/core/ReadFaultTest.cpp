/*
 * Checks what remains in the lists, in the log and on disk when a reply turns out to be bad
 * partway through. The reading runs as a lambda inside RunReader, which logs a fault under the
 * given name and returns false, so the steps after the fault, such as saving, do not run. What was
 * read before the fault stays in the static lists, so the result depends on how far the reading
 * got. The replies are put together from text so that one bad value can be placed at a chosen
 * spot.
 */
#include <gtest/gtest.h>

#include "CoreTest.h"
#include "core/JsonReader.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PackageReader.h"
#include "core/QuestionReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"

using QuizCore::JsonReader;
using QuizCore::RunReader;

namespace {

// A template, not yet valid JSON: the % stands for the id and REVEAL for the third entry of
// reveal_part, which messages call index 2.
constexpr const char* Question =
    R"({"question_id":"%","question_image":"i","question_image_name":"n","answer":"AB",)"
    R"("sequence":["",""],"correct_answer":["A","B"],"randomize_character":["B","A"],)"
    R"("reveal_part":[0,0,REVEAL,0],"sequence_fit":["0","1"]})";

// The reveal argument is pasted in as raw JSON, so 0 becomes a number, while a text has to bring
// its own quotes. If a marker were removed from the template, find would give npos and replace
// would throw std::out_of_range.
std::string QuestionText(const std::string& id, const std::string& reveal) {
    std::string text = Question;
    text.replace(text.find('%'), 1, id);
    text.replace(text.find("REVEAL"), 6, reveal);
    return text;
}

// The price is raw JSON as well, so "12.5" puts a fraction into the reply. Only the required keys
// are written, and the id also goes into the slug, as in "s2" for id 2.
std::string Package(const std::string& id, const std::string& price) {
    return R"({"package_id":")" + id +
           R"(","package_name":"n","package_description":"d","package_image":"i",)"
           R"("package_image_name":"i.png","zip_path":"z","package_slug":"s)" +
           id + R"(","package_other_name":"o","is_unlocked":1,"package_price":)" + price +
           R"(,"total_question":8,"total_attemping":0,"percentage":0})";
}

}  // namespace

class ReadFaultTest : public CoreTesting::CoreTest {
  protected:
    // A question list handler: the game's reader of the form, then the save and what follows
    // the load.
    bool HandleQuestionList(const std::string& reply) {
        return RunReader("QuestionList", [&] {
            // There are two ways to stop early: a false from ReadList returns from the lambda
            // quietly, while a fault leaves it as an exception. Neither reaches the save or the
            // counter.
            if (!QuizCore::QuestionReader::ReadList(JsonReader::Parse(reply),
                                                    QuizCore::PackageQuestion::packageQuestionList))
                return;
            SaveFile::SaveQuizQuestion("city");
            followUps++;
        });
    }

    // Counts how often a handler got past the save, standing for the work that may follow only a
    // complete load.
    int followUps = 0;
};

TEST_F(ReadFaultTest, AFaultMidReplyStopsTheHandlerAndKeepsWhatWasRead) {
    // The list starts with an old question, so finding only question 1 afterwards shows that the
    // old content was dropped before the new entries were added. Question 3 is well formed but
    // comes after the fault in question 2, so it is not read.
    QuizCore::PackageQuestion::packageQuestionList = {std::make_shared<QuizCore::QuestionData>()};
    const std::string reply = R"({"ResultCode":"1","Message":"ok","questions":[)" +
                              QuestionText("1", "0") + "," + QuestionText("2", R"("x")") + "," +
                              QuestionText("3", "0") + "]}";

    EXPECT_FALSE(HandleQuestionList(reply));

    const auto& list = QuizCore::PackageQuestion::packageQuestionList;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->question_id, "1");
    EXPECT_EQ(followUps, 0);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "city.json"));
    // One fault gives one line, and its text leads from the outside in: the handler, then the
    // second question as [1], then the third entry of its reveal_part as [2].
    ASSERT_EQ(log_->Lines().size(), 1u);
    EXPECT_EQ(log_->Lines()[0].level, Platform::LogLevel::Error);
    EXPECT_EQ(log_->Lines()[0].text,
              R"(QuestionList: "questions"[1]: "reveal_part"[2]: "x" is not a decimal integer)");
}

// The code and the message are checked before the list is emptied, so faults in them leave the old
// questions in place. Once the questions key itself is at fault, the list is already empty. For a
// reply that is not JSON, the log gives its size, 31 bytes here, and not its content.
TEST_F(ReadFaultTest, BrokenRepliesStopWhereTheFaultIs) {
    const auto kept = std::make_shared<QuizCore::QuestionData>();
    const struct {
        const char* name;
        std::string reply;
        bool listEmptied;  // the fault comes after the handler emptied the list
        const char* logged;
    } cases[] = {
        {"cut short", R"({"ResultCode":"1","questions":[)", false,
         "QuestionList: text is not valid JSON (31 bytes)"},
        {"no Message", R"({"ResultCode":"1","questions":[]})", false,
         R"(QuestionList: key "Message" is missing)"},
        {"code as a fraction", R"({"ResultCode":1.5,"Message":""})", false,
         R"(QuestionList: key "ResultCode": "1.5" is not a decimal integer)"},
        {"questions not an array", R"({"ResultCode":1,"Message":"","questions":{}})", true,
         R"(QuestionList: key "questions" is an object, not an array)"},
        {"question not an object", R"({"ResultCode":1,"Message":"","questions":["q"]})", true,
         R"(QuestionList: "questions"[0] is a string, not an object)"},
    };
    for (const auto& c : cases) {
        // Each row starts again from the same old question and a cleared log, since the row before
        // may have emptied the list and has left a line behind.
        QuizCore::PackageQuestion::packageQuestionList = {kept};
        log_->Clear();
        EXPECT_FALSE(HandleQuestionList(c.reply)) << c.name;
        // The lists hold shared pointers, so equality here means the very same object and not just
        // an equal question.
        EXPECT_EQ(QuizCore::PackageQuestion::packageQuestionList,
                  c.listEmptied ? QuizCore::QuestionList{} : QuizCore::QuestionList{kept})
            << c.name;
        EXPECT_EQ(log_->Texts(), std::vector<std::string>{c.logged}) << c.name;
    }
    // Checked once after the loop, as a single follow-up in any row would make the count nonzero.
    EXPECT_EQ(followUps, 0);
}

TEST_F(ReadFaultTest, AGoodReplyRunsToTheEnd) {
    const std::string reply =
        R"({"ResultCode":1,"Message":"ok","questions":[)" + QuestionText("1", "1") + "]}";
    EXPECT_TRUE(HandleQuestionList(reply));
    EXPECT_EQ(followUps, 1);
    EXPECT_TRUE(Platform::Files::Exists(dataDir() / "city.json"));
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(ReadFaultTest, CatalogueListsAlreadyReplacedKeepWhatWasParsed) {
    using QuizCore::PackageListData;
    const auto old = std::make_shared<QuizCore::PackageData>();
    old->package_id = "old";
    PackageListData::allPackageList = {old};
    PackageListData::yourPackageList = {old};
    PackageListData::completePackageList = {old};
    // The first list is sound, the second fails at its second package because of the price 12.5,
    // and the third is never reached. It is an empty array in the reply, which lets the test tell
    // "not reached" from "read as empty".
    const std::string reply = R"({"ResultCode":1,"Message":"","packages":[)" + Package("1", "40") +
                              R"(],"your_packages":[)" + Package("2", "0") + "," +
                              Package("3", "12.5") + R"(],"completed_packages":[]})";

    // As the catalogue takes a reading: what was read before the fault is kept, and only a
    // whole reading is saved.
    QuizCore::PackageReader::Catalogue read;
    // The reading fills an object declared outside the lambda, so the packages taken before the
    // fault are still there after RunReader has returned false.
    const bool done = RunReader("ResponseTotalPacks", [&] {
        QuizCore::PackageReader::ReadCatalogue(JsonReader::Parse(reply), read);
    });
    // Runs after a failed reading too, and replaces only the lists that the reading had got to.
    QuizCore::PackageReader::ReplaceLists(read);
    if (done) SaveFile::SaveQuizPack();

    EXPECT_FALSE(done);
    ASSERT_EQ(PackageListData::allPackageList.size(), 1u);
    EXPECT_EQ(PackageListData::allPackageList[0]->package_id, "1");
    ASSERT_EQ(PackageListData::yourPackageList.size(), 1u);
    EXPECT_EQ(PackageListData::yourPackageList[0]->package_id, "2");
    // The old pack is still here because the reading stopped before this list. Had it been taken
    // as the empty array in the reply, the player's completed packs would have vanished.
    EXPECT_EQ(PackageListData::completePackageList, QuizCore::PackageList{old});
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "QuizPack.json"));
    EXPECT_TRUE(log_->Contains(
        R"(ResponseTotalPacks: "your_packages"[1]: key "package_price": "12.5" is not a decimal integer)"));
}
