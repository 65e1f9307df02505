#pragma once
// What the fuzz targets of a controller stand on: a quiet log, a data directory in memory where
// there is one (every save is synced, which costs nothing there), a preference store in memory,
// and a scene holding the one controller, made once for the whole run.
#include <cstdlib>
#include <filesystem>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/TempDir.h"

namespace Fuzz {

template <class Controller>
class ControllerScene {
  public:
    // The run's scene, made on the first call (from LLVMFuzzerInitialize) and gone at exit.
    static Controller& Get() {
        static ControllerScene* made = [] {
            Platform::Log::SetEchoToStderr(false);
            if (std::filesystem::exists("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
            auto* scene = new ControllerScene;
            std::atexit([] { delete made; });
            return scene;
        }();
        return *made->controller_;
    }

  private:
    ControllerScene() {
        Platform::Files::SetDataDir(dataDir_.path());
        Platform::Prefs::Open(":memory:");
        controller_ = &scene_.CreateObject("Controller").AddComponent<Controller>();
    }

    Testing::TempDir dataDir_;
    Platform::Loop loop_{Platform::ClockKind::Virtual, 60};
    Platform::Scene scene_{loop_};
    Controller* controller_ = nullptr;
};

}  // namespace Fuzz
