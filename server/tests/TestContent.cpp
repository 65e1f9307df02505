/*
 * Builds a small catalogue in memory, writes it as catalogue.json and then writes a placeholder
 * file for each archive and picture the catalogue implies. The file paths are derived from the
 * finished JSON, so a pack or question added to it gets its files without further code.
 * Placeholder contents depend only on the relative path, which lets a test work out the expected
 * bytes without reading the disk.
 */
#include "TestContent.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// Creates missing parent folders first, so callers may write in any order. Binary mode keeps the
// bytes exactly as given, and the temporary stream is flushed and closed at the end of its
// statement.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The position sets the question id: index 0 is question 301 and index 7 is 308, so reordering
// changes which answer belongs to which id.
const std::vector<std::string> SpaceAnswers = {"MOON",  "STAR",  "ROCKET", "PLANET",
                                               "COMET", "ORBIT", "ALIEN",  "GALAXY"};

}  // namespace

std::string TestContent::SpaceAnswer(int index) {
    // at() throws std::out_of_range for an index outside 0..7, a negative one included, since it
    // converts to a huge unsigned value.
    return SpaceAnswers.at(index);
}

std::string TestContent::Bytes(const std::string& relative) {
    // Explicit lengths matter here: the record is 4 signature bytes and 18 zeros, 22 in all, and
    // zeros in a plain C string would end it early.
    if (relative.ends_with(".zip")) {
        // An empty archive: end-of-central-directory record only, then a marker naming the file.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0') + relative;
    }
    // JPEG start and end markers around the path: enough to tell one picture from another, but
    // there is no image data to decode.
    return std::string("\xFF\xD8\xFF\xE0", 4) + relative + std::string("\xFF\xD9", 2);
}

void TestContent::Write(const std::filesystem::path& dir, int bulkQuestions) {
    using nlohmann::ordered_json;
    // Fills the fields the packs have in common and leaves questions as an empty array for the
    // caller to append to. The picture name comes from the slug, so "food" gives "food.jpg", the
    // same name the thumbnail and package image are written under below.
    auto pack = [](std::string id, std::string name, std::string slug, std::string other, int price,
                   bool starter) {
        ordered_json p;
        p["package_id"] = id;
        p["package_name"] = name;
        p["package_slug"] = slug;
        p["package_other_name"] = other;
        p["package_description"] = "All about " + slug + ".";
        p["package_price"] = price;
        p["hint_coin"] = 10;
        p["hint_advertise_coin"] = 10;
        p["starter"] = starter;
        p["package_image_name"] = slug + ".jpg";
        p["questions"] = ordered_json::array();
        return p;
    };
    auto question = [](std::string id, std::string answer, std::string image) {
        return ordered_json{
            {"question_id", id}, {"answer", answer}, {"question_image_name", image}};
    };

    auto animals = pack("1", "Animals", "animals", "ZOO", 0, true);
    animals["questions"].push_back(question("101", "CAT", "cat.jpg"));
    animals["questions"].push_back(question("102", "DOG", "dog.jpg"));
    animals["questions"].push_back(question("103", "HORSE", "horse.jpg"));
    auto food = pack("2", "Food", "food", "YUM", 0, true);
    food["questions"].push_back(question("201", "APPLE PIE", "apple_pie.jpg"));
    food["questions"].push_back(question("202", "BREAD", "bread.jpg"));
    auto space = pack("3", "Space", "space", "SKY", 40, false);
    for (int i = 0; i < 8; ++i) {
        std::string name = SpaceAnswers[i];
        // Shifts A..Z to a..z, so "MOON" gives "moon.jpg"; it holds only because these answers are
        // plain capital letters.
        for (auto& c : name) c = static_cast<char>(c - 'A' + 'a');
        space["questions"].push_back(
            question(std::to_string(301 + i), SpaceAnswers[i], name + ".jpg"));
    }

    ordered_json catalogue;
    // The array takes copies, so a pack's questions have to be complete before it is added.
    catalogue["packs"] = ordered_json::array({animals, food, space});
    // Goes in before the Russian pack, giving the order 1, 2, 3, 4, 7. With bulkQuestions 2 the
    // ids are 4001 and 4002 and the pictures q0.jpg and q1.jpg.
    if (bulkQuestions > 0) {
        auto bulk = pack("4", "Bulk", "bulk", "MANY", 0, true);
        for (int i = 0; i < bulkQuestions; ++i) {
            bulk["questions"].push_back(
                question(std::to_string(4001 + i), "WORD", "q" + std::to_string(i) + ".jpg"));
        }
        catalogue["packs"].push_back(bulk);
    }
    // A pack in Russian, locked: its answers are Cyrillic, two bytes a letter.
    auto zoo = pack("7", "Зоопарк", "zoo_ru", "ЗООПАРК", 20, false);
    // Set on this pack alone; the others leave the key out altogether rather than holding an empty
    // value.
    zoo["language"] = "ru";
    zoo["questions"].push_back(question("701", "КОШКА", "koshka.jpg"));
    zoo["questions"].push_back(question("702", "БОЖЬЯ КОРОВКА", "bozhya_korovka.jpg"));
    catalogue["packs"].push_back(zoo);
    catalogue["quiz_of_the_day"] = ordered_json::array({{{"question_id", "9001"},
                                                         {"answer", "SUN"},
                                                         {"question_image_name", "sun.jpg"},
                                                         {"reward_point", 25}},
                                                        {{"question_id", "9002"},
                                                         {"answer", "RAIN"},
                                                         {"question_image_name", "rain.jpg"},
                                                         {"reward_point", 30}}});
    catalogue["tutorial"] = ordered_json::array();
    WriteFile(dir / "catalogue.json", catalogue.dump(2));

    // Walks the JSON just written, not the local packs, so the optional bulk pack is covered too.
    for (const auto& p : catalogue["packs"]) {
        const std::string slug = p["package_slug"];
        for (const std::string& relative :
             {"packs/" + slug + ".zip", "package_images/" + slug + ".jpg",
              "thumbnails/" + slug + ".jpg"}) {
            WriteFile(dir / relative, Bytes(relative));
        }
        for (const auto& q : p["questions"]) {
            // Question pictures lie in a folder per pack, such as images/animals/cat.jpg, so equal
            // names in two packs would not collide.
            const std::string relative =
                "images/" + slug + "/" + q["question_image_name"].get<std::string>();
            WriteFile(dir / relative, Bytes(relative));
        }
    }
    for (const auto& q : catalogue["quiz_of_the_day"]) {
        const std::string relative = "qotd/" + q["question_image_name"].get<std::string>();
        WriteFile(dir / relative, Bytes(relative));
    }
}
