/*
 * Checks a view on its own, without a storyboard: how it finds its parts in the object tree and
 * which state its setters touch. No test here steps the loop, so the expectations cover the
 * immediate effect of a call. Each test builds a parentless skeleton, changes it through the view
 * or directly on the components, then reads both sides to see that they agree.
 */
#include <gtest/gtest.h>

#include "UiSceneTest.h"

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

using UIViewTest = Testing::UiSceneTest;

TEST_F(UIViewTest, FindsItsPartsByPositionAndName) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    GameObject& canvas = *view.gameObject().Find("Canvas");
    EXPECT_EQ(view.mainCanvas(), canvas.GetComponent<Canvas>());
    EXPECT_EQ(view.canvasScaler(), canvas.GetComponent<ResolutionScaler>());
    EXPECT_EQ(view.canvasGroup(), canvas.GetComponent<CanvasGroup>());
    EXPECT_EQ(view.camera(), view.gameObject().GetComponent<Camera>());
    EXPECT_EQ(view.viewContent(), canvas.Find("ViewContent"));
    EXPECT_EQ(view.safeArea(), canvas.Find("ViewContent/SafeArea"));
}

TEST_F(UIViewTest, ContentIsADirectChildOfTheMainCanvasOnly) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    GameObject& canvas = *view.gameObject().Find("Canvas");
    // A deeper "ViewContent" must not be taken for the view's content once the real one is gone.
    canvas.Find("ViewContent")->SetName("Renamed");
    // The path uses the new name, so the rename has to come first. The result is
    // Canvas/Renamed/SafeArea/ViewContent, which a recursive search by name would wrongly accept.
    canvas.Find("Renamed/SafeArea")->AddChild("ViewContent");
    EXPECT_EQ(view.viewContent(), nullptr);
    // A "SafeArea" object still exists under "Renamed", but it counts only when reached through
    // the content object.
    EXPECT_EQ(view.safeArea(), nullptr);
}

TEST_F(UIViewTest, CanvasesAreInHierarchyOrderAndTheFirstIsMain) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    GameObject& inner = view.safeArea()->AddChild("Inner");
    Canvas& nested = inner.AddComponent<Canvas>();
    GameObject& second = view.gameObject().AddChild("SecondCanvas");
    Canvas& later = second.AddComponent<Canvas>();
    // The order is depth first: the nested canvas lies deeper than SecondCanvas but belongs to the
    // main canvas's subtree, so it comes before it.
    const std::vector<Canvas*> expected = {view.mainCanvas(), &nested, &later};
    EXPECT_EQ(view.canvases(), expected);

    view.SetVisible(false);
    for (Canvas* c : view.canvases()) EXPECT_FALSE(c->enabled);
    EXPECT_FALSE(view.camera()->enabled);
    view.SetVisible(true);
    for (Canvas* c : view.canvases()) EXPECT_TRUE(c->enabled);
    EXPECT_TRUE(view.camera()->enabled);
}

TEST_F(UIViewTest, IsVisibleNeedsBothCameraAndMainCanvas) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    struct Case {
        bool camera, canvas, visible;
    };
    // All four combinations are tried, so treating either switch alone as enough would fail on one
    // of the middle two.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        view.camera()->enabled = c.camera;
        view.mainCanvas()->enabled = c.canvas;
        EXPECT_EQ(view.IsVisible(), c.visible) << "camera " << c.camera << ", canvas " << c.canvas;
    }
}

TEST_F(UIViewTest, SetVisibleLeavesAlphaInputAndPositionAlone) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    view.SetVisible(false);
    // Alpha, input and position get values unlike a fresh view's while it is hidden, so a
    // SetVisible(true) that reset one of them would show up below.
    view.SetAlpha(0);
    view.SetInputActive(false);
    view.viewContent()->localPosition = {300, -40, 0};
    view.SetVisible(true);
    EXPECT_TRUE(view.IsVisible());
    EXPECT_EQ(view.canvasGroup()->alpha, 0) << "shown but still transparent";
    EXPECT_FALSE(view.InputActive());
    EXPECT_EQ(view.viewContent()->localPosition, (Vec3{300, -40, 0}));
    view.SetAlpha(0.25f);
    EXPECT_EQ(view.canvasGroup()->alpha, 0.25f);
}

TEST_F(UIViewTest, BaseLifecycleSwitchesTheTapReceiver) {
    GameObject& object = MakeSkeleton(nullptr, "Plain", 1);
    // A plain UIView is used so that the base methods are tested without the recorder's overrides.
    UIView& view = object.AddComponent<UIView>();
    Raycaster& receiver = *object.Find("Canvas")->GetComponent<Raycaster>();
    // Switching off first means the later true must come from ViewAppeared() and not from the
    // receiver's starting state.
    view.ViewWillDissappear();
    EXPECT_FALSE(receiver.enabled);
    view.ViewAppeared();
    EXPECT_TRUE(receiver.enabled);
}

TEST_F(UIViewTest, SetResolutionSetsTheScalerAndKeepsTheCameraState) {
    Testing::RecordingView& view = MakeView(nullptr, "View", 1);
    // Both states are needed: code that left the camera on would pass with true alone, and code
    // that left it off would pass with false alone.
    for (const bool on : {true, false}) {
        view.camera()->enabled = on;
        view.SetResolution(1080, 1920);
        EXPECT_EQ(view.canvasScaler()->referenceResolution, (Vec2{1080, 1920}));
        EXPECT_EQ(view.camera()->enabled, on);
    }
}

}  // namespace
