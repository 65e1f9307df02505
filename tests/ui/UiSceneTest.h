#pragma once
// A fresh scene on the fixture's virtual loop, with views that record their lifecycle calls.
// A record line reads "<frame> <view>.<call>" plus, where it tells something, the view's
// visibility at that moment, so one comparison checks order, frame and what was shown.
#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Loop.h"
#include "platform/Raycaster.h"
#include "platform/ResolutionScaler.h"
#include "platform/Scene.h"
#include "support/GameTest.h"
#include "ui/UIView.h"

namespace Testing {

class RecordingView : public UIToolkit::UI::UIView {
  public:
    std::vector<std::string>* calls = nullptr;

    void ViewWillAppear(UIView* sourceView) override {
        Note("ViewWillAppear(" + (sourceView ? sourceView->gameObject().name() : "none") + ")");
    }
    void ViewAppeared() override {
        UIView::ViewAppeared();
        Note("ViewAppeared");
    }
    void ViewWillDissappear() override {
        UIView::ViewWillDissappear();
        Note("ViewWillDissappear");
    }
    void ViewDisappeared() override { Note("ViewDisappeared"); }

  private:
    void Note(const std::string& call) {
        if (!calls) return;
        calls->push_back(std::to_string(Platform::Loop::Current().FrameCount()) + " " +
                         gameObject().name() + "." + call + (IsVisible() ? " shown" : " hidden"));
    }
};

class UiSceneTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
    }
    void TearDown() override {
        scene_.reset();
        GameTest::TearDown();
    }

    Platform::Scene& scene() { return *scene_; }

    // The skeleton UIView finds by position and name, with a content rectangle of `content`,
    // carrying a RecordingView.
    RecordingView& MakeView(Platform::GameObject* parent, const std::string& name, float depth,
                            Platform::Vec2 content = {1536, 2048}) {
        RecordingView& recorder =
            MakeSkeleton(parent, name, depth, content).AddComponent<RecordingView>();
        recorder.calls = &calls_;
        return recorder;
    }

    // The same skeleton with no view component, for a test to add its own.
    Platform::GameObject& MakeSkeleton(Platform::GameObject* parent, const std::string& name,
                                       float depth, Platform::Vec2 content = {1536, 2048}) {
        Platform::GameObject& view = scene().CreateObject(name, parent);
        view.AddComponent<Platform::Camera>().depth = depth;
        Platform::GameObject& canvas = view.AddChild("Canvas");
        canvas.AddComponent<Platform::Canvas>();
        canvas.AddComponent<Platform::ResolutionScaler>();
        canvas.AddComponent<Platform::Raycaster>();
        canvas.AddComponent<Platform::CanvasGroup>();
        Platform::GameObject& viewContent = canvas.AddChild("ViewContent");
        viewContent.size = content;
        viewContent.AddChild("SafeArea").size = content;
        return view;
    }

    Platform::GameObject& MakeButton(UIToolkit::UI::UIView& view, const std::string& name,
                                     Platform::Vec2 at = {0, 0}) {
        Platform::GameObject& b = view.safeArea()->AddChild(name);
        b.localPosition = {at.x, at.y, 0};
        b.size = {300, 150};
        b.AddComponent<Platform::Image>();
        b.AddComponent<Platform::Button>();
        return b;
    }

    std::unique_ptr<Platform::Scene> scene_;
    std::vector<std::string> calls_;
};

}  // namespace Testing
