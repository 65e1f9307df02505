#include "catalogue/QuizPacksController.h"

#include "core/PackageReader.h"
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

}  // namespace QuizController
