// The catalogue reply, read by the catalogue controller as the fetch hands it over. A bad reply
// may only be refused; a catalogue that was applied must come back the same from the
// QuizPack.json the game saves of it, or an offline start would lose or change packs.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Check.h"
#include "ControllerScene.h"
#include "catalogue/QuizPacksController.h"
#include "core/SaveFile.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

namespace {

// The controller alone, without tiles to fill: its lists and its file are what is checked.
using Scene = Fuzz::ControllerScene<QuizController::QuizPacksController>;

// Applies a reply and returns the QuizPack.json saved of it, or nothing when it was refused.
std::optional<std::string> ApplyAndSave(std::string_view reply) {
    const auto file = SaveFile::InDataDir(SaveFile::QuizPackFile);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    Platform::StaticState::ResetAll();
    if (!Scene::Get().ResponseTotalPacks(200, std::string(reply), true)) return std::nullopt;
    const auto saved = Platform::Files::ReadAll(file);
    Fuzz::Check(saved.has_value(), "an applied catalogue is saved");
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Scene::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::CheckRoundTrip(Fuzz::Text(data, size), ApplyAndSave, "QuizPack.json");
    return 0;
}
