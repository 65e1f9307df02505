// Entry point of the game. Settings and directories first (the settings file lives in the user's
// configuration directory, the data directory holds the preference store, the log lives in the
// state directory), then the screens: the splash while the device registers with the server,
// then the game screen.
// --board-demo keeps the board demo on its own, without the server, in a data directory of its own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BoardDemoOptions.h"
#include "app/BoardDemoScene.h"
#include "app/GameApp.h"
#include "core/GameSettings.h"
#include "net/LocalGameServer.h"
#include "platform/loop/Log.h"
#include "platform/store/Files.h"

#ifndef MARLOWEN_VERSION
#define MARLOWEN_VERSION "0.1"
#endif

namespace {

namespace fs = std::filesystem;

// An installed game finds its assets beside its binary's prefix (<prefix>/bin/marlowen and
// <prefix>/share/marlowen/assets); a game run from its build tree finds the repository's.
void FindInstalledAssets() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const fs::path installed = exe.parent_path().parent_path() / "share" / "marlowen" / "assets";
    if (fs::is_directory(installed / "art", ec)) Platform::Files::SetAssetsDir(installed);
}

void Usage(FILE* to, const fs::path& dataDir, const fs::path& logDir) {
    std::fprintf(
        to,
        "usage: marlowen [--data-dir DIR] [--assets-dir DIR] [--server URL] [--board-demo]\n"
        "                [--headless] [--seconds N] [--screenshots DIR] [--version] [--help]\n"
        "  --data-dir DIR     persistent data\n"
        "  --assets-dir DIR   read-only assets\n"
        "  --server URL       game server base address (also $MARLOWEN_SERVER or the settings\n"
        "                     file; with none the game starts its own local server)\n"
        "  --board-demo       only the game screen with its sample questions, no server\n"
        "  --headless         draw off screen and play by itself\n"
        "  --seconds N        with --headless: game seconds to run (default 8; the board demo\n"
        "                     runs until its last question)\n"
        "  --screenshots DIR  with --headless: save PNG screenshots there\n"
        "  --version          print the version and exit\n"
        "\n"
        "Keys: letters place tiles, Backspace takes the last one back, Escape goes back,\n"
        "arrows and Enter move and press the focus ring, F11 toggles full screen.\n"
        "\n"
        "Files:\n"
        "  data      %s\n"
        "  settings  %s\n"
        "  log       %s\n"
        "  assets    %s\n",
        dataDir.c_str(), QuizCore::GameSettings::DefaultPath().c_str(),
        (logDir / "marlowen.log").c_str(), Platform::Files::AssetsDir().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path dataDir = Platform::Files::DefaultDataDir();
    const std::filesystem::path logDir = Platform::Log::DefaultDir();
    FindInstalledAssets();
    bool help = false;
    App::BoardDemoOptions demo;
    App::GameApp::Options game;
    bool boardDemo = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // An option that takes a value but was given none is named as such, not as unknown.
        for (const char* option :
             {"--data-dir", "--assets-dir", "--server", "--seconds", "--screenshots"}) {
            if (a == option && !hasValue) {
                std::fprintf(stderr, "marlowen: %s needs a value\n", option);
                return 2;
            }
        }
        if (a == "--data-dir") {
            dataDir = args[++i];
        } else if (a == "--assets-dir") {
            Platform::Files::SetAssetsDir(args[++i]);
        } else if (a == "--board-demo") {
            boardDemo = true;
        } else if (a == "--headless") {
            demo.headless = game.headless = true;
        } else if (a == "--seconds") {
            char* end = nullptr;
            game.seconds = std::strtod(args[++i].c_str(), &end);
            if (end == args[i].c_str() || *end != '\0' || !(game.seconds > 0)) {
                std::fprintf(stderr, "marlowen: --seconds wants a positive number\n");
                return 2;
            }
        } else if (a == "--screenshots") {
            demo.screenshotDir = game.screenshotDir = args[++i];
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            std::printf("marlowen %s\n", MARLOWEN_VERSION);
            return 0;
        } else {
            rest.push_back(a);
        }
    }

    if (help) {
        // After the loop, so that --data-dir and --assets-dir show as they would be used.
        Usage(stdout, dataDir, logDir);
        return 0;
    }

    Platform::Files::SetDataDir(dataDir);
    Platform::Files::MakeDirectories(logDir);
    Platform::Log::OpenFile((logDir / "marlowen.log").string());
    auto& settings = QuizCore::GameSettings::Current();
    // Older versions kept the settings in the data directory; they are taken over once.
    settings.LoadOrCreate(QuizCore::GameSettings::DefaultPath().string(),
                          (dataDir / "marlowen.json").string());
    settings.ApplyEnvironment();
    rest = settings.ApplyCommandLine(rest);
    if (!rest.empty()) {
        std::fprintf(stderr, "marlowen: unknown argument %s\n", rest.front().c_str());
        Usage(stderr, dataDir, logDir);
        return 2;
    }

    // No server named: the game's own, started once the window is open; the splash stays until
    // it listens. It stops when `local` goes, after the game.
    const bool startLocal = !boardDemo && !settings.serverGiven;
    std::unique_ptr<QuizController::LocalGameServer> local;
    Platform::Log::Info("Marlowen starting; data in " + dataDir.string() + ", server " +
                        (startLocal ? std::string("of its own") : settings.serverBaseUrl));

    int result = 0;
    if (boardDemo) {
        // The demo keeps its sample pack in a directory of its own so it never touches a
        // player's progress.
        result = App::RunBoardDemo(demo);
    } else {
        // No size: the window opens at what the player left it at, or the largest portrait
        // window the screen holds.
        game.windowWidth = game.windowHeight = 0;
        game.splashFirst = !game.headless;
        game.holdSplash = [&local, &settings] {
            using State = QuizController::LocalGameServer::State;
            if (!local) return false;
            const State state = local->Poll();
            if (state == State::Starting) return true;
            if (state == State::Ready) {
                settings.UseServer(local->origin());
            } else {
                std::fprintf(stderr, "marlowen: the local game server did not start: %s\n",
                             local->failure().c_str());
            }
            return false;
        };
        App::GameApp app(game);
        if (!app.Ready()) {
            std::fprintf(stderr, game.headless
                                     ? "marlowen: the off-screen renderer could not be made\n"
                                     : "marlowen: no display to open a window on (is DISPLAY or "
                                       "WAYLAND_DISPLAY set?)\n");
            Platform::Log::CloseFile();
            return 1;
        }
        if (startLocal) {
            std::string why;
            std::error_code ec;
            const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
            if (auto paths = QuizController::LocalGameServer::Find(
                    exeDir, Platform::Files::AssetsDir(), dataDir, logDir, why)) {
                local = std::make_unique<QuizController::LocalGameServer>(std::move(*paths));
            } else {
                std::fprintf(stderr,
                             "marlowen: no local game server to start (%s); name one with "
                             "--server\n",
                             why.c_str());
                Platform::Log::Error("local server: " + why);
            }
        }
        result = app.Run();
    }
    local.reset();
    Platform::Log::CloseFile();
    return result;
}
