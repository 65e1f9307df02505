/*
 * Checks how PackageReader::Read turns a JSON object into a PackageData: which keys it needs,
 * which it can do without, which number forms it accepts and which values it corrects. The tests
 * start from ServerPackage, a complete and valid object, and change a few keys at a time, so a
 * failure points at the key that was changed. Some then write the record with JsonWriter and read
 * it again, because a saved catalogue passes through the same reader and has to stay readable.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PackageReader.h"
#include "core/ReadError.h"

using QuizCore::JsonReader;
using QuizCore::PackageReader;
using QuizCore::ReadError;

namespace {

// A package object as the server sends it: ints as numbers and as digit texts mixed.
nlohmann::json ServerPackage() {
    // The odd entries are deliberate: " 8 " has spaces around its digit, unknown_key shows that
    // extra keys do no harm, and package_type is present although the reader does not take it.
    // There is no language key, so tests that need one add it.
    return JsonReader::Parse(R"({
        "package_id":"7","package_name":"City Life","package_description":"Streets",
        "package_image":"http://h/p/city.png","package_image_name":"city.png",
        "zip_path":"http://h/z/city.zip","package_slug":"city","package_other_name":"CITY",
        "is_unlocked":"1","package_thumbnail_image":"http://h/t/city.png","package_price":40,
        "total_question":" 8 ","total_attemping":3,"percentage":38,"hint_coin":"2",
        "hint_advertise_coin":5,"package_type":"premium","unknown_key":[1,2]})");
}

}  // namespace

// Numbers sent as texts end up as ints, for example "1" in is_unlocked and " 8 " in
// total_question, and the whole number 38 becomes the float 38.0. The "premium" that was sent is
// dropped, which leaves package_type empty.
TEST(PackageReaderTest, ReadsEveryKeyButPackageType) {
    const auto pack = PackageReader::Read(ServerPackage());
    EXPECT_EQ(pack->package_id, "7");
    EXPECT_EQ(pack->package_name, "City Life");
    EXPECT_EQ(pack->package_description, "Streets");
    EXPECT_EQ(pack->package_image, "http://h/p/city.png");
    EXPECT_EQ(pack->package_image_name, "city.png");
    EXPECT_EQ(pack->zip_path, "http://h/z/city.zip");
    EXPECT_EQ(pack->package_slug, "city");
    EXPECT_EQ(pack->package_other_name, "CITY");
    EXPECT_EQ(pack->is_unlocked, 1);
    EXPECT_EQ(pack->package_thumbnail_image, "http://h/t/city.png");
    EXPECT_EQ(pack->package_price, 40);
    EXPECT_EQ(pack->total_question, 8);
    EXPECT_EQ(pack->total_attemping, 3);
    EXPECT_EQ(pack->percentage, 38.0f);
    EXPECT_EQ(pack->hint_coin, 2);
    EXPECT_EQ(pack->hint_advertise_coin, 5);
    EXPECT_EQ(pack->package_type, "");
}

TEST(PackageReaderTest, OptionalKeysAbsentGiveEmptyAndZero) {
    auto package = ServerPackage();
    for (const char* key :
         {"package_thumbnail_image", "hint_coin", "hint_advertise_coin", "package_type"}) {
        package.erase(key);
    }
    const auto pack = PackageReader::Read(package);
    EXPECT_EQ(pack->package_thumbnail_image, "");
    EXPECT_EQ(pack->hint_coin, 0);
    EXPECT_EQ(pack->hint_advertise_coin, 0);
    // A key that is still present must keep its value, so the missing ones do not disturb the
    // rest.
    EXPECT_EQ(pack->package_price, 40);
}

TEST(PackageReaderTest, EveryRequiredKeyMissingFailsNamingIt) {
    for (const char* key :
         {"package_id", "package_name", "package_description", "package_image",
          "package_image_name", "zip_path", "package_slug", "package_other_name", "is_unlocked",
          "package_price", "total_question", "total_attemping", "percentage"}) {
        // A fresh object for each key keeps exactly one key missing, so the error can name no
        // other.
        auto package = ServerPackage();
        package.erase(key);
        try {
            PackageReader::Read(package);
            // Reached only when Read returns normally, which means the missing key went unnoticed.
            ADD_FAILURE() << "read without " << key;
        } catch (const ReadError& e) {
            EXPECT_EQ(e.what(), "key \"" + std::string(key) + "\" is missing") << key;
        }
    }
}

// Being optional does not excuse a bad value: hint_advertise_coin may be absent and then counts as
// 0, but "two" fails. Likewise a null package_name is an error and not an empty name, and the
// empty text in percentage is not read as 0.
TEST(PackageReaderTest, BadValuesFail) {
    const struct {
        const char* key;
        nlohmann::json value;
    } cases[] = {
        {"package_price", 12.5},
        {"total_question", "1a"},
        {"percentage", ""},
        {"package_name", nullptr},
        {"package_slug", nlohmann::json::array()},
        {"hint_advertise_coin", "two"},
        {"is_unlocked", nlohmann::json::object()},
    };
    for (const auto& c : cases) {
        auto package = ServerPackage();
        package[c.key] = c.value;
        EXPECT_THROW(PackageReader::Read(package), ReadError) << c.key << " = " << c.value.dump();
    }
}

TEST(PackageReaderTest, PercentageWrittenAsFloatReadsBack) {
    auto pack = PackageReader::Read(ServerPackage());
    pack->percentage = 45.0f;
    const std::string written = QuizCore::JsonWriter::Write(*pack);
    // The float is written with a fraction part, as 45.0, and the reader has to take that as the
    // whole number 45. If it refused each number with a decimal point, no saved package could be
    // read back.
    ASSERT_NE(written.find(R"("percentage":45.0,)"), std::string::npos) << written;

    const auto back = PackageReader::Read(JsonReader::Parse(written));
    EXPECT_EQ(back->percentage, 45.0f);
    EXPECT_EQ(back->package_slug, "city");
    EXPECT_EQ(back->hint_advertise_coin, 5);
}

// A percentage far outside 0..100 came back from the float as 2147483648.0, which the int rule
// then refused: the saved catalogue could never be read again and the offline packs were lost.
TEST(PackageReaderTest, APercentageOutsideItsRangeIsClampedSoTheSavedCatalogueReadsBack) {
    struct Case {
        nlohmann::json sent;
        float kept;
    };
    // The rows cover both ends of the range, the nearest values outside it (101 and -1) and the
    // int limits. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an
    // int, so its negation would not be an int literal.
    const Case cases[] = {{2147483647, 100.0f}, {101, 100.0f}, {-2147483647 - 1, 0.0f},
                          {-1, 0.0f},           {100, 100.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        auto package = ServerPackage();
        package["percentage"] = c.sent;
        const auto pack = PackageReader::Read(package);
        EXPECT_EQ(pack->percentage, c.kept) << c.sent.dump();
        // The clamped value must also survive being written and read, so that a second pass
        // changes nothing: 2147483647 is kept as 100, written as 100.0 and read as 100 again.
        const auto back =
            PackageReader::Read(JsonReader::Parse(QuizCore::JsonWriter::Write(*pack)));
        EXPECT_EQ(back->percentage, c.kept) << c.sent.dump();
    }
}

// Packs say their language since the catalogue went multilingual; a server from before sends no
// such key, and a later one may send what this game does not know.
TEST(PackageReaderTest, ThePacksLanguageIsReadAndAPackWithoutOneIsEnglish) {
    // Only the form of the code is judged, not whether the game has texts for it, so "el" stays. A
    // region is cut off, turning "pt-BR" into "pt", while "../x" and the empty text fall back to
    // "en".
    const struct {
        const char* why;
        nlohmann::json value;  // null: the key is absent
        const char* language;
    } cases[] = {
        {"an older server", nullptr, "en"},
        {"French", "fr", "fr"},
        {"Russian", "ru", "ru"},
        {"a language the game's texts are not in", "el", "el"},
        {"a region kept off", "pt-BR", "pt"},
        {"not a code", "../x", "en"},
        {"empty", "", "en"},
    };
    for (const auto& c : cases) {
        auto package = ServerPackage();
        // A null in the table means that the key is left out; it is not sent as a JSON null.
        if (!c.value.is_null()) package["language"] = c.value;
        const auto pack = PackageReader::Read(package);
        EXPECT_EQ(pack->language, c.language) << c.why;
        // The saved catalogue keeps it.
        const auto back =
            PackageReader::Read(JsonReader::Parse(QuizCore::JsonWriter::Write(*pack)));
        EXPECT_EQ(back->language, c.language) << c.why;
    }
}
