/*
 * Checks how a content catalogue is parsed, refused, stored and loaded. Several tests start from
 * the one valid document of Valid(), change it, and look at the refusal text that ErrorOf() brings
 * back, so an expected message can be traced to that change. Others ask the answer rule directly,
 * load the built content, or store two catalogues in a row in a fresh database and read the rows
 * back with SQL. The last test binds a server whose content directory is absent and looks at what
 * is left on disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "TestDatabase.h"
#include "game/ContentCatalogue.h"
#include "game/GameServer.h"
#include "game/ServerOptions.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/TempDir.h"

namespace {

// Parsed anew on each call, so a case can alter its copy without touching the next one. The pack
// names no language, and its question id 101 differs from the quiz's 9001, because ids may not
// repeat between the two.
nlohmann::json Valid() {
    return nlohmann::json::parse(R"({"packs":[{"package_id":"1","package_name":"Animals",
        "package_slug":"animals","package_other_name":"ZOO","package_description":"d",
        "package_price":0,"hint_coin":10,"hint_advertise_coin":10,"starter":true,
        "package_image_name":"animals.jpg","questions":[
            {"question_id":"101","answer":"CAT","question_image_name":"cat.jpg"}]}],
        "quiz_of_the_day":[{"question_id":"9001","answer":"SUN","question_image_name":"sun.jpg",
            "reward_point":25}],"tutorial":[]})");
}

// Turns a parse into a text that can be compared: the message of the refusal, or an empty text
// when the catalogue is accepted. Only std::runtime_error and its subclasses are caught; another
// exception type escapes and fails the test.
std::string ErrorOf(const nlohmann::json& catalogue) {
    try {
        ContentCatalogue::Parse(catalogue.dump());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ContentCatalogueTest, ReadsTheContentToolsCatalogue) {
    const auto catalogue = ContentCatalogue::Parse(Valid().dump());
    // ASSERT rather than EXPECT, because the next statement indexes element 0 and would read out
    // of bounds in an empty list.
    ASSERT_EQ(catalogue.Packs().size(), 1u);
    const auto& pack = catalogue.Packs()[0];
    EXPECT_EQ(pack.slug, "animals");
    EXPECT_TRUE(pack.starter);
    EXPECT_EQ(pack.questions[0].answer, "CAT");
    EXPECT_EQ(catalogue.QuizQuestions()[0].reward, 25);
}

TEST(ContentCatalogueTest, RefusesWhatTheGameCouldNotShow) {
    // Each case names one place by JSON pointer, the value to put there and the full message
    // expected. The message has to locate the fault by index, as in packs[0].questions[0], so a
    // content author can find it.
    const struct {
        const char* name;
        const char* pointer;
        nlohmann::json value;
        const char* error;
    } cases[] = {
        {"id with letters", "/packs/0/package_id", "1a",
         "packs[0].package_id must be decimal digits"},
        {"slug with a dot", "/packs/0/package_slug", "../x",
         "packs[0]: package_slug must match [a-z0-9_]+"},
        {"lower-case answer", "/packs/0/questions/0/answer", "cat",
         "packs[0].questions[0]: answer \"cat\" does not fit the board"},
        {"sixteen letters", "/packs/0/questions/0/answer", "ABCDEFGHIJKLMNOP",
         "packs[0].questions[0]: answer \"ABCDEFGHIJKLMNOP\" does not fit the board"},
        {"picture path", "/packs/0/questions/0/question_image_name", "../cat.jpg",
         "packs[0].questions[0]: question_image_name must match [a-z0-9_]+.jpg"},
        {"no questions", "/packs/0/questions", nlohmann::json::array(),
         "packs[0]: questions must be a non-empty array"},
        {"negative price", "/packs/0/package_price", -1,
         "packs[0].package_price must be between 0 and 1000000"},
        {"quiz id taken by a pack question", "/quiz_of_the_day/0/question_id", "101",
         "quiz_of_the_day[0]: question_id 101 used twice"},
        {"starter as text", "/packs/0/starter", "yes", "packs[0]: starter must be true or false"},
        {"unknown language", "/packs/0/language", "xx",
         "packs[0]: language \"xx\" is not one the letter pool knows"},
        {"language as a number", "/packs/0/language", 7, "packs[0]: language must be a text"},
        {"Cyrillic answer in an English pack", "/packs/0/questions/0/answer", "КОТ",
         "packs[0].questions[0]: answer \"КОТ\" does not fit the board"},
    };
    for (const auto& c : cases) {
        auto catalogue = Valid();
        // Writing through a pointer replaces the value found there or adds a missing key. The
        // language cases rely on the second, as Valid() has no language key.
        catalogue[nlohmann::json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(ErrorOf(catalogue), c.error) << c.name;
    }
    EXPECT_EQ(ErrorOf(nlohmann::json::object()), "missing array packs");
}

// A pack's answers are held to its own language's letters; a pack without a language is English.
TEST(ContentCatalogueTest, AnswersAreHeldToTheirPacksLanguage) {
    EXPECT_EQ(ContentCatalogue::Parse(Valid().dump()).Packs()[0].language, "en");
    // All these answers are short enough for the board, so only their letters decide. The two
    // КОШКА rows look alike, but the refused one starts with a Latin K; ёж is refused for its
    // lower case.
    const struct {
        const char* language;
        const char* answer;
        bool fits;
    } cases[] = {
        {"ru", "КОШКА", true},         {"ru", "CAT", false},      {"ru", "КOШКА", false},
        {"fr", "ÉLÉPHANT", true},      {"en", "ÉLÉPHANT", false}, {"de", "SCHILDKRÖTE", true},
        {"es", "SCHILDKRÖTE", false},  {"es", "PIÑA", true},      {"pt", "PIÑA", false},
        {"pt", "MAÇÃ VERMELHA", true}, {"it", "PERCHÉ", true},    {"ru", "ёж", false},
    };
    for (const auto& c : cases) {
        auto catalogue = Valid();
        catalogue["packs"][0]["language"] = c.language;
        catalogue["packs"][0]["questions"][0]["answer"] = c.answer;
        // The same expectation is checked twice, through a whole catalogue and through the rule
        // alone, so the parser and IsPlayableAnswer cannot drift apart unnoticed.
        EXPECT_EQ(ErrorOf(catalogue).empty(), c.fits) << c.language << " " << c.answer;
        EXPECT_EQ(ContentCatalogue::IsPlayableAnswer(c.answer, c.language), c.fits)
            << c.language << " " << c.answer;
    }
}

// The content the content tool built and the repository ships: every pack in a language the
// letter pool knows, every answer of its letters and fit for the board. A letter the tool's
// alphabets allow and the pool's do not would be refused here.
TEST(ContentCatalogueTest, TheShippedContentLoadsInEveryLanguage) {
    const auto catalogue = ContentCatalogue::Load(MARLOWEN_CONTENT_BUILD);
    std::map<std::string, std::size_t> questions;
    // A language first met starts at zero in the map, so packs of one language add up to a single
    // count.
    for (const auto& pack : catalogue.Packs()) questions[pack.language] += pack.questions.size();
    // These are lower bounds, not exact counts: content may grow without touching the test, while
    // a language that drops below 120 questions fails under its own name.
    EXPECT_GE(catalogue.Packs().size(), 40u);
    EXPECT_GE(questions.size(), 6u);
    for (const auto& [language, count] : questions) {
        EXPECT_GE(count, 120u) << language;
    }
    EXPECT_TRUE(questions.count("ru")) << "no pack in a non-Latin script";
}

// Row 1 has twelve cells and a blank takes one. ABC DEF GHIJ is 3+1+3+1+4 = 12 and just fills it.
// A single word may run on into row 2, up to fifteen letters in all. ЧЕРЕПАХАЧЕР АБВГ also fits:
// eleven letters and the blank fill row 1 and four letters follow, while sixteen letters in one
// word are refused. Blanks may neither lead nor double.
TEST(ContentCatalogueTest, AnswerFitsTheBoardsTwoRows) {
    const struct {
        const char* answer;
        bool fits;
        // Rows that give no third value are judged as English.
        const char* language = "en";
    } cases[] = {
        {"CAT", true},
        {"ABCDEFGHIJKLMNO", true},  // twelve in row 1, three in row 2
        {"AB CD", true},
        {"ABC DEF GHIJ", true},
        {"ABCDEFGHIJK LM", true},    // the first word and its blank fill row 1
        {"ABCDEFGHIJKL MN", false},  // the first word would start row 2 and run past it
        {"A B C", true},
        {"AB  CD", false},
        {" AB", false},
        {"AB-CD", false},
        {"", false},
        // Letters, not bytes: twelve Cyrillic letters are 24 bytes and still one row.
        {"ЧЕРЕПАХАЧЕРЕ", true, "ru"},
        {"ЧЕРЕПАХАЧЕР АБВГ", true, "ru"},
        {"ЧЕРЕПАХАЧЕРЕП АБ", false, "ru"},
        {"ЧЕРЕПАХАЧЕРЕПАХ", true, "ru"},
        {"ЧЕРЕПАХАЧЕРЕПАХА", false, "ru"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentCatalogue::IsPlayableAnswer(c.answer, c.language), c.fits)
            << '"' << c.answer << '"';
    }
}

// Stores two versions of a catalogue in one database. A question missing from the second keeps its
// row and is only marked inactive, so its id stays known.
TEST(ContentCatalogueTest, ReloadKeepsIdsAndRetiresWhatLeft) {
    Testing::TempDir dir;
    TestDatabase store(dir.path());
    Database db(store.Target());
    // The tables have to exist before the first Store().
    Schema::Apply(db);
    auto catalogue = Valid();
    catalogue["packs"][0]["questions"].push_back(
        {{"question_id", "102"}, {"answer", "DOG"}, {"question_image_name", "dog.jpg"}});
    ContentCatalogue::Parse(catalogue.dump()).Store(db);
    // Index 0 is question 101, so the second version holds 102 alone, in a pack with the same id
    // and a new name.
    catalogue["packs"][0]["questions"].erase(0);
    catalogue["packs"][0]["package_name"] = "Beasts";
    ContentCatalogue::Parse(catalogue.dump()).Store(db);

    auto pack = db.Prepare("SELECT name, total_question FROM packs WHERE id = '1'");
    ASSERT_TRUE(pack.Step());
    EXPECT_EQ(pack.Text(0), "Beasts");
    // The total counts the one question still in the catalogue, although two rows remain in the
    // table.
    EXPECT_EQ(pack.Int(1), 1);
    auto questions = db.Prepare("SELECT id, active FROM questions ORDER BY id");
    ASSERT_TRUE(questions.Step());
    EXPECT_EQ(questions.Text(0), "101");
    EXPECT_EQ(questions.Int(1), 0);
    ASSERT_TRUE(questions.Step());
    EXPECT_EQ(questions.Text(0), "102");
    EXPECT_EQ(questions.Int(1), 1);
}

}  // namespace

namespace {

// A server started where its content is not leaves nothing behind: no database directory, no
// signing key directory, only the message.
TEST(ContentCatalogueTest, AServerWithoutItsContentMakesNoDirectoryBeforeSayingSo) {
    Testing::TempDir dir;
    ServerOptions options;
    options.port = 0;
    // Nothing creates var/ beforehand, so finding it at the end means the server made it.
    options.db = (dir.path() / "var" / "marlowen.db").string();
    options.content = dir.path() / "content" / "build";
    GameServer server(options, [] { return std::int64_t{0}; });
    try {
        server.Bind();
        // FAIL() returns from the test, so the directory check at the end runs only after a
        // refusal.
        FAIL() << "a server without content started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("catalogue.json"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "var")) << "an empty var/ was left behind";
}

}  // namespace
