/*
 * Checks how UIStoryboard brings up the views beneath it: the first frame hides them all and shows
 * the initial one, while taps stay off until the third frame has ended. Build sets up the shared
 * scene but steps no frame, so each test decides how far start-up has run when it looks. The last
 * test builds its own scene, to follow a real LoadingView through its segue to another view.
 */
#include <gtest/gtest.h>

#include "UiSceneTest.h"
#include "platform/input/InputDispatcher.h"
#include "ui/LoadingView.h"
#include "ui/UISegue.h"
#include "ui/UIStoryboard.h"

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

class UIStoryboardTest : public Testing::UiSceneTest {
  protected:
    // Three views under the storyboard, the third one a level deeper; the middle one is initial,
    // so "show the first view" would be caught.
    void Build() {
        // The storyboard is created before its views and before initialView is set; the scope
        // keeps all of this one build, finished before the first frame.
        Scene::BuildScope build(scene());
        GameObject& root = scene().CreateObject("Storyboard");
        storyboard = &root.AddComponent<UIStoryboard>();
        a = &MakeView(&root, "A", 1);
        b = &MakeView(&root, "B", 2);
        GameObject& group = root.AddChild("Popups");
        c = &MakeView(&group, "C", 3);
        storyboard->initialView = b;
        buttonA = &MakeButton(*a, "ButtonA", {0, 600});
        buttonB = &MakeButton(*b, "ButtonB");
        buttonB->GetComponent<Button>()->onClick.Add([this] { ++clicks; });
    }

    UIStoryboard* storyboard = nullptr;
    Testing::RecordingView* a = nullptr;
    Testing::RecordingView* b = nullptr;
    Testing::RecordingView* c = nullptr;
    GameObject* buttonA = nullptr;
    GameObject* buttonB = nullptr;
    int clicks = 0;
};

TEST_F(UIStoryboardTest, SetsSixtyFramesPerSecondWhenCreated) {
    // Starts from another rate, so the 60 can only come from creating the storyboard.
    loop().SetTargetFrameRate(30);
    Build();
    EXPECT_EQ(loop().TargetFrameRate(), 60);
}

TEST_F(UIStoryboardTest, FirstFrameHidesEveryViewThenShowsTheInitialOne) {
    Build();
    EXPECT_TRUE(calls_.empty()) << "nothing happens before the first frame";
    loop().Step();
    // The initial view is hidden like the others and only then shown, so B appears twice. Its
    // ViewWillAppear says "none" because no view leads to it.
    const std::vector<std::string> expected = {
        "1 A.ViewWillDissappear shown",    "1 A.ViewDisappeared hidden",
        "1 B.ViewWillDissappear shown",    "1 B.ViewDisappeared hidden",
        "1 C.ViewWillDissappear shown",    "1 C.ViewDisappeared hidden",
        "1 B.ViewWillAppear(none) hidden", "1 B.ViewAppeared shown",
    };
    EXPECT_EQ(calls_, expected);
}

TEST_F(UIStoryboardTest, AfterStartUpOnlyTheInitialViewIsShownAndTakesTaps) {
    Build();
    loop().RunFrames(10);
    for (Testing::RecordingView* v : {a, b, c}) {
        const bool initial = v == b;
        const std::string name = v->gameObject().name();
        EXPECT_EQ(v->IsVisible(), initial) << name;
        EXPECT_EQ(v->InputActive(), initial) << name;
        EXPECT_EQ(v->camera()->enabled, initial) << name;
        for (Canvas* canvas : v->canvases()) EXPECT_EQ(canvas->enabled, initial) << name;
    }
}

TEST_F(UIStoryboardTest, TapsAreIgnoredDuringTheThreeFramesOfTheInputRefresh) {
    Build();
    InputDispatcher& input = scene().Input();
    // Input is still off after frames 1 and 2 and back once frame 3 has ended, even though B is
    // already shown from frame 1.
    for (int frame = 1; frame <= 3; ++frame) {
        loop().Step();
        EXPECT_EQ(input.enabled(), frame == 3) << "after frame " << frame;
        if (frame < 3) {
            EXPECT_EQ(input.TapObject(*buttonB), nullptr) << "after frame " << frame;
        }
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(input.TapObject(*buttonB), buttonB) << "input is back after the third frame ends";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(input.TapObject(*buttonA), nullptr) << "a hidden view takes no taps";
}

// C sits one level deeper, under Popups, so a search of direct children alone would miss it.
TEST_F(UIStoryboardTest, ViewsListsEveryDescendantViewInHierarchyOrder) {
    Build();
    const std::vector<UIView*> expected = {a, b, c};
    EXPECT_EQ(storyboard->Views(), expected);
}

TEST_F(UIStoryboardTest, SetResolutionStoresTheSizeAndAppliesItToEveryView) {
    Build();
    EXPECT_EQ(storyboard->screenResolution, (Vec2{2048, 1536}));
    // Start-up has to run first: from then on only B's camera is enabled, the state that the
    // toggle in SetResolution must bring back for each view.
    loop().Step();
    storyboard->SetResolution(1080, 1920);
    EXPECT_EQ(storyboard->screenResolution, (Vec2{1080, 1920}));
    for (Testing::RecordingView* v : {a, b, c}) {
        EXPECT_EQ(v->canvasScaler()->referenceResolution, (Vec2{1080, 1920}))
            << v->gameObject().name();
        EXPECT_EQ(v->camera()->enabled, v == b) << "the camera toggle ends where it began";
    }
}

TEST_F(UIStoryboardTest, LoadingViewLoadQuizPacksPerformsItsSegue) {
    LoadingView* loading = nullptr;
    {
        Scene::BuildScope build(scene());
        GameObject& root = scene().CreateObject("Storyboard");
        storyboard = &root.AddComponent<UIStoryboard>();
        // This is not a recording view, so the test checks visibility and input instead of calls_.
        loading = &MakeSkeleton(&root, "Loading", 1).AddComponent<LoadingView>();
        a = &MakeView(&root, "Packs", 1);
        UISegue& segue = loading->gameObject().AddChild("SegueQuizPacks").AddComponent<UISegue>();
        // The other fields keep their defaults, a swap without animation, so one step after
        // LoadQuizPacks is enough to finish the change of views.
        segue.targetView = a;
        loading->segueQuizPacks = &segue;
        storyboard->initialView = loading;
    }
    loop().Step();
    EXPECT_TRUE(loading->IsVisible());
    EXPECT_TRUE(loading->InputActive());
    loading->LoadQuizPacks();
    loop().Step();
    EXPECT_FALSE(loading->IsVisible());
    EXPECT_FALSE(loading->InputActive());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(a->InputActive());
}

}  // namespace
