#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiSceneTest.h"
#include "platform/StaticState.h"
#include "ui/ActionEvents.h"
#include "ui/LoadingManager.h"
#include "ui/SceneController.h"
#include "ui/SpinAnimator.h"
#include "ui/UISpinner.h"

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

using SharedFacilitiesTest = Testing::UiSceneTest;

TEST_F(SharedFacilitiesTest, LoadingIndicatorFollowsTheLastCall) {
    GameObject& indicator = scene().CreateObject("LoadingIndicator");
    indicator.SetActive(false);
    LoadingManager& manager = scene().CreateObject("LoadingManager").AddComponent<LoadingManager>();
    manager.loadingOject = &indicator;
    EXPECT_EQ(LoadingManager::instance, &manager);

    struct Step {
        bool call;
        bool shown;
    };
    // Hiding when not shown, and hiding twice, are harmless; there is no counter.
    const Step steps[] = {{false, false}, {true, true},   {true, true},
                          {false, false}, {false, false}, {true, true}};
    int i = 0;
    for (const Step s : steps) {
        manager.EnableLoading(s.call);
        EXPECT_EQ(indicator.activeSelf(), s.shown) << "call " << i++;
    }
}

TEST_F(SharedFacilitiesTest, SpinnerTurnsOnlyWhileShown) {
    GameObject& object = scene().CreateObject("Spinner");
    Image& image = object.AddComponent<Image>();
    SpinAnimator& animator = object.AddComponent<SpinAnimator>();
    UISpinner& spinner = object.AddComponent<UISpinner>();

    spinner.Show();
    EXPECT_TRUE(spinner.isActive());
    EXPECT_TRUE(image.enabled);
    EXPECT_TRUE(animator.GetBool("spinning"));
    loop().RunFrames(30);
    EXPECT_NEAR(object.localRotation, -animator.degreesPerSecond * 0.5f, 0.01)
        << "half a second of clockwise turn";

    spinner.Hide();
    EXPECT_FALSE(spinner.isActive());
    EXPECT_FALSE(image.enabled);
    EXPECT_FALSE(animator.GetBool("spinning"));
    const float stopped = object.localRotation;
    loop().RunFrames(30);
    EXPECT_EQ(object.localRotation, stopped);

    spinner.Show();
    loop().RunFor(60);
    EXPECT_GT(object.localRotation, -360.0f) << "the angle stays within one turn";
}

TEST_F(SharedFacilitiesTest, FadeEventsReachEveryListenerWithTheDuration) {
    ActionEvents::FadeInEvent(0.5f);  // before any screen listens: reaches no one, harmlessly
    std::vector<std::string> heard;
    for (const std::string screen : {"packs", "board", "settings"}) {
        ActionEvents::OnFadeInEvent.Add(
            [&heard, screen](float s) { heard.push_back(screen + " in " + std::to_string(s)); });
        ActionEvents::OnFadeOutEvent.Add(
            [&heard, screen](float s) { heard.push_back(screen + " out " + std::to_string(s)); });
    }
    ActionEvents::FadeInEvent(0.5f);
    ActionEvents::FadeOutEvent(0.25f);
    const std::vector<std::string> expected = {
        "packs in 0.500000",  "board in 0.500000",  "settings in 0.500000",
        "packs out 0.250000", "board out 0.250000", "settings out 0.250000",
    };
    EXPECT_EQ(heard, expected);

    StaticState::ResetAll();
    EXPECT_TRUE(ActionEvents::OnFadeInEvent.Empty()) << "each test starts with no listeners";
    EXPECT_TRUE(ActionEvents::OnFadeOutEvent.Empty());
}

TEST_F(SharedFacilitiesTest, SceneControllerLoadsItsSceneAfterTheDelay) {
    std::vector<std::string> loaded;
    QuizController::SceneController::sceneLoader = [&](const std::string& name) {
        loaded.push_back(name + " at frame " + std::to_string(loop().FrameCount()));
    };
    {
        Scene::BuildScope build(scene());
        auto& controller =
            scene().CreateObject("SceneController").AddComponent<QuizController::SceneController>();
        controller.sceneName = "Game";
        controller.delay = 1.5f;
    }
    loop().RunFor(3);
    EXPECT_EQ(loaded, std::vector<std::string>{"Game at frame 90"});
}

TEST_F(SharedFacilitiesTest, SceneControllerWithoutLoaderOnlyLogs) {
    auto& controller =
        scene().CreateObject("SceneController").AddComponent<QuizController::SceneController>();
    controller.sceneName = "Game";
    controller.LoadScene();
    EXPECT_TRUE(log_->Contains("No scene loader to load \"Game\""));
}

}  // namespace
