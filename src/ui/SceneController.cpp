/*
 * Awake schedules a single delayed call, which hands the scene name to the app's loader.
 */
#include "ui/SceneController.h"

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"

namespace QuizController {

std::function<void(const std::string&)> SceneController::sceneLoader;

const Platform::StaticState::Reset SceneController::registered{&SceneController::Reset};

void SceneController::Reset() {
    sceneLoader = nullptr;
}

// `delay` is read here, so a later change has no effect; `sceneName` and `sceneLoader` are read
// when the call fires.
void SceneController::Awake() {
    Platform::Invoke(this, "LoadScene", delay, [this] { LoadScene(); });
}

void SceneController::LoadScene() {
    if (sceneLoader) {
        sceneLoader(sceneName);
    } else {
        Platform::Log::Info("No scene loader to load \"" + sceneName + "\"");
    }
}

}  // namespace QuizController
