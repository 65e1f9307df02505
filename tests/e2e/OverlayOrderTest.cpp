// The connection notice and the busy indicator stay above every view, however high the dialog's
// depth has climbed (each opening presents it on top of itself, one depth higher); and the busy
// indicator's look with reduced motion, where its spinner breathes instead of turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/ConnectionNoticeScene.h"
#include "app/LoadingScene.h"
#include "app/ModalScene.h"
#include "app/UiPalette.h"
#include "net/InternetPopUp.h"
#include "platform/input/InputDispatcher.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"
#include "ui/SpinAnimator.h"

using namespace Platform;
using QuizView::ModalView;

namespace {

class OverlayOrderTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Scene>(loop());
        Scene::BuildScope build(*scene_);
        GameObject& storyboard = scene_->CreateObject("Storyboard");
        modal = &App::ModalScene::Build(*scene_, storyboard);
        loading = &App::LoadingScene::Build(*scene_);
        notice = &App::ConnectionNoticeScene::Build(*scene_);
    }
    void TearDown() override {
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }

    // Where each view's canvas comes in the drawing order, bottom first; -1 when it is not drawn.
    int DrawnAt(const GameObject& view) const {
        const std::vector<Canvas*> order = scene_->CanvasesInDrawOrder();
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i]->gameObject().IsDescendantOf(view)) return static_cast<int>(i);
        }
        return -1;
    }

    GameObject& Button(const GameObject& root, const char* name) const {
        GameObject* found = root.FindInDescendants(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    Testing::ScreenShots shots_;
    ModalView* modal = nullptr;
    LoadingManager* loading = nullptr;
    InternetPopUp* notice = nullptr;
};

TEST_F(OverlayOrderTest, NoticeAndBusyIndicatorStayOnTopAfterSixtyDialogs) {
    host_ = std::make_unique<Host>(loop(), *scene_,
                                   HostOptions{VideoMode::Headless, 0, 0, "screens", false});
    ASSERT_NE(host_->renderer(), nullptr);
    loop().Step();
    int actions = 0;
    for (int i = 0; i < 60; ++i) {
        modal->DisplayModalView("Quit Game?", "Yes", "No", [&] { ++actions; });
        loop().RunFor(0.5);
    }
    ASSERT_GE(modal->camera()->depth, 110) << "the dialog's depth has climbed past both";
    ASSERT_TRUE(modal->IsVisible() && modal->InputActive());

    GameObject& okay = Button(modal->gameObject(), "ActionButton");
    Vec2 at = okay.WorldCentre();
    EXPECT_EQ(scene_->Input().HitTest(at), &okay) << "with nothing over it the dialog takes taps";

    GameObject& busy = *loading->loadingOject;
    GameObject& noticeView = *notice->notice;
    loading->EnableLoading(true);
    notice->EnableLoading(true);
    loop().Step();
    const int dialogAt = DrawnAt(modal->gameObject()), noticeAt = DrawnAt(noticeView),
              busyAt = DrawnAt(busy);
    ASSERT_GE(dialogAt, 0);
    EXPECT_GT(noticeAt, dialogAt) << "the notice draws over the dialog";
    EXPECT_GT(busyAt, noticeAt) << "the busy indicator draws over the notice";

    // The dialog's button lies under the notice's own button, so with the notice on top a tap
    // there belongs to the notice.
    GameObject& retry = Button(noticeView, "TryAgain");
    struct Case {
        const char* name;
        bool busyShown, noticeShown;
        GameObject* expected;  // what a tap on the dialog's button reaches
    } cases[] = {
        {"busy indicator alone", true, false, nullptr},
        {"notice alone", false, true, &retry},
        {"both", true, true, nullptr},
    };
    for (const Case& c : cases) {
        loading->EnableLoading(c.busyShown);
        notice->EnableLoading(c.noticeShown);
        loop().Step();
        at = okay.WorldCentre();
        EXPECT_EQ(scene_->Input().HitTest(at), c.expected) << c.name;
        if (!c.expected) {
            EXPECT_EQ(scene_->Input().Tap(at), nullptr) << c.name << ": the veil swallows it";
        }
        EXPECT_EQ(actions, 0) << c.name;
    }

    // On screen: the busy veil tints the dialog's button, so it is drawn over it.
    loading->EnableLoading(true);
    notice->EnableLoading(false);
    loop().Step();
    const auto path = shots_.Path("ui-busy-over-dialog.png");
    ASSERT_TRUE(host_->SaveScreenshot(path));
    shots_.Publish("ui-busy-over-dialog.png");
    const auto frame = Picture::Load(path);
    ASSERT_TRUE(frame);
    // Beside the title, on the button's face.
    const Vec2 face = okay.WorldCentre() + Vec2{180, 0};
    const Vec2 px = Letterbox(frame->width(), frame->height()).ToPixels(face);
    const auto got = frame->PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
    const Colour leaf = App::UiPalette::LeafDeep, veil = App::UiPalette::Ink;
    const float a = 0.28f;  // the busy veil's alpha
    const float want[3] = {leaf.r * (1 - a) + veil.r * a, leaf.g * (1 - a) + veil.g * a,
                           leaf.b * (1 - a) + veil.b * a};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], want[i] * 255, 4) << "channel " << i << " of the dialog's button";
    }
}

TEST_F(OverlayOrderTest, WithReducedMotionTheBusySpinnerDimsInPlaceOfTurning) {
    host_ = std::make_unique<Host>(loop(), *scene_,
                                   HostOptions{VideoMode::Headless, 0, 0, "screens", false});
    ASSERT_NE(host_->renderer(), nullptr);
    loop().GetTweens().SetReducedMotion(true);
    // The indicator alone over an empty screen: no dialog under it.
    modal->gameObject().SetActive(false);
    loading->EnableLoading(true);
    GameObject& ring = Button(*loading->loadingOject, "Spinner");
    auto* animator = ring.GetComponent<UIToolkit::UI::SpinAnimator>();
    ASSERT_NE(animator, nullptr);

    // The ring's head, at the top of the ring (its band runs from 0.72 to 1 of its half width).
    const Vec2 head = ring.WorldCentre() + Vec2{0, ring.size.y / 2 * 0.86f};
    const Colour card = App::UiPalette::Card;
    // How far the head's pixel is from the card under it, red and green (where the ring's
    // lavender and the card differ most); 0 where no ring is drawn.
    const auto awayFromCard = [&](const std::string& name) -> std::array<float, 2> {
        const auto path = shots_.Path(name);
        EXPECT_TRUE(host_->SaveScreenshot(path));
        const auto frame = Picture::Load(path);
        if (!frame) return {0, 0};
        const Vec2 px = Letterbox(frame->width(), frame->height()).ToPixels(head);
        const auto got = frame->PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
        return {card.r * 255 - got[0], card.g * 255 - got[1]};
    };

    loop().Step();
    const auto first = awayFromCard("busy-first-frame.png");
    // Halfway through a round of the pulse: 48 frames in at 60 a second.
    const int deepest = static_cast<int>(animator->pulseSeconds * 60 / 2);
    loop().RunFrames(deepest - 1);
    EXPECT_EQ(ring.localRotation, 0) << "the ring has not turned";
    const auto dim = awayFromCard("ui-busy-reduced-motion.png");
    shots_.Publish("ui-busy-reduced-motion.png");
    for (int i = 0; i < 2; ++i) {
        ASSERT_GT(first[i], 100) << "channel " << i << ": the head is drawn where it starts";
        EXPECT_NEAR(dim[i] / first[i], UIToolkit::UI::SpinAnimator::PulseDim, 0.03)
            << "channel " << i << ": the head, still in its place, at half its strength";
    }
}

}  // namespace
