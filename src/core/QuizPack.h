#pragma once
// The envelope of QuizPack.json, the stored catalogue: the three pack lists.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/PackageData.h"

struct QuizPack {
    std::string ResultCode = "1";
    std::string Message = "Packages list";
    QuizCore::PackageList packages;            // not yet unlocked
    QuizCore::PackageList your_packages;       // started
    QuizCore::PackageList completed_packages;  // finished
};

void to_json(nlohmann::ordered_json& json, const QuizPack& file);
