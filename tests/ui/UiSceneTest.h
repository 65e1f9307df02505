#pragma once
// A fresh scene on the fixture's virtual loop, with views that record their lifecycle calls.
// A record line reads "<frame> <view>.<call>" plus, where it tells something, the view's
// visibility at that moment, so one comparison checks order, frame and what was shown.
#include <string>
#include <vector>

#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "support/SceneTest.h"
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

class UiSceneTest : public SceneTest {
  protected:
    // The skeleton UIView finds by position and name, with a content rectangle of `content`,
    // carrying a RecordingView.
    RecordingView& MakeView(Platform::GameObject* parent, const std::string& name, float depth,
                            Platform::Vec2 content = {1536, 2048}) {
        RecordingView& recorder =
            MakeSkeleton(parent, name, depth, content).AddComponent<RecordingView>();
        recorder.calls = &calls_;
        return recorder;
    }

    using SceneTest::MakeButton;
    // A button in the view's safe area.
    Platform::GameObject& MakeButton(UIToolkit::UI::UIView& view, const std::string& name,
                                     Platform::Vec2 at = {0, 0}) {
        return MakeButton(*view.safeArea(), name, at, {300, 150});
    }

    std::vector<std::string> calls_;
};

}  // namespace Testing
