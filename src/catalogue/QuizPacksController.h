#pragma once
// Keeps the catalogue of packs in its three lists and the pack tiles in step with them. For now it
// holds the package reader and the moves between the lists; the fetch and the tiles come with the
// pack list screen.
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

    // One more question of a started pack answered or skipped: total_attemping + 1, and the pack
    // moves to the completed packs when that reaches total_question. Returns the same record.
    std::shared_ptr<QuizCore::PackageData> StoreSelectedPackageData(
        const std::shared_ptr<QuizCore::PackageData>& pack);
    // A started pack moves to the end of the completed packs; the catalogue file is written.
    void YourToComplete(const std::shared_ptr<QuizCore::PackageData>& pack);
    // A started pack's percentage from its progress, and the catalogue file; other packs: nothing.
    void StoreJsonFile(const std::shared_ptr<QuizCore::PackageData>& pack);
    // total_attemping of total_question in whole percent, halves to even (1 of 8 gives 12);
    // 0 for a pack without questions.
    static int GetPercentage(const QuizCore::PackageData& pack);
    // The started pack moves to the front of the started packs; nothing is written.
    void ReOrderPackage(const std::shared_ptr<QuizCore::PackageData>& pack);

    // The catalogue from the server, or from QuizPack.json offline. Still a seam: it only writes
    // its diagnostic line until the pack list screen brings the fetch and the tiles.
    void GetTotalPacks();
};

}  // namespace QuizController
