// Entry point of the game. Settings and directories first (the data directory holds the settings
// file, the preference store and the log), then the screens. Until the pack list and the account
// screens are assembled, the window plays the board demo: sample questions on the real game
// screen and play controller.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BoardDemo.h"
#include "app/BoardDemoOptions.h"
#include "core/GameSettings.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

void Usage() {
    std::puts(
        "usage: marlowen [--data-dir DIR] [--assets-dir DIR] [--server URL] [--headless]\n"
        "                [--screenshots DIR]\n"
        "  --data-dir DIR     persistent data (default: $XDG_DATA_HOME/marlowen)\n"
        "  --assets-dir DIR   read-only assets (default: the repo's assets/)\n"
        "  --server URL       game server base address (default from marlowen.json)\n"
        "  --headless         draw off screen and play the demo by itself\n"
        "  --screenshots DIR  with --headless: save a PNG at each step of the demo");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path dataDir = Platform::Files::DefaultDataDir();
    App::BoardDemoOptions demo;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--data-dir" && hasValue) {
            dataDir = args[++i];
        } else if (a == "--assets-dir" && hasValue) {
            Platform::Files::SetAssetsDir(args[++i]);
        } else if (a == "--headless") {
            demo.headless = true;
        } else if (a == "--screenshots" && hasValue) {
            demo.screenshotDir = args[++i];
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            rest.push_back(a);
        }
    }

    Platform::Files::SetDataDir(dataDir);
    Platform::Log::OpenFile((dataDir / "marlowen.log").string());
    auto& settings = QuizCore::GameSettings::Current();
    settings.LoadOrCreate((dataDir / "marlowen.json").string());
    rest = settings.ApplyCommandLine(rest);
    if (!rest.empty()) {
        std::fprintf(stderr, "marlowen: unknown argument %s\n", rest.front().c_str());
        Usage();
        return 2;
    }
    Platform::Log::Info("Marlowen starting; data in " + dataDir.string() + ", server " +
                        settings.serverBaseUrl);

    // The demo keeps its sample pack in a directory of its own so it never touches a player's
    // progress.
    const int result = App::RunBoardDemo(demo);
    Platform::Log::CloseFile();
    return result;
}
