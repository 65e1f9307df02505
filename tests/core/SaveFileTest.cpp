/*
 * Checks what SaveFile writes into the data directory, which names it accepts for a file, and how
 * a failure reaches the caller. The tests fill static fields of UserData, PackageListData and
 * PackageQuestion, call a save, then compare the file's text exactly or parse it back with
 * JsonReader and PackageReader. Because that state is static, the fixture sets the user's values
 * again before each test. A refused name or a failed write is thrown as a WriteError, which
 * RunReader turns into a false result and a line in the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreTest.h"
#include "core/JsonReader.h"
#include "core/LogPrivacy.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PackageReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "core/WriteError.h"

using QuizCore::JsonReader;
using QuizCore::UserData;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<QuizCore::PackageData> Pack(const std::string& id, const std::string& slug) {
    auto pack = std::make_shared<QuizCore::PackageData>();
    pack->package_id = id;
    pack->package_slug = slug;
    pack->total_question = 8;
    return pack;
}

// Reduces a list to its ids in order, so that one comparison checks the count and the order and a
// failure prints text instead of pointers.
std::vector<std::string> Ids(const QuizCore::PackageList& list) {
    std::vector<std::string> ids;
    for (const auto& pack : list) ids.push_back(pack->package_id);
    return ids;
}

}  // namespace

class SaveFileTest : public CoreTesting::CoreTest {
  protected:
    void SetUp() override {
        // The base's set-up runs first, so that nothing it does to UserData can replace the values
        // set below.
        CoreTest::SetUp();
        // The id is text in memory. It stays text in user.json ("57") but becomes a number in
        // StoreData.json (57).
        UserData::id = "57";
        UserData::identity_id = "dev-1";
        UserData::coins = 120;
        UserData::score = 33;
    }
};

TEST_F(SaveFileTest, UserJsonIsOneExactLine) {
    // Fields that the game never fills are written empty whatever memory holds.
    UserData::name = "Ann";
    UserData::email = "ann@example.com";
    SaveFile::SaveUserData();

    const std::string expected =
        R"({"ResultCode":"1","Message":"Packages list","data":{"id":"57","name":"",)"
        R"("identity_id":"dev-1","coins":120,"email":"","first_name":"","last_name":"",)"
        R"("username":"","phone":"","profile_picture":"","registered_date":"2020-03-07T18:05:09",)"
        R"("score":"33","your_packages":[]}})";
    // The whole text is compared, so the order of the keys, the lack of blanks and the lack of a
    // final line break all count. Coins go out as a number and score as text, though both are set
    // from plain numbers.
    EXPECT_EQ(FileText("user.json"), expected);
    // The log has the record but not the device's identifier.
    std::string logged = expected;
    // The 5 is the length of "dev-1". If the expected text lost the identifier, find would give
    // npos and replace would throw, so the log check cannot pass by accident.
    logged.replace(logged.find("dev-1"), 5, QuizCore::LogPrivacy::Hidden);
    EXPECT_TRUE(log_->Contains("SaveUser " + logged));
}

TEST_F(SaveFileTest, UserJsonReadsBackCoinsAndScoreAsInts) {
    UserData::your_packages = {Pack("7", "city"), Pack("9", "farm")};
    SaveFile::SaveUserData();

    const auto data = JsonReader::Object(JsonReader::Parse(FileText("user.json")), "data");
    EXPECT_TRUE(data["coins"].is_number());
    // The two amounts have different types in the file, so Int has to read both 120 and "33".
    EXPECT_TRUE(data["score"].is_string());
    EXPECT_EQ(JsonReader::Int(data, "coins"), 120);
    EXPECT_EQ(JsonReader::Int(data, "score"), 33);
    QuizCore::PackageList packs;
    JsonReader::ForEachObject(data, "your_packages", [&](const auto& p) {
        packs.push_back(QuizCore::PackageReader::Read(p));
    });
    EXPECT_EQ(Ids(packs), (std::vector<std::string>{"7", "9"}));
}

TEST_F(SaveFileTest, UserJsonCarriesTheTimeOfTheLastSave) {
    SaveFile::SaveUserData();
    // The pinned moment is 18:05:09 on 7 March. Thirty hours later it is 00:05:09 on 9 March, so a
    // date kept from the first save would show.
    CurrentTimeConstant::SetClock(
        [] { return CoreTesting::PinnedMoment() + std::chrono::hours(30); });
    SaveFile::SaveUserData();
    const auto data = JsonReader::Object(JsonReader::Parse(FileText("user.json")), "data");
    EXPECT_EQ(JsonReader::Text(data, "registered_date"), "2020-03-09T00:05:09");
}

TEST_F(SaveFileTest, CatalogueFileReadsBackInListOrder) {
    // This is a reference to the static list, so the assignment below fills what SaveQuizPack
    // writes.
    auto& lists = QuizCore::PackageListData::allPackageList;
    lists = {Pack("3", "sea"), Pack("1", "sky")};
    QuizCore::PackageListData::yourPackageList = {Pack("7", "city")};
    SaveFile::SaveQuizPack();

    const auto file = JsonReader::Parse(FileText("QuizPack.json"));
    EXPECT_EQ(JsonReader::ResultCode(file), 1);
    // The ids 3 and 1 are out of numeric order on purpose: a save that sorted them would fail. The
    // completed list is not filled here, so its row expects no packs.
    const struct {
        const char* key;
        std::vector<std::string> ids;
    } cases[] = {{"packages", {"3", "1"}}, {"your_packages", {"7"}}, {"completed_packages", {}}};
    for (const auto& c : cases) {
        QuizCore::PackageList back;
        JsonReader::ForEachObject(
            file, c.key, [&](const auto& p) { back.push_back(QuizCore::PackageReader::Read(p)); });
        EXPECT_EQ(Ids(back), c.ids) << c.key;
    }
}

TEST_F(SaveFileTest, SavingQuestionsTwiceLeavesTheSecondContent) {
    auto question = std::make_shared<QuizCore::QuestionData>();
    question->question_id = "101";
    question->reveal_part = {0, 0, 0, 0};
    QuizCore::PackageQuestion::packageQuestionList = {question};
    SaveFile::SaveQuizQuestion("city");
    // The list holds the same shared object, so changing it here changes what the next save
    // writes.
    question->reveal_part = {0, 1, 0, 0};
    SaveFile::SaveQuizQuestion("city");

    EXPECT_NE(FileText("city.json").find(R"("reveal_part":[0,1,0,0])"), std::string::npos);
    // The second save replaces the first file: city.json is the single .json entry, with no
    // numbered or temporary one beside it.
    EXPECT_EQ(Platform::Files::List(dataDir(), ".json"),
              std::vector<fs::path>{dataDir() / "city.json"});
}

TEST_F(SaveFileTest, StarterQuestionsGoUnderTheGivenName) {
    QuizCore::QuestionList starter = {std::make_shared<QuizCore::QuestionData>()};
    SaveFile::SaveDefaultQuizQuestion("animals", starter);
    const auto file = JsonReader::Parse(FileText("animals.json"));
    EXPECT_EQ(JsonReader::Array(file, "questions").size(), 1u);
    // The starter questions come in as an argument and must not end up in the list of the pack
    // being played.
    EXPECT_TRUE(QuizCore::PackageQuestion::packageQuestionList.empty());
}

TEST_F(SaveFileTest, AnswerQueueIsWrittenAndLogged) {
    PostScore queue;
    SaveFile::StoreScoreData(queue);
    // With no answers the array is still written, as [], and the user's id has no quotes.
    EXPECT_EQ(FileText("StoreData.json"), R"({"user_id":57,"answer_array":[]})");
    EXPECT_TRUE(log_->Contains("PostScore\t{\"user_id\":57,\"answer_array\":[]}"));
}

TEST_F(SaveFileTest, DeleteAllJsonFilesLeavesPicturesAndOtherFiles) {
    const char* jsonFiles[] = {"user.json", "QuizPack.json", "StoreData.json", "DailyReward.json",
                               "city.json"};
    // These names fix the limits of the deletion: inner.json lies one level down, and
    // user.json.bak has .json in the middle but not at the end.
    const char* kept[] = {"city/1.jpg", "city/inner.json", "DownloadFile/city.jpg",
                          "city.zip",   "notes.txt",       "user.json.bak"};
    for (const char* name : jsonFiles)
        ASSERT_TRUE(Platform::Files::WriteAtomic(dataDir() / name, "{}"));
    ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "city"));
    ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "DownloadFile"));
    // A directory whose name ends in .json. It is empty, so a plain remove by name would succeed
    // on it, and the last check would catch that.
    ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "odd.json"));
    for (const char* name : kept) ASSERT_TRUE(Platform::Files::WriteAtomic(dataDir() / name, "x"));

    SaveFile::DeleteAllJsonFiles();

    for (const char* name : jsonFiles) EXPECT_FALSE(fs::exists(dataDir() / name)) << name;
    for (const char* name : kept) EXPECT_EQ(FileText(name), "x") << name;
    EXPECT_TRUE(fs::is_directory(dataDir() / "odd.json"));
}

TEST_F(SaveFileTest, NamesThatWouldLeaveTheDataDirectoryAreRefused) {
    // A name unique to this run, so that a file it escaped to could only come from this test.
    const std::string escape = "../" + dataDir().filename().string() + "-escape";
    // The length 5 is given because a string built from the literal alone would stop at the zero
    // byte and become "ci", which is a harmless name.
    const std::string cases[] = {
        escape, "..", "a/b", "/tmp/city", "a\\b", "", "x..y", std::string("ci\0ty", 5), "."};
    // There is a question to write, so the refusal below comes from the name and not from an empty
    // list.
    QuizCore::PackageQuestion::packageQuestionList = {std::make_shared<QuizCore::QuestionData>()};
    for (const std::string& name : cases) {
        EXPECT_FALSE(SaveFile::IsSafeName(name)) << name;
        EXPECT_THROW(SaveFile::NamedPath(name, ".zip"), QuizCore::WriteError) << name;
        // Clearing the log for each name lets the count below belong to this one call.
        log_->Clear();
        EXPECT_FALSE(QuizCore::RunReader("SaveQuizQuestion", [&] {
            SaveFile::SaveQuizQuestion(name);
        })) << name;
        // This must be an ASSERT, since the lines below read the first entry and there may be
        // none.
        ASSERT_EQ(log_->Lines().size(), 1u) << name;
        EXPECT_EQ(log_->Lines()[0].level, Platform::LogLevel::Error) << name;
        EXPECT_NE(log_->Lines()[0].text.find("it would leave the data directory"),
                  std::string::npos)
            << log_->Lines()[0].text;
    }
    // This is where the first case would have landed: one level above the data directory, with the
    // .json ending added.
    EXPECT_FALSE(
        fs::exists(dataDir().parent_path() / (dataDir().filename().string() + "-escape.json")));
    EXPECT_TRUE(Platform::Files::List(dataDir(), ".json").empty());

    // A single dot inside a name, a hyphen, a blank and an ampersand are all allowed. "a.b" passes
    // where "x..y" above does not.
    for (const char* name : {"city", "city-2", "a.b", "Animals & Pets"}) {
        EXPECT_TRUE(SaveFile::IsSafeName(name)) << name;
    }
    EXPECT_EQ(SaveFile::NamedPath("city", ".zip"), dataDir() / "city.zip");
    EXPECT_EQ(SaveFile::NamedPath("city"), dataDir() / "city");
}

TEST_F(SaveFileTest, NamesOfTheGamesOwnFilesAreRefusedInAnyCase) {
    // Each of the game's own files holds this, so an overwrite through a pack name shows.
    const char* own[] = {"user.json",        "QuizPack.json", "StoreData.json",
                         "DailyReward.json", "marlowen.json", "marlowen.log",
                         "analytics.jsonl",  "prefs.db",      "device-id"};
    for (const char* name : own) ASSERT_TRUE(Platform::Files::WriteAtomic(dataDir() / name, "own"));
    const std::string cases[] = {
        "user",
        "USER",
        "QuizPack",
        "quizpack",
        "StoreData",
        "storedata",
        "DailyReward",
        "DownloadFile",
        "downloadfile",
        "marlowen",
        "Marlowen",
        "analytics",
        "prefs",
        "device-id",
        "user.json",
        "prefs.db",
        "prefs.db-wal",
        "marlowen.log",
        "analytics.jsonl",
        "StoreData.json.broken",
        // The purchase journal, the unpacking's directories and what the start-up sweeps.
        "PendingUnlocks",
        "pendingunlocks.dat",
        ".unpack-space",
        ".unpack-",
        "space.zip",
        "space.zip.part",
        "analytics.jsonl.1",
        "local-server",
        "Local-Server",
    };
    QuizCore::PackageQuestion::packageQuestionList = {std::make_shared<QuizCore::QuestionData>()};
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        // A reserved name is refused whatever the ending. "user" with .json would hit user.json,
        // and so would "user.json" with no ending, but "user" with .zip is refused as well.
        for (const char* ending : {".json", ".zip", ""}) {
            EXPECT_THROW(SaveFile::NamedPath(name, ending), QuizCore::WriteError) << ending;
        }
        log_->Clear();
        EXPECT_FALSE(QuizCore::RunReader("SaveDefaultQuizQuestion", [&] {
            SaveFile::SaveDefaultQuizQuestion(name, QuizCore::PackageQuestion::packageQuestionList);
        }));
        // The message repeats the name as it was given, so "USER" is logged in capitals although
        // it matches user.json.
        EXPECT_TRUE(log_->Contains("SaveDefaultQuizQuestion: refused the name \"" + name +
                                   "\": it is one of the game's own files"));
    }
    for (const char* name : own) EXPECT_EQ(FileText(name), "own") << name;
    // Where the file system tells case apart, USER.json would be a new file beside user.json,
    // which the loop above would not notice.
    EXPECT_FALSE(fs::exists(dataDir() / "USER.json"));

    // Names that only look alike are packs like any other.
    for (const char* name : {"users", "my-user", "userpack", "prefsx", "city.user", "Analytics2",
                             "unpack-city", "city.zipper", "Pending"}) {
        // The match is not on a mere beginning or part of a name: "users" starts with a reserved
        // name, "city.user" ends in one, and "unpack-city" lacks the leading dot of ".unpack-".
        EXPECT_EQ(SaveFile::NamedPath(name, ".json"), dataDir() / (std::string(name) + ".json"))
            << name;
    }
}

TEST_F(SaveFileTest, AFailedWriteStopsTheCaller) {
    // A directory where the file should go makes the rename fail, even for root.
    ASSERT_TRUE(Platform::Files::MakeDirectories(dataDir() / "user.json"));
    // Stays false only if the save throws, since a save that merely returned would let the next
    // statement run.
    bool after = false;
    EXPECT_FALSE(QuizCore::RunReader("SaveUser", [&] {
        SaveFile::SaveUserData();
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(log_->Contains("SaveUser: could not write user.json"));
    for (const auto& line : log_->Lines()) {
        // rfind from position 0 gives 0 only when the line starts with this text. A successful
        // save logs "SaveUser {", while the error has a colon after the name and so does not
        // match.
        EXPECT_NE(line.text.rfind("SaveUser {", 0), 0u) << "logged as saved: " << line.text;
    }
}
