// Entry point of the game. Settings and directories first (the settings file lives in the user's
// configuration directory; the data directory holds the preference store and the log), then the
// screens: the splash while the device registers with the server, then the game screen.
// --board-demo keeps the board demo on its own, without the server, in a data directory of its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BoardDemo.h"
#include "app/BoardDemoOptions.h"
#include "app/GameApp.h"
#include "core/GameSettings.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

void Usage() {
    std::puts(
        "usage: marlowen [--data-dir DIR] [--assets-dir DIR] [--server URL] [--board-demo]\n"
        "                [--headless] [--seconds N] [--screenshots DIR]\n"
        "  --data-dir DIR     persistent data (default: $XDG_DATA_HOME/marlowen)\n"
        "  --assets-dir DIR   read-only assets (default: the repo's assets/)\n"
        "  --server URL       game server base address (default from\n"
        "                     $XDG_CONFIG_HOME/marlowen/marlowen.json)\n"
        "  --board-demo       only the game screen with its sample questions, no server\n"
        "  --headless         draw off screen and play by itself\n"
        "  --seconds N        with --headless: game seconds to run (default 8; the board demo\n"
        "                     runs until its last question)\n"
        "  --screenshots DIR  with --headless: save PNG screenshots there");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path dataDir = Platform::Files::DefaultDataDir();
    App::BoardDemoOptions demo;
    App::GameApp::Options game;
    bool boardDemo = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--data-dir" && hasValue) {
            dataDir = args[++i];
        } else if (a == "--assets-dir" && hasValue) {
            Platform::Files::SetAssetsDir(args[++i]);
        } else if (a == "--board-demo") {
            boardDemo = true;
        } else if (a == "--headless") {
            demo.headless = game.headless = true;
        } else if (a == "--seconds" && hasValue) {
            char* end = nullptr;
            game.seconds = std::strtod(args[++i].c_str(), &end);
            if (end == args[i].c_str() || *end != '\0' || !(game.seconds > 0)) {
                std::fprintf(stderr, "marlowen: --seconds wants a positive number\n");
                return 2;
            }
        } else if (a == "--screenshots" && hasValue) {
            demo.screenshotDir = game.screenshotDir = args[++i];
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
    // Older versions kept the settings in the data directory; they are taken over once.
    settings.LoadOrCreate(QuizCore::GameSettings::DefaultPath().string(),
                          (dataDir / "marlowen.json").string());
    rest = settings.ApplyCommandLine(rest);
    if (!rest.empty()) {
        std::fprintf(stderr, "marlowen: unknown argument %s\n", rest.front().c_str());
        Usage();
        return 2;
    }
    Platform::Log::Info("Marlowen starting; data in " + dataDir.string() + ", server " +
                        settings.serverBaseUrl);

    int result = 0;
    if (boardDemo) {
        // The demo keeps its sample pack in a directory of its own so it never touches a
        // player's progress.
        result = App::RunBoardDemo(demo);
    } else {
        App::GameApp app(game);
        result = app.Run();
    }
    Platform::Log::CloseFile();
    return result;
}
