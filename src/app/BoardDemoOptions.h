#pragma once
// How the board demo runs: in a window for a player, or headless, playing itself and saving a
// screenshot at the start and at the right answer of every question.
#include <filesystem>

namespace App {

struct BoardDemoOptions {
    bool headless = false;
    // Headless: where the PNG screenshots go; empty takes none.
    std::filesystem::path screenshotDir;
    // The persistent data directory of the run; empty uses a fresh temporary one, removed after.
    std::filesystem::path dataDir;
    // The question pictures by pack (content/build/images); empty looks for them beside the assets.
    std::filesystem::path imagesDir;
};

}  // namespace App
