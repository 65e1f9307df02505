// The operators' pack checker on a small good pack and on that pack with one fault each: the exact
// lines an operator reads.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/Picture.h"
#include "platform/store/Files.h"
#include "play/PackCheck.h"
#include "support/GameTest.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using QuizController::PackCheck;

// A plain colour is enough, since the cases vary the size and the encoding and not what the
// picture shows.
std::string Jpeg(int width, int height) {
    return Platform::Picture::Solid(width, height, Platform::Colour{200, 120, 40, 255})
        .EncodeJpeg();
}

// Entries by name, written in name order.
using Entries = std::map<std::string, std::string>;

// Returns void because the ASSERT macros need it. A failed one leaves only this function, and the
// caller goes on.
void WriteZip(const fs::path& path, const Entries& entries) {
    int error = 0;
    // ZIP_TRUNCATE matters because the cases of one test write to the same path: without it the
    // entries of the case before would still be in the archive.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& entry : entries) {
        // libzip does not copy the buffer; it reads it in zip_close. The strings must therefore
        // live unchanged until then, which is why the loop takes each entry by reference and not
        // as a copy.
        zip_source_t* source = zip_source_buffer(za, entry.second.data(), entry.second.size(), 0);
        ASSERT_GE(zip_file_add(za, entry.first.c_str(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(za);
    }
    // The archive is compressed and written only here, so a write error shows up in this result.
    ASSERT_EQ(zip_close(za), 0);
}

// Twelve is the fewest questions a pack may have, so removing one is already a fault. The cases
// count on the order: CAT is question 101, DOG is 102 and YAK, the last, is 112.
const std::vector<std::string> Answers = {"CAT", "DOG", "OWL", "PIG", "COW", "FOX",
                                          "BEE", "ANT", "BAT", "EEL", "ELK", "YAK"};

// Right for A to Z only: C becomes c, but a blank would turn into an at sign. The answers above
// are therefore single upper-case words.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One pack of a server catalogue, as the content tool writes it.
Json GoodPack() {
    // The cases below start from this pack and change it, so it must pass without a fault itself,
    // as the first test shows.
    Json pack = {{"package_id", "1"},   {"package_name", "Animals"}, {"package_slug", "animals"},
                 {"package_price", 50}, {"hint_coin", 10},           {"hint_advertise_coin", 10},
                 {"starter", false},    {"questions", Json::array()}};
    // Id, answer and picture name go together: i = 0 gives 101, CAT and cat.jpg, and i = 11 gives
    // 112, YAK and yak.jpg.
    for (std::size_t i = 0; i < Answers.size(); ++i) {
        pack["questions"].push_back({{"question_id", std::to_string(101 + i)},
                                     {"answer", Answers[i]},
                                     {"question_image_name", Lower(Answers[i]) + ".jpg"}});
    }
    return pack;
}

Entries GoodPictures() {
    Entries entries;
    // Encoded once and shared, since the cases ask for a new set of twelve each time. The map gets
    // copies, so a case can change one entry without touching the next case.
    static const std::string picture = Jpeg(512, 512);
    for (const std::string& answer : Answers) entries[Lower(answer) + ".jpg"] = picture;
    return entries;
}

class PackCheckTest : public ::testing::Test {
  protected:
    // Puts both inputs on disk and runs the checker on the files. Calling it again in the same
    // test replaces them. The archive's name counts too: it is compared with the slug, and it
    // picks the pack out of a catalogue.
    PackCheck::Report Check(const Json& pack, const Entries& entries,
                            const std::string& archiveName = "animals.zip") {
        const fs::path archive = dir.path() / archiveName;
        WriteZip(archive, entries);
        EXPECT_TRUE(Platform::Files::WriteAtomic(packFile, pack.dump(2)));
        return PackCheck::Run(archive, packFile);
    }

    Testing::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path packFile = dir.path() / "pack.json";
};

TEST_F(PackCheckTest, GoodPackHasNoFault) {
    const auto report = Check(GoodPack(), GoodPictures());
    // Compared with an empty vector instead of asking empty(), so a failure prints the fault lines
    // that were found.
    EXPECT_EQ(report.faults, std::vector<std::string>{});
    EXPECT_EQ(report.summary,
              "animals.zip: no fault: 12 questions, 12 pictures, unpacked as the game unpacks it");
    EXPECT_TRUE(report.ok());

    // The same pack as the content tool's source, and inside a whole catalogue.
    Json source = GoodPack();
    // The source form has one hint_price where the catalogue form has two hint fields, so both are
    // taken out before it is put in.
    source.erase("hint_coin");
    source.erase("hint_advertise_coin");
    source["hint_price"] = 10;
    for (std::size_t i = 0; i < Answers.size(); ++i) {
        // These questions carry no picture name at all, yet the same twelve pictures must pass.
        source["questions"][i] = {
            {"id", std::to_string(101 + i)}, {"answer", Answers[i]}, {"twemoji", "1f431"}};
    }
    EXPECT_EQ(Check(source, GoodPictures()).faults, std::vector<std::string>{});
    // Both entries have the slug animals, one in each form, and the archive's name leads to it
    // without a slug being given.
    const Json catalogue = {{"packs", Json::array({source, GoodPack()})}};
    EXPECT_EQ(Check(catalogue, GoodPictures()).faults, std::vector<std::string>{});
}

TEST_F(PackCheckTest, EachFaultIsNamedWithWhatThePlayerMeets) {
    // Used by three cases. Only in the first is a file really gone; in the other two the archive
    // still has twelve entries, but one lies in a folder or ends in .JPG and is not counted.
    const std::string count11 =
        "archive: 11 pictures for 12 questions: the game takes such a pack for half downloaded "
        "and downloads it again at every opening";
    // The change works on a fresh good pack and fresh pictures. The faults are the complete list
    // in the order reported, so an extra line fails the case as surely as a missing one.
    struct Case {
        const char* name;
        std::function<void(Json&, Entries&)> change;
        std::vector<std::string> faults;
    };
    // Some cases give two or three lines because one change breaks several rules. A letter count
    // leaves out the blank: ABCDEFGH IJKLMNOP has 8 + 8 = 16 letters, one over the 15 allowed.
    const std::vector<Case> cases = {
        {"a picture missing",
         [](Json&, Entries& e) { e.erase("yak.jpg"); },
         {count11, "question 112 (YAK): no yak.jpg in the archive: the board shows no picture"}},
        {"a picture more",
         [](Json&, Entries& e) { e["emu.jpg"] = Jpeg(512, 512); },
         {"archive: 13 pictures for 12 questions: the game takes such a pack for half "
          "downloaded and downloads it again at every opening",
          "picture emu.jpg: no question names it"}},
        {"a picture named otherwise",
         [](Json&, Entries& e) {
             // The archive keeps twelve pictures, so no count fault is expected, only the two
             // lines for a name that differs by its capital.
             e["Cat.jpg"] = e["cat.jpg"];
             e.erase("cat.jpg");
         },
         {"question 101 (CAT): no cat.jpg in the archive: the board shows no picture",
          "picture Cat.jpg: no question names it"}},
        {"a picture in a folder",
         [](Json&, Entries& e) {
             // The entry is moved, not added: the top of the archive is left with eleven pictures,
             // hence the count line after the folder line.
             e["more/cat.jpg"] = e["cat.jpg"];
             e.erase("cat.jpg");
         },
         {"picture more/cat.jpg: in a folder; the game looks for pictures at the top of the "
          "pack only",
          count11, "question 101 (CAT): no cat.jpg in the archive: the board shows no picture"}},
        {"PNG data under a JPEG's name",
         [](Json&, Entries& e) {
             // The name stays cat.jpg, so only the data itself can give the PNG away.
             e["cat.jpg"] =
                 Platform::Picture::Solid(512, 512, Platform::Colour::White()).EncodePng();
         },
         {"picture cat.jpg: PNG data, not a JPEG"}},
        {"not a picture",
         [](Json&, Entries& e) { e["cat.jpg"] = "<html>404</html>"; },
         {"picture cat.jpg: not a JPEG"}},
        {"a JPEG that breaks off",
         [](Json&, Entries& e) { e["cat.jpg"] = e["cat.jpg"].substr(0, 20); },
         {"picture cat.jpg: a JPEG that cannot be decoded: the board shows nothing"}},
        {"not square",
         [](Json&, Entries& e) { e["cat.jpg"] = Jpeg(512, 384); },
         {"picture cat.jpg: 512x384, not square: the board shows it stretched"}},
        {"too small",
         [](Json&, Entries& e) { e["cat.jpg"] = Jpeg(128, 128); },
         {"picture cat.jpg: 128x128, far from the 512x512 the board is made for"}},
        {"an archive the game refuses",
         [](Json&, Entries& e) { e["../evil.jpg"] = "e"; },
         {"archive: the game refuses it (animals.zip: entry \"../evil.jpg\" refused: a \"..\" "
          "segment): the player gets \"This pack could not be opened. Please try again.\" on "
          "every try"}},
        {"a slug the server refuses",
         [](Json& p, Entries&) { p["package_slug"] = "Animals!"; },
         {"package_slug \"Animals!\": not made of a to z, 0 to 9 and _: the server refuses the "
          "catalogue",
          "archive \"animals.zip\": the server hands players the pack's archive as "
          "packs/Animals!.zip"}},
        {"a slug that is a game file's name",
         [](Json& p, Entries&) { p["package_slug"] = "user"; },
         {"package_slug \"user\": the pack's directory would take the place of one of the "
          "game's files",
          "archive \"animals.zip\": the server hands players the pack's archive as "
          "packs/user.zip"}},
        {"a price below 0",
         [](Json& p, Entries&) { p["package_price"] = -5; },
         {"package_price -5: not a whole number of coins from 0 to 1000000"}},
        {"a price as text",
         [](Json& p, Entries&) { p["package_price"] = "50"; },
         {"package_price \"50\": not a whole number of coins from 0 to 1000000"}},
        {"a starter pack with a price",
         [](Json& p, Entries&) { p["starter"] = true; },
         {"package_price: a starter pack is played from the start, so it costs 0"}},
        {"no hint price", [](Json& p, Entries&) { p.erase("hint_coin"); }, {"hint_coin: missing"}},
        {"too few questions",
         [](Json& p, Entries& e) {
             // Index 11 is YAK. Its picture goes with it, so eleven pictures still match eleven
             // questions and only the number of questions is at fault.
             p["questions"].erase(11);
             e.erase("yak.jpg");
         },
         {"questions: 11, a pack has 12 to 30"}},
        {"an answer in lower case",
         [](Json& p, Entries&) { p["questions"][0]["answer"] = "Cat"; },
         {"question 101 (Cat): answer \"Cat\" is not upper-case A to Z words with one blank "
          "between them"}},
        {"an answer with two blanks",
         [](Json& p, Entries&) { p["questions"][0]["answer"] = "CAT  FISH"; },
         {"question 101 (CAT  FISH): answer \"CAT  FISH\" is not upper-case A to Z words with "
          "one blank between them"}},
        {"an answer of too many letters",
         [](Json& p, Entries&) { p["questions"][0]["answer"] = "ABCDEFGH IJKLMNOP"; },
         {"question 101 (ABCDEFGH IJKLMNOP): answer \"ABCDEFGH IJKLMNOP\" has 16 letters, more "
          "than the 15 the letter pool leaves room for"}},
        {"an answer off the board",
         [](Json& p, Entries&) { p["questions"][0]["answer"] = "ABCDEFGHIJKL ABC"; },
         {"question 101 (ABCDEFGHIJKL ABC): answer \"ABCDEFGHIJKL ABC\" does not fit the "
          "board's two rows of 12 slots"}},
        {"an id twice",
         [](Json& p, Entries&) { p["questions"][1]["question_id"] = "101"; },
         {"question 101 (DOG): its id is used twice"}},
        {"an id not of digits",
         [](Json& p, Entries&) { p["questions"][1]["question_id"] = "10a"; },
         {"question 10a (DOG): its id is not a text of digits"}},
        {"a picture named twice",
         [](Json& p, Entries&) { p["questions"][1]["question_image_name"] = "cat.jpg"; },
         {"question 102 (DOG): its picture cat.jpg is also question 101 (CAT)'s",
          "picture dog.jpg: no question names it"}},
        {"a picture name the server refuses",
         [](Json& p, Entries& e) {
             // Question and archive are renamed alike, so they agree with each other. The faults
             // come from the capitals: the name breaks the pattern, and the file does not count as
             // a picture.
             p["questions"][1]["question_image_name"] = "Dog.JPG";
             e["Dog.JPG"] = e["dog.jpg"];
             e.erase("dog.jpg");
         },
         {"question 102 (DOG): picture name \"Dog.JPG\" is not made of a to z, 0 to 9 and _ "
          "with \".jpg\"",
          count11, "question 102 (DOG): no Dog.JPG in the archive: the board shows no picture"}},
        {"a catalogue without the pack",
         [](Json& p, Entries&) {
             // The slug is changed before the pack is wrapped, so the catalogue is well formed but
             // has nothing under the archive's name, animals.
             p["package_slug"] = "zoo";
             p = Json{{"packs", Json::array({p})}};
         },
         {"pack file pack.json: no pack with the slug \"animals\" (the archive's name; another "
          "with --slug)"}},
        {"a pack file that is not JSON",
         [](Json& p, Entries&) { p = "{\"packs\": ["; },
         {"pack file pack.json: not a JSON object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json pack = GoodPack();
        // Built anew for each case, because change edits both in place.
        Entries entries = GoodPictures();
        c.change(pack, entries);
        // Marks the case whose pack file is broken text. Check would dump the string with quotes
        // around it, which is valid JSON, so the raw text is written here instead.
        if (pack.is_string()) {
            // The pack file's text itself.
            const fs::path archive = dir.path() / "animals.zip";
            WriteZip(archive, entries);
            ASSERT_TRUE(Platform::Files::WriteAtomic(packFile, pack.get<std::string>()));
            EXPECT_EQ(PackCheck::Run(archive, packFile).faults, c.faults);
            continue;
        }
        const auto report = Check(pack, entries);
        EXPECT_EQ(report.faults, c.faults);
        const std::size_t n = c.faults.size();
        // One fault reads "1 fault", two read "2 faults". Zero cannot occur here, as each case
        // lists at least one.
        EXPECT_EQ(report.summary,
                  "animals.zip: " + std::to_string(n) + (n == 1 ? " fault" : " faults"));
    }
}

TEST_F(PackCheckTest, ArchiveNamedOtherwiseThanItsPackAndTheSlugGivenForACatalogue) {
    const Json catalogue = {{"packs", Json::array({GoodPack()})}};
    // The pack file holds a single pack, so it is found although the archive is called pictures;
    // only the name itself is reported.
    EXPECT_EQ(Check(GoodPack(), GoodPictures(), "pictures.zip").faults,
              (std::vector<std::string>{"archive \"pictures.zip\": the server hands players the "
                                        "pack's archive as packs/animals.zip"}));
    const fs::path archive = dir.path() / "pictures.zip";
    // Uses the archive and pack file that Check left on disk. Giving the slug does not silence the
    // fault about the archive's name.
    EXPECT_EQ(PackCheck::Run(archive, packFile, "animals").faults,
              (std::vector<std::string>{"archive \"pictures.zip\": the server hands players the "
                                        "pack's archive as packs/animals.zip"}));
    // The catalogue replaces the single pack. No pack in it is called pictures, so here the slug
    // argument is what finds the pack.
    ASSERT_TRUE(Platform::Files::WriteAtomic(packFile, catalogue.dump()));
    EXPECT_EQ(PackCheck::Run(archive, packFile, "animals").faults,
              (std::vector<std::string>{"archive \"pictures.zip\": the server hands players the "
                                        "pack's archive as packs/animals.zip"}));
}

// Built on GameTest for SourceDir(), since this test reads the real content directory instead of a
// scratch one.
class PackCheckContentTest : public Testing::GameTest {};

// Every shipped pack passes, from the built catalogue and from its source file.
TEST_F(PackCheckContentTest, ShippedPacksHaveNoFault) {
    const fs::path content = SourceDir() / "content";
    const auto archives = Platform::Files::List(content / "build" / "packs", ".zip");
    // Without this, a directory with no built archives would pass with nothing checked.
    ASSERT_FALSE(archives.empty());
    for (const fs::path& archive : archives) {
        SCOPED_TRACE(archive.filename().string());
        const auto fromCatalogue = PackCheck::Run(archive, content / "build" / "catalogue.json");
        EXPECT_EQ(fromCatalogue.faults, std::vector<std::string>{});
        // For animals.zip this is content/packs/animals.json. The extension is replaced on the
        // temporary that filename() returns, so archive itself stays as it is.
        const auto fromSource = PackCheck::Run(
            archive, content / "packs" / archive.filename().replace_extension(".json"));
        EXPECT_EQ(fromSource.faults, std::vector<std::string>{});
    }
}

}  // namespace
