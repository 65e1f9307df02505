/*
 * Builds the pack unlock report and converts it to JSON. An entry comes either from a live pack
 * through FromPackage or from stored JSON through Read. Read asks for the same six keys that
 * to_json writes, so the two must change together or stored entries stop loading.
 */
#include "core/UnlockPackageList.h"

#include <array>
#include <charconv>

#include "core/CurrentTimeConstant.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/UserData.h"

namespace {

// A float as the shortest text that reads back as the same float, with no ".0" on whole values.
std::string FloatText(float value) {
    std::array<char, 32> text{};
    // to_chars writes no terminating NUL, so the end comes from result.ptr. The shortest form of a
    // float fits easily in 32 characters: 12.5 gives "12.5", 45.0 gives "45".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

}  // namespace

std::shared_ptr<UnlockedPackage> UnlockedPackage::Read(const nlohmann::json& entry) {
    using QuizCore::JsonReader;
    auto unlocked = std::make_shared<UnlockedPackage>();
    unlocked->package_id = JsonReader::Text(entry, "package_id");
    unlocked->total_question = JsonReader::Text(entry, "total_question");
    unlocked->total_attemping = JsonReader::Text(entry, "total_attemping");
    unlocked->percentage = JsonReader::Text(entry, "percentage");
    unlocked->hint_coin = JsonReader::Text(entry, "hint_coin");
    unlocked->unlocked_on = JsonReader::Text(entry, "unlocked_on");
    return unlocked;
}

std::shared_ptr<UnlockedPackage> UnlockedPackage::FromPackage(const QuizCore::PackageData& pack) {
    auto unlocked = std::make_shared<UnlockedPackage>();
    unlocked->package_id = pack.package_id;
    unlocked->total_question = std::to_string(pack.total_question);
    unlocked->total_attemping = std::to_string(pack.total_attemping);
    unlocked->percentage = FloatText(pack.percentage);
    unlocked->hint_coin = std::string("0");  // see UserData::Reset: g++ 12 -Wrestrict
    // Taken at the call, so a second entry made later for the same pack carries another time.
    unlocked->unlocked_on = CurrentTimeConstant::CurrentTime();
    return unlocked;
}

// The id is read at construction, so the user must be loaded before; the initial id "0" gives
// user_id 0.
UnlockPackageList::UnlockPackageList()
    : user_id(QuizCore::JsonReader::ParseInt(QuizCore::UserData::id, "user_id")) {}

void to_json(nlohmann::ordered_json& json, const UnlockedPackage& unlocked) {
    // ordered_json keeps insertion order, so the assignments below fix the order of the keys in
    // the text.
    json = nlohmann::ordered_json::object();
    json["package_id"] = unlocked.package_id;
    json["total_question"] = unlocked.total_question;
    json["total_attemping"] = unlocked.total_attemping;
    json["percentage"] = unlocked.percentage;
    json["hint_coin"] = unlocked.hint_coin;
    json["unlocked_on"] = unlocked.unlocked_on;
}

void to_json(nlohmann::ordered_json& json, const UnlockPackageList& report) {
    json = nlohmann::ordered_json::object();
    json["user_id"] = report.user_id;
    json["unlock_packages"] = QuizCore::JsonWriter::List(report.unlock_packages);
}
