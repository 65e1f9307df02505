// The catalogue reply, read by the catalogue controller as the fetch hands it over. A bad reply
// may only be refused; a catalogue that was applied must come back the same from the
// QuizPack.json the game saves of it, or an offline start would lose or change packs.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Check.h"
#include "catalogue/QuizPacksController.h"
#include "core/SaveFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/StaticState.h"
#include "support/TempDir.h"

namespace {

// The controller alone, without tiles to fill: its lists and its file are what is checked.
struct Game {
    Game() {
        Platform::Files::SetDataDir(dataDir.path());
        Platform::Prefs::Open(":memory:");
        controller =
            &scene.CreateObject("Catalogue").AddComponent<QuizController::QuizPacksController>();
    }
    Testing::TempDir dataDir;
    Platform::Loop loop{Platform::ClockKind::Virtual, 60};
    Platform::Scene scene{loop};
    QuizController::QuizPacksController* controller = nullptr;
};

Game* game = nullptr;

// Applies a reply and returns the QuizPack.json saved of it, or nothing when it was refused.
std::optional<std::string> ApplyAndSave(std::string_view reply) {
    const auto file = SaveFile::InDataDir(SaveFile::QuizPackFile);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    Platform::StaticState::ResetAll();
    if (!game->controller->ResponseTotalPacks(200, std::string(reply), true)) return std::nullopt;
    const auto saved = Platform::Files::ReadAll(file);
    Fuzz::Check(saved.has_value(), "an applied catalogue is saved");
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::Log::SetEchoToStderr(false);
    // Each save is synced; in memory that costs nothing.
    if (Platform::Files::Exists("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    game = new Game;
    std::atexit([] { delete game; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::CheckRoundTrip(Fuzz::Text(data, size), ApplyAndSave, "QuizPack.json");
    return 0;
}
