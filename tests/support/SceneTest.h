#pragma once
// A fresh scene on the fixture's virtual loop, and builders for the shapes the scene tests keep
// needing: a view (camera, root canvas with tap receiver and view group) and a button with an
// image.
#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Raycaster.h"
#include "platform/Scene.h"
#include "support/GameTest.h"

namespace Testing {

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
