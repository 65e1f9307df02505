/*
 * Drives a modal dialog through a hand-built scene: a plain view below, the dialog's own skeleton,
 * a black overlay, two buttons and the two segues that show and dismiss it. A test opens the
 * dialog with DisplayModalView, steps the virtual loop so the fades can run, taps a button through
 * the scene's input and checks labels, visibility, overlay alpha and callback counts. A click
 * counts at once, while closing needs frames, so the order of taps and loop runs matters
 * throughout. Reopening the dialog from its own action, or while it is still closing, gets the
 * closest attention.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiSceneTest.h"
#include "platform/input/InputDispatcher.h"
#include "platform/scene/Text.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

using namespace Platform;
using namespace UIToolkit::UI;
using QuizView::ModalView;

namespace {

// Holds raw pointers into objects the scene owns, so they are good only while the scene of the
// current test lives.
class ModalViewTest : public Testing::UiSceneTest {
  protected:
    void SetUp() override {
        UiSceneTest::SetUp();
        below = &MakeView(nullptr, "Below", 1);
        // This scope stays open to the end of SetUp, so all the wiring below, segues included, is
        // done inside it.
        Scene::BuildScope build(scene());
        GameObject& object = MakeSkeleton(nullptr, "Modal", 10);
        modal = &object.AddComponent<ModalView>();
        // Needs the skeleton made above: the view finds its safe area by position and name, and
        // everything the dialog shows is hung under it.
        GameObject& area = *modal->safeArea();
        GameObject& black = area.AddChild("Black");
        black.size = {1536, 2048};
        modal->blackImgObj = &black.AddComponent<Image>();
        // The overlay starts fully transparent, the value the fade-in curve is later measured
        // from.
        modal->blackImgObj->colour = Colour::Black().WithAlpha(0);
        modal->txtDescription = &area.AddChild("Description").AddComponent<Text>();
        actionButton = &MakeButton(*modal, "ActionButton", {200, -300});
        cancelButton = &MakeButton(*modal, "CancelButton", {-200, -300});
        modal->txtAction = &actionButton->AddChild("Label").AddComponent<Text>();
        modal->txtCancel = &cancelButton->AddChild("Label").AddComponent<Text>();
        // The buttons are wired here by hand, so a tap in a test takes the whole way from input
        // through Button to the modal's click handler.
        actionButton->GetComponent<Button>()->onClick.Add([this] { modal->ActionClickEvent(); });
        cancelButton->GetComponent<Button>()->onClick.Add([this] { modal->CancelClickEvent(); });

        UISegue& present = object.AddChild("SeguePerform").AddComponent<UISegue>();
        present.transitionType = TransitionType::presentOnTop;
        present.targetView = modal;
        present.animatedTransition = true;
        present.animatedTransitionType = AnimatedTransitionType::fade;
        UISegue& dismiss = object.AddChild("SegueDismiss").AddComponent<UISegue>();
        dismiss.transitionType = TransitionType::dismiss;
        dismiss.animatedTransition = true;
        dismiss.animatedTransitionType = AnimatedTransitionType::fade;
        modal->segueModalViewPerform = &present;
        modal->segueModalViewDismiss = &dismiss;
        // The dialog starts hidden and deaf to input, so whatever a test sees shown was brought up
        // by DisplayModalView.
        modal->SetVisible(false);
        modal->SetInputActive(false);
        // The hook is static, so it is set again for each test to count in that test's own
        // fixture.
        ModalView::tapSound = [this] { ++taps; };
    }

    float OverlayAlpha() const { return modal->blackImgObj->colour.a; }
    // Gives back the object that took the tap, or null when none did; comparing it with the button
    // proves that nothing else caught the tap.
    GameObject* Tap(GameObject& button) { return scene().Input().TapObject(button); }

    Testing::RecordingView* below = nullptr;
    ModalView* modal = nullptr;
    GameObject* actionButton = nullptr;
    GameObject* cancelButton = nullptr;
    int taps = 0;
};

TEST_F(ModalViewTest, IsTheInstanceOnceCreated) {
    EXPECT_EQ(ModalView::instance, modal);
}

TEST_F(ModalViewTest, QuitGameShowsTwoButtonsAndNoRunsNothing) {
    int quits = 0;
    modal->DisplayModalView("Quit Game?", "Yes", "No", [&] { ++quits; });
    EXPECT_EQ(modal->txtDescription->text, "Quit Game?");
    EXPECT_EQ(modal->txtAction->text, "Yes");
    EXPECT_EQ(modal->txtCancel->text, "No");
    EXPECT_TRUE(cancelButton->activeSelf());
    EXPECT_TRUE(actionButton->activeSelf());
    // Half a second is 30 frames, just the length of the overlay's fade to 0.7.
    loop().RunFor(0.5);
    EXPECT_TRUE(modal->IsVisible());
    EXPECT_TRUE(modal->InputActive());
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.7f);

    ASSERT_EQ(Tap(*cancelButton), cancelButton);
    EXPECT_EQ(taps, 1) << "the cancel button plays the tap sound";
    // A full second leaves room for the half-second fade-out, so the checks below see the settled
    // state.
    loop().RunFor(1);
    EXPECT_EQ(quits, 0) << "\"No\" must not quit";
    EXPECT_FALSE(modal->IsVisible());
    EXPECT_FALSE(modal->InputActive());
    EXPECT_EQ(OverlayAlpha(), 0);
    EXPECT_TRUE(below->IsVisible()) << "the view under the dialog never went away";
}

TEST_F(ModalViewTest, YesRunsTheActionOnceAndKeepsIt) {
    int quits = 0;
    modal->DisplayModalView("Quit Game?", "Yes", "No", [&] { ++quits; });
    loop().RunFor(0.5);
    ASSERT_EQ(Tap(*actionButton), actionButton);
    // Checked before the loop steps again, so an action put off to a later frame would fail here;
    // the same count a second later shows that closing does not run it again.
    EXPECT_EQ(quits, 1) << "the action runs inside the click";
    EXPECT_EQ(taps, 1);
    loop().RunFor(1);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(modal->IsVisible());
    EXPECT_TRUE(static_cast<bool>(modal->action)) << "the stored action is not cleared";
}

TEST_F(ModalViewTest, EmptyCancelTitleGivesOneButtonThatClosesAndRunsNothing) {
    modal->DisplayModalView("Go online to download your pack.", "Okay", "", nullptr);
    EXPECT_FALSE(cancelButton->activeSelf());
    loop().RunFor(0.5);
    EXPECT_EQ(Tap(*cancelButton), nullptr) << "a hidden cancel button takes no tap";
    ASSERT_EQ(Tap(*actionButton), actionButton);
    loop().RunFor(1);
    EXPECT_FALSE(modal->IsVisible());
    EXPECT_EQ(taps, 1);

    // The same dialog object is reused, so the cancel button hidden by the empty title has to be
    // switched on again by the next call.
    modal->DisplayModalView("Quit Game?", "Yes", "No", nullptr);
    EXPECT_TRUE(cancelButton->activeSelf()) << "the next two-button dialog shows it again";
}

TEST_F(ModalViewTest, OverlayEasesCubicallyToSevenTenthsInHalfASecond) {
    modal->DisplayModalView("Check your internet connection", "Okay", "", nullptr);
    // The expected curve, slow at both ends: p = 0.5 gives 1 - 1/2 = 0.5, so frame 15 of 30 must
    // show 0.35 and frame 30 the full 0.7.
    const auto inOutCubic = [](double p) {
        return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
    };
    for (int frame = 1; frame <= 30; ++frame) {
        loop().Step();
        EXPECT_NEAR(OverlayAlpha(), 0.7 * inOutCubic(frame / 30.0), 1e-5) << "frame " << frame;
    }
    // The fade-out is called directly, without a tap or a segue. The curve is symmetric, so
    // halfway down the alpha is 0.35 again.
    modal->BlackFadeOut();
    loop().RunFrames(15);
    EXPECT_NEAR(OverlayAlpha(), 0.35, 1e-5);
    loop().RunFrames(15);
    EXPECT_EQ(OverlayAlpha(), 0);
}

TEST_F(ModalViewTest, SecondDisplayReplacesLabelsAndAction) {
    std::vector<std::string> ran;
    modal->DisplayModalView("Go Online to view packs", "Okay", "", [&] { ran.push_back("first"); });
    // Twelve frames in, the first dialog's overlay is still fading when the second call arrives.
    loop().RunFor(0.2);
    modal->DisplayModalView("Quit Game?", "Yes", "No", [&] { ran.push_back("second"); });
    loop().RunFor(0.5);
    EXPECT_EQ(modal->txtDescription->text, "Quit Game?");
    EXPECT_TRUE(modal->IsVisible());
    ASSERT_EQ(Tap(*actionButton), actionButton);
    // Only the later action may run; the first must be replaced, not queued or called as well.
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(ModalViewTest, ActionThatOpensTheDialogAgainIsSafe) {
    const std::string next = "You don't have enough coins\n You can get some here!";
    bool opened = false;
    modal->DisplayModalView("Download failed\nPlease check your internet connections", "Okay", "",
                            [this, next, &opened] {
                                modal->DisplayModalView(next, "Okay", "",
                                                        [&opened] { opened = true; });
                            });
    loop().RunFor(0.5);
    // The running action replaces the modal's stored action, so the callable being run, and the
    // text it captured, must stay alive until it returns.
    ASSERT_EQ(Tap(*actionButton), actionButton);
    EXPECT_EQ(modal->txtDescription->text, next);
    ASSERT_TRUE(static_cast<bool>(modal->action));
    // Called without a tap, to show which action is stored: only the inner one sets opened, while
    // the outer one would just open the dialog again.
    modal->action();
    EXPECT_TRUE(opened);
}

TEST_F(ModalViewTest, ADialogOpenedWhileItClosesEndsUpShown) {
    struct Case {
        const char* name;
        const char* closeWith;  // the button tapped
        double reopenAfter;     // seconds after the tap; negative: the action itself reopens
    } cases[] = {
        {"the action opens the next message", "ActionButton", -1},
        {"a message right after Okay, in the same frame", "ActionButton", 0},
        {"a message while the dialog fades out after Okay", "ActionButton", 0.1},
        {"a message while the dialog fades out after No", "CancelButton", 0.1},
        {"a message once it has gone", "CancelButton", 1},
    };
    // The cases share one dialog, so each round has to end with it closed, which the last checks
    // of the loop confirm.
    for (const Case& c : cases) {
        int followUps = 0;
        modal->DisplayModalView("Quit Game?", "Yes", "No", [&] {
            // Only the case with a negative delay reopens from inside the action; in the others
            // the first action does nothing.
            if (c.reopenAfter < 0) {
                modal->DisplayModalView("Check your internet connection", "Okay", "",
                                        [&] { ++followUps; });
            }
        });
        loop().RunFor(1);
        ASSERT_TRUE(modal->InputActive()) << c.name;
        GameObject& button =
            std::string(c.closeWith) == "ActionButton" ? *actionButton : *cancelButton;
        ASSERT_EQ(Tap(button), &button) << c.name;
        // A delay of 0.1 s is 6 frames into the 30-frame fade-out, so opening and closing overlap;
        // 1 s lets the closing finish first.
        if (c.reopenAfter >= 0) {
            loop().RunFor(c.reopenAfter);
            modal->DisplayModalView("Check your internet connection", "Okay", "",
                                    [&] { ++followUps; });
        }
        // Long enough for a leftover of the earlier closing to do its harm: a late end of that
        // fade would hide the dialog, clear the overlay or turn input off.
        loop().RunFor(1);
        EXPECT_TRUE(modal->IsVisible()) << c.name;
        EXPECT_EQ(modal->canvasGroup()->alpha, 1) << c.name;
        EXPECT_TRUE(modal->InputActive()) << c.name;
        EXPECT_FLOAT_EQ(OverlayAlpha(), 0.7f) << c.name;
        EXPECT_EQ(modal->txtDescription->text, "Check your internet connection") << c.name;
        EXPECT_EQ(Tap(*actionButton), actionButton) << c.name;
        // Exactly one run: the tap that closed the first dialog must not have set off the
        // follow-up's action.
        EXPECT_EQ(followUps, 1) << c.name;
        loop().RunFor(1);
        EXPECT_FALSE(modal->IsVisible()) << c.name << ": the follow-up's Okay closes it";
        EXPECT_EQ(OverlayAlpha(), 0) << c.name;
    }
}

}  // namespace
