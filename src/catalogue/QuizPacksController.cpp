#include "catalogue/QuizPacksController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/PackageListData.h"
#include "core/PackageReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "engage/AnalyticsController.h"
#include "platform/Log.h"
#include "platform/StaticState.h"

namespace QuizController {

QuizPacksController* QuizPacksController::instace = nullptr;

namespace {
const bool registered =
    Platform::StaticState::Register([] { QuizPacksController::instace = nullptr; });
}  // namespace

std::shared_ptr<QuizCore::PackageData> QuizPacksController::PaserPackageData(
    const nlohmann::json& package) {
    return QuizCore::PackageReader::Read(package);
}

namespace {

using QuizCore::PackageData;
using QuizCore::PackageList;

PackageList::iterator FindPack(PackageList& list, const PackageData& pack) {
    return std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<PackageData>& entry) {
        return entry && entry->package_id == pack.package_id;
    });
}

void WriteCatalogue(const char* what) {
    QuizCore::RunReader(what, [] { SaveFile::SaveQuizPack(); });
}

}  // namespace

std::shared_ptr<PackageData> QuizPacksController::StoreSelectedPackageData(
    const std::shared_ptr<PackageData>& pack) {
    Platform::Log::Info("StoreSelectedPackageData");
    if (!pack) return pack;
    pack->total_attemping += 1;
    // Completed by the pack tiles: the tile at the pack's place in your packs shows the progress.
    if (pack->total_attemping == pack->total_question) YourToComplete(pack);
    return pack;
}

void QuizPacksController::YourToComplete(const std::shared_ptr<PackageData>& pack) {
    using QuizCore::PackageListData;
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end()) return;
    // Completed by the pack tiles: the tile moves under completePackParent with list kind 2.
    const std::shared_ptr<PackageData> entry = *at;
    PackageListData::completePackageList.push_back(entry);
    your.erase(at);
    WriteCatalogue("YourToComplete");
    const int completed = static_cast<int>(PackageListData::completePackageList.size());
    Platform::Log::Info("YourToComplete\t" + std::to_string(completed));
    if (AnalyticsController* analytics = AnalyticsController::instance) {
        analytics->LogEventWithParameter("Main_Screen",
                                         {AnalyticsParameter("Completed_packs", completed)});
        analytics->LogEventWithParameter(entry->package_slug,
                                         {AnalyticsParameter("Complete_Pack", 1)});
    }
}

void QuizPacksController::StoreJsonFile(const std::shared_ptr<PackageData>& pack) {
    using QuizCore::PackageListData;
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end()) return;
    (*at)->percentage = static_cast<float>(GetPercentage(**at));
    WriteCatalogue("StoreJsonFile");
}

int QuizPacksController::GetPercentage(const PackageData& pack) {
    if (pack.total_question == 0) return 0;
    const float share =
        static_cast<float>(pack.total_attemping) / static_cast<float>(pack.total_question) * 100.0f;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(share));
}

void QuizPacksController::ReOrderPackage(const std::shared_ptr<PackageData>& pack) {
    using QuizCore::PackageListData;
    if (!pack) return;
    auto& your = PackageListData::yourPackageList;
    const auto at = FindPack(your, *pack);
    if (at == your.end() || at == your.begin()) return;
    // Completed by the pack tiles: the tile becomes the first child of yourPackParent.
    std::rotate(your.begin(), at, at + 1);
}

void QuizPacksController::GetTotalPacks() {
    Platform::Log::Info("GetTotalPacks");
}

}  // namespace QuizController
