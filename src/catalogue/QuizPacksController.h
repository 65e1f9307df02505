#pragma once
// Keeps the catalogue of packs in its three lists and the pack tiles in step with them. For now it
// holds the package reader only; the catalogue operations come with the pack list screen.
#include <memory>
#include <nlohmann/json.hpp>

#include "core/PackageData.h"

namespace QuizController {

class QuizPacksController {
  public:
    // The one controller of the scene, set when its object is created; not owned.
    static QuizPacksController* instace;

    // One package object (of a catalogue reply, QuizPack.json or a user reply's your_packages)
    // into a new PackageData. Throws QuizCore::ReadError at the first fault.
    static std::shared_ptr<QuizCore::PackageData> PaserPackageData(const nlohmann::json& package);
};

}  // namespace QuizController
