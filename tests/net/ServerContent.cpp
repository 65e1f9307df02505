/*
 * Picks the catalogue that the tests run on and reads the starter packs back from it. If the built
 * content has no catalogue, a small one is written under scratch first, and both then go through
 * the same parsing. The directory and the packs are settled in the constructor, which throws when
 * no starter pack is found.
 */
#include "net/ServerContent.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace NetTesting {

namespace {

// Falls back to the working directory when the variable is unset.
std::filesystem::path BuiltContent() {
    const char* source = std::getenv("MARLOWEN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "content" / "build";
}

// Two starter packs and one priced pack, so reading it back gives animals and food but not space.
void WriteTinyCatalogue(const std::filesystem::path& dir) {
    using nlohmann::ordered_json;
    auto pack = [](const char* id, const char* slug, int price, bool starter) {
        return ordered_json{{"package_id", id},
                            {"package_name", slug},
                            {"package_slug", slug},
                            {"package_other_name", "ZOO"},
                            {"package_description", "A pack for the network tests."},
                            {"package_price", price},
                            {"hint_coin", 10},
                            {"hint_advertise_coin", 10},
                            {"starter", starter},
                            {"package_image_name", std::string(slug) + ".jpg"},
                            {"questions", ordered_json::array()}};
    };
    auto question = [](const char* id, const char* answer, const char* image) {
        return ordered_json{
            {"question_id", id}, {"answer", answer}, {"question_image_name", image}};
    };
    auto animals = pack("1", "animals", 0, true);
    animals["questions"].push_back(question("101", "CAT", "cat.jpg"));
    animals["questions"].push_back(question("102", "DOG", "dog.jpg"));
    animals["questions"].push_back(question("103", "HORSE", "horse.jpg"));
    auto food = pack("2", "food", 0, true);
    food["questions"].push_back(question("201", "APPLE PIE", "apple_pie.jpg"));
    food["questions"].push_back(question("202", "BREAD", "bread.jpg"));
    auto space = pack("3", "space", 40, false);
    space["questions"].push_back(question("301", "MOON", "moon.jpg"));
    // The packs are copied in here, so their questions must be added before this line.
    const ordered_json catalogue{{"packs", ordered_json::array({animals, food, space})}};
    // An ofstream does not create missing directories.
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // constructor reads it.
    std::ofstream(dir / "catalogue.json") << catalogue.dump(2);
}

// An id written as a JSON string or a number.
std::string IdText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

ServerContent::ServerContent(const std::filesystem::path& scratch) {
    dir_ = BuiltContent();
    if (!std::filesystem::exists(dir_ / "catalogue.json")) {
        dir_ = scratch / "content";
        WriteTinyCatalogue(dir_);
    }
    std::ifstream in(dir_ / "catalogue.json");
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened gives empty text, on which parse throws.
    const auto catalogue = nlohmann::json::parse(text.str());
    for (const auto& entry : catalogue.at("packs")) {
        // A pack without the key counts as not a starter.
        if (!entry.value("starter", false)) continue;
        Pack pack{IdText(entry.at("package_id")), entry.at("package_slug").get<std::string>(), {}};
        for (const auto& q : entry.at("questions")) {
            pack.questions.push_back(
                {IdText(q.at("question_id")), q.at("answer").get<std::string>()});
        }
        starters_.push_back(std::move(pack));
    }
    if (starters_.empty()) throw std::runtime_error(dir_.string() + ": no starter pack");
}

}  // namespace NetTesting
