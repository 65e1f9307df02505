#pragma once
// Loads the scene named `sceneName` `delay` seconds after its object is created. The host runs one
// scene, so loading goes through `sceneLoader`, which the app sets; unset, the request is only
// logged.
#include <functional>
#include <string>

#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace QuizController {

class SceneController : public Platform::Behaviour {
  public:
    static std::function<void(const std::string&)> sceneLoader;

    std::string sceneName;
    float delay = 0;  // seconds

    void LoadScene();

    void Awake() override;

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizController
