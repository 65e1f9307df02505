#pragma once
// The board demo's scene: the real game screen, its play controller, its sounds and analytics,
// built as the game builds them and handed to the demo; and the demo program's run.
#include <filesystem>
#include <memory>

#include "app/BoardDemoOptions.h"
#include "demo/BoardDemo.h"

namespace Platform {
class Scene;
class SoundPlayer;
}  // namespace Platform

namespace App {

class BoardDemoScene {
  public:
    // Builds the screen and its controllers on `scene` and the demo on them. The scene, its loop
    // and the player must outlive the demo.
    static std::unique_ptr<Diagnostics::BoardDemo> Build(Platform::Scene& scene,
                                                         Platform::SoundPlayer& player,
                                                         const std::filesystem::path& imagesDir);
};

// Runs the demo until the window closes (or, headless, until every question is played).
// Returns 0, or 1 when the screen could not be shown.
int RunBoardDemo(const BoardDemoOptions& options);

}  // namespace App
