#pragma once
// The body of the pack unlock report: UnlockPackageList holding UnlockedPackage entries (the
// game always sends one). One header because the entry exists only inside the report.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "core/PackageData.h"

struct UnlockedPackage {
    std::string package_id;
    std::string total_question;   // decimal digits
    std::string total_attemping;  // decimal digits
    std::string percentage;       // the float as text: "0", "45", "12.5"
    std::string hint_coin;        // "0" whenever the game fills it
    std::string unlocked_on;      // timestamp text

    // The entry for a pack at this moment, with every text as the report wants it.
    static std::shared_ptr<UnlockedPackage> FromPackage(const QuizCore::PackageData& pack);
    // An entry as the game wrote it (the pending unlocks' file): the six texts, each required.
    // Faults throw ReadError.
    static std::shared_ptr<UnlockedPackage> Read(const nlohmann::json& entry);
};

struct UnlockPackageList {
    // user_id is UserData::id read by the int rule (ReadError when it is not an integer).
    UnlockPackageList();

    int user_id;
    std::vector<std::shared_ptr<UnlockedPackage>> unlock_packages;
};

void to_json(nlohmann::ordered_json& json, const UnlockedPackage& unlocked);
void to_json(nlohmann::ordered_json& json, const UnlockPackageList& report);
