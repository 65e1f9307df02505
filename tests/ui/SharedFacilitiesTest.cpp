/*
 * Checks the small shared parts of the UI on the virtual loop, where 60 frames make a second: the
 * loading indicator, the spinner, the static fade events and the delayed scene loader. The spinner
 * has two ways to show that it is alive, turning its object or, with reduced motion, pulsing its
 * image's alpha, and the tests switch between them while it is shown. Expected angles and alphas
 * are worked out from frame counts, so a change of speed or pulse length shows up as a wrong
 * number. Fade events and the scene loader are static state, which outlives the objects of a
 * single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiSceneTest.h"
#include "platform/loop/StaticState.h"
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
    // Starts inactive, so the first step below really hides something that is not shown.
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
    // The turn is negative for clockwise: 30 frames at 300 degrees a second make -150.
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
    // A minute at 300 degrees a second is 50 turns, so an angle that was only added up would be
    // near -18000 here.
    loop().RunFor(60);
    EXPECT_GT(object.localRotation, -360.0f) << "the angle stays within one turn";
}

// Reduced motion: the spinner never turns; its image breathes between its own alpha and half of
// it, once every pulseSeconds (1.6 s, 96 frames at 60 per second).
class ReducedSpinnerTest : public SharedFacilitiesTest {
  protected:
    void SetUp() override {
        SharedFacilitiesTest::SetUp();
        GameObject& object = scene().CreateObject("Spinner");
        image = &object.AddComponent<Image>();
        // An alpha of 0.8 rather than 1 tells the image's own value from plain full opacity: the
        // pulse must run between 0.8 and 0.4 and end at 0.8.
        image->colour = Colour{0.6f, 0.5f, 0.9f, 0.8f};
        animator = &object.AddComponent<SpinAnimator>();
        spinner = &object.AddComponent<UISpinner>();
        ring = &object;
    }
    // The image's alpha after each of the next `frames` frames, and whether the ring stayed at
    // `angle` on every one of them.
    std::vector<float> Alphas(int frames, float angle, bool& stayed) {
        std::vector<float> alphas;
        stayed = true;
        for (int i = 0; i < frames; ++i) {
            loop().Step();
            alphas.push_back(image->colour.a);
            // The comparison is exact, and one frame off the angle leaves the flag false for the
            // rest of the run.
            stayed = stayed && ring->localRotation == angle;
        }
        return alphas;
    }

    GameObject* ring = nullptr;
    Image* image = nullptr;
    SpinAnimator* animator = nullptr;
    UISpinner* spinner = nullptr;
};

TEST_F(ReducedSpinnerTest, ThePulseDimsToHalfItsAlphaAndBackWithoutTurning) {
    // Set before Show, so the spinner pulses from its first frame and has no turn behind it.
    loop().GetTweens().SetReducedMotion(true);
    spinner->Show();
    EXPECT_TRUE(spinner->isActive());
    bool stayed = false;
    // 192 frames are two rounds of 96, enough to see the second round repeat the first.
    const std::vector<float> alphas = Alphas(192, 0, stayed);
    EXPECT_TRUE(stayed) << "the ring never turns";

    const struct {
        int frame;  // counted from 1, the first frame after Show
        float alpha;
    } points[] = {{24, 0.6f}, {48, 0.4f}, {72, 0.6f}, {96, 0.8f}, {120, 0.6f}, {144, 0.4f}};
    for (const auto& p : points) {
        // Frames count from 1 and the vector from 0. A quarter round, frame 24, is midway at 0.6;
        // frame 48 is the lowest point at 0.4; frame 96 is back at 0.8.
        EXPECT_NEAR(alphas[p.frame - 1], p.alpha, 1e-4) << "frame " << p.frame;
    }
    // Alive on every frame: it dims all the way to the middle of a round, then brightens.
    for (int f = 1; f < 96; ++f) {
        // Index 48 compares frame 49 with frame 48, the step out of the lowest point, which
        // belongs to neither the dimming nor the brightening half.
        if (f == 48) continue;
        if (f < 48) {
            EXPECT_LT(alphas[f], alphas[f - 1]) << "frame " << f + 1;
        } else {
            EXPECT_GT(alphas[f], alphas[f - 1]) << "frame " << f + 1;
        }
    }
    EXPECT_LT(alphas[0], 0.8f) << "the first frame already dims";
    EXPECT_GT(alphas[0], 0.79f) << "without a jump";
}

TEST_F(ReducedSpinnerTest, TheImageGetsItsAlphaBackWhenThePulseEnds) {
    struct Case {
        const char* name;
        bool hide;  // else motion comes back
        float angleAfter;
        float alphaAfter;
    } cases[] = {
        // Back to turning: the first frame turns 5 degrees, the alpha is the image's own.
        {"motion comes back", false, -5, 0.8f},
        {"hidden", true, 0, 0.8f},
    };
    for (const Case& c : cases) {
        // The expected angles are absolute and the first case leaves the ring turned, so each case
        // starts again from zero.
        ring->localRotation = 0;
        loop().GetTweens().SetReducedMotion(true);
        spinner->Show();
        loop().RunFrames(30);
        // Frame 30 lies between 0.6 at frame 24 and 0.4 at frame 48; without this check a pulse
        // that never ran would pass the rest.
        ASSERT_LT(image->colour.a, 0.7f) << c.name;
        if (c.hide) {
            spinner->Hide();
        } else {
            loop().GetTweens().SetReducedMotion(false);
        }
        // One frame is all the spinner gets to put things right; when motion is back, that frame
        // also turns it by 300 / 60 = 5 degrees.
        loop().Step();
        EXPECT_NEAR(ring->localRotation, c.angleAfter, 1e-3) << c.name;
        // Compared exactly: the alpha must be put back, not eased back or worked out again with a
        // rounding error.
        EXPECT_EQ(image->colour.a, c.alphaAfter) << c.name;
        EXPECT_EQ(image->enabled, !c.hide) << c.name;
        loop().RunFrames(10);
        EXPECT_EQ(image->colour.a, c.alphaAfter) << c.name << ": no pulse left behind";
        // Leaves the spinner hidden for the next case, whichever way this one ended its pulse.
        spinner->Hide();
        loop().Step();
    }

    // Shown again with motion reduced, the pulse starts over from the full alpha.
    loop().GetTweens().SetReducedMotion(true);
    spinner->Show();
    bool stayed = false;
    const std::vector<float> alphas = Alphas(48, 0, stayed);
    EXPECT_TRUE(stayed);
    EXPECT_GT(alphas[0], 0.79f);
    // Index 47 is frame 48, the middle of a round; a pulse resumed from where it was cut off would
    // not be at its lowest here.
    EXPECT_NEAR(alphas[47], 0.4f, 1e-4);
}

TEST_F(ReducedSpinnerTest, ReducedMotionMidTurnHoldsTheAngleAndTurningLeavesTheAlphaAlone) {
    // Reduced motion has not been set in this test, so the spinner begins by turning.
    spinner->Show();
    loop().RunFrames(12);
    const float turned = ring->localRotation;
    EXPECT_NEAR(turned, -60, 1e-3) << "a fifth of a second at 300 degrees a second";
    EXPECT_EQ(image->colour.a, 0.8f) << "turning never touches the alpha";

    loop().GetTweens().SetReducedMotion(true);
    bool stayed = false;
    // The angle to hold is the one reached by turning, not zero: switching modes must neither
    // reset the ring nor let it finish its turn.
    const std::vector<float> alphas = Alphas(48, turned, stayed);
    EXPECT_TRUE(stayed) << "the angle holds where the turning left it";
    EXPECT_NEAR(alphas[47], 0.4f, 1e-4) << "and the pulse starts from the full alpha";
}

TEST_F(SharedFacilitiesTest, FadeEventsReachEveryListenerWithTheDuration) {
    ActionEvents::FadeInEvent(0.5f);  // before any screen listens: reaches no one, harmlessly
    std::vector<std::string> heard;
    for (const std::string screen : {"packs", "board", "settings"}) {
        // The screen name is captured by value because the loop variable is gone when the event
        // fires; heard is shared by reference, so all calls land in one list.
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
    // Comparing the whole list also fixes the order: listeners are called in the order they were
    // added, once per event.
    EXPECT_EQ(heard, expected);

    // The listeners refer to the local list, so they must not outlive this test; the reset drops
    // them before the list goes.
    StaticState::ResetAll();
    EXPECT_TRUE(ActionEvents::OnFadeInEvent.Empty()) << "each test starts with no listeners";
    EXPECT_TRUE(ActionEvents::OnFadeOutEvent.Empty());
}

TEST_F(SharedFacilitiesTest, SceneControllerLoadsItsSceneAfterTheDelay) {
    std::vector<std::string> loaded;
    // Records the frame along with the name, so one string shows both what was loaded and when.
    QuizController::SceneController::sceneLoader = [&](const std::string& name) {
        loaded.push_back(name + " at frame " + std::to_string(loop().FrameCount()));
    };
    {
        // The inner block ends the scope, with the scene name and delay already set, before the
        // loop takes its first step.
        Scene::BuildScope build(scene());
        auto& controller =
            scene().CreateObject("SceneController").AddComponent<QuizController::SceneController>();
        controller.sceneName = "Game";
        controller.delay = 1.5f;
    }
    // Runs twice as long as the delay, so a second load would show up as another entry. The one
    // expected comes at 1.5 s * 60 = frame 90.
    loop().RunFor(3);
    EXPECT_EQ(loaded, std::vector<std::string>{"Game at frame 90"});
}

TEST_F(SharedFacilitiesTest, SceneControllerWithoutLoaderOnlyLogs) {
    auto& controller =
        scene().CreateObject("SceneController").AddComponent<QuizController::SceneController>();
    controller.sceneName = "Game";
    // Called directly, without waiting for a delay. The test relies on the static sceneLoader
    // being empty, though the test above sets it.
    controller.LoadScene();
    EXPECT_TRUE(log_->Contains("No scene loader to load \"Game\""));
}

}  // namespace
