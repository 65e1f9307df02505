#pragma once
// The objects of the start-up chain in one scene, as the game builds them: the connectivity
// watch (optional), the connection notice with its Try again button, the loading indicator,
// analytics, the registration controller and the play controller with two starter packs, plus the
// catalogue controller.
#include <memory>

#include "catalogue/QuizPacksController.h"
#include "engage/AnalyticsController.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "net/UserController.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"

namespace NetTesting {

struct StartupScene {
    // Builds everything inside one build scope, so every Awake runs after the fields are set.
    StartupScene(Platform::Scene& scene, bool withWatch) {
        Platform::Scene::BuildScope build(scene);
        if (withWatch)
            watch = &scene.CreateObject("NetworkController").AddComponent<NetworkController>();
        auto& notice = scene.CreateObject("InternetPopUp");
        tryAgain = &notice.AddChild("TryAgain").AddComponent<Platform::Button>();
        popUp = &notice.AddComponent<InternetPopUp>();
        popUp->closeButton = tryAgain;
        auto& loadingObject = scene.CreateObject("Loading");
        loadingIndicator = &loadingObject.AddChild("Spinner");
        loading = &loadingObject.AddComponent<LoadingManager>();
        loading->loadingOject = loadingIndicator;
        loadingIndicator->SetActive(false);
        scene.CreateObject("Analytics").AddComponent<AnalyticsController>();
        users =
            &scene.CreateObject("UserController").AddComponent<QuizController::UserController>();
        gameplay = &scene.CreateObject("GameplayController")
                        .AddComponent<QuizController::GameplayController>();
        gameplay->dumpPackgeNames = {"animals", "food"};
        gameplay->dumpPackgeID = {"1", "2"};
        // The registration and the starter lists take the catalogue controller from here on.
        QuizController::QuizPacksController::instace = &packs;
    }

    NetworkController* watch = nullptr;
    InternetPopUp* popUp = nullptr;
    Platform::Button* tryAgain = nullptr;
    LoadingManager* loading = nullptr;
    Platform::GameObject* loadingIndicator = nullptr;
    QuizController::UserController* users = nullptr;
    QuizController::GameplayController* gameplay = nullptr;
    QuizController::QuizPacksController packs;
};

}  // namespace NetTesting
