#pragma once
// The one fixture of the scene tests: a fresh scene on the fixture's virtual loop, and builders
// for the shapes they keep needing: a bare view (camera, root canvas with tap receiver and view
// group), the whole skeleton a UIView finds its parts in, and a button with an image.
#include <memory>
#include <string>

#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Scene.h"
#include "support/GameTest.h"

namespace Testing {

// The skeleton a UIView finds by position and name: view object (Camera) → "Canvas" (Canvas,
// ResolutionScaler, Raycaster, CanvasGroup) → "ViewContent" → "SafeArea", both of `content` size.
// Returns the view object, for the test to add its view to. A free function too, for the fixtures
// that build views on a scene of their own.
inline Platform::GameObject& MakeViewSkeleton(Platform::Scene& scene, Platform::GameObject* parent,
                                              const std::string& name, float depth,
                                              Platform::Vec2 content = {1536, 2048}) {
    Platform::GameObject& view = scene.CreateObject(name, parent);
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

class SceneTest : public GameTest {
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

    // view object (Camera) → "Canvas" (Canvas, Raycaster, CanvasGroup). Returns the canvas object.
    Platform::GameObject& MakeView(const std::string& name, float depth) {
        Platform::GameObject& view = scene().CreateObject(name);
        view.AddComponent<Platform::Camera>().depth = depth;
        Platform::GameObject& canvas = view.AddChild("Canvas");
        canvas.AddComponent<Platform::Canvas>();
        canvas.AddComponent<Platform::Raycaster>();
        canvas.AddComponent<Platform::CanvasGroup>();
        return canvas;
    }

    // The skeleton a UIView finds its parts in (MakeViewSkeleton, below), on this scene.
    Platform::GameObject& MakeSkeleton(Platform::GameObject* parent, const std::string& name,
                                       float depth, Platform::Vec2 content = {1536, 2048}) {
        return MakeViewSkeleton(scene(), parent, name, depth, content);
    }

    Platform::GameObject& MakeButton(Platform::GameObject& parent, const std::string& name,
                                     Platform::Vec2 position, Platform::Vec2 size = {200, 100}) {
        Platform::GameObject& b = parent.AddChild(name);
        b.localPosition = {position.x, position.y, 0};
        b.size = size;
        b.AddComponent<Platform::Image>();
        b.AddComponent<Platform::Button>();
        return b;
    }

    std::unique_ptr<Platform::Scene> scene_;
};

}  // namespace Testing
