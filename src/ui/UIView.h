#pragma once
// A screen of the game. Every view exists for the whole run and is shown or hidden by switching
// its camera and canvases on or off, never by creating or destroying it. The framework finds the
// parts of a view by position and name on each use, so the scene may be rebuilt freely:
//   the view object carries the Camera; the first Canvas in hierarchy order is the main canvas;
//   the main canvas's object carries the ResolutionScaler, the Raycaster (tap receiver) and the
//   CanvasGroup; its direct child "ViewContent" moves in transitions, and that one's direct
//   child "SafeArea" holds the controls.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace Platform {
class Camera;
class Canvas;
class CanvasGroup;
class GameObject;
class ResolutionScaler;
}  // namespace Platform

namespace UIToolkit::UI {

class UIView : public Platform::Behaviour {
  public:
    UIView() = default;
    UIView(const UIView& other) = default;

    // Lifecycle, in slot order. Each screen overrides 2 to 5; an override of ViewAppeared or
    // ViewWillDissappear repeats the base input switch.
    virtual void ViewCreated() {}  // 1, when the view object is created
    virtual void ViewWillAppear(UIView* sourceView) { (void)sourceView; }  // 2
    virtual void ViewAppeared();                                           // 3: InputActive = true
    virtual void ViewWillDissappear();                                     // 4: InputActive = false
    virtual void ViewDisappeared() {}                                      // 5

    void Awake() override { ViewCreated(); }

    // Computed on each use.
    std::vector<Platform::Canvas*> canvases() const;
    Platform::Canvas* mainCanvas() const;
    Platform::ResolutionScaler* canvasScaler() const;
    Platform::Camera* camera() const;
    Platform::GameObject* viewContent() const;
    Platform::GameObject* safeArea() const;
    Platform::CanvasGroup* canvasGroup() const;
    bool IsVisible() const;
    bool InputActive() const;
    void SetInputActive(bool active);

    // Camera and every canvas on or off; alpha, input and position are left alone.
    void SetVisible(bool isVisible);
    void SetAlpha(float alpha);
    void SetResolution(float width, float height);

    // A scene value as the view names it, and whether the scene set it (a pointer: not null).
    struct SceneValue {
        SceneValue(const char* name, const void* value) : name(name), set(value != nullptr) {}
        SceneValue(const char* name, bool set) : name(name), set(set) {}
        const char* name;
        bool set;
    };
    // The unset ones among `values`, by name, in the order given.
    static std::vector<std::string> UnsetSceneValues(std::initializer_list<SceneValue> values);

  protected:
    // Logs one error line naming the scene values the scene left unset ("<view>: scene values not
    // set: a, b"), or nothing when all are set. A view calls it once, when it starts, so a scene
    // that forgot one shows in the log at once instead of a control that silently does nothing;
    // the view still runs, each use of a value keeping its own guard.
    static void ReportUnsetSceneValues(const char* view, std::initializer_list<SceneValue> values);
};

}  // namespace UIToolkit::UI
