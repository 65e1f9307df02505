/*
 * Finds a view's parts afresh on each call and switches them. Most lookups go through
 * mainCanvas(), so without a canvas they give null and the setters built on them do nothing.
 * Visibility, alpha and input are three separate switches: a transition turns input off before the
 * view starts to leave, and on again only once the next view has fully arrived.
 */
#include "ui/UIView.h"

#include "platform/loop/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"

namespace UIToolkit::UI {

using namespace Platform;

std::vector<Canvas*> UIView::canvases() const {
    // The view object's own canvas comes first, then its descendants', depth first.
    return gameObject().GetComponentsInChildren<Canvas>(true);
}

Canvas* UIView::mainCanvas() const {
    // A canvas on the view object itself wins; only without one are the descendants searched.
    if (auto* own = gameObject().GetComponent<Canvas>()) return own;
    return gameObject().GetComponentInChildren<Canvas>(true);
}

ResolutionScaler* UIView::canvasScaler() const {
    Canvas* c = mainCanvas();
    return c ? c->gameObject().GetComponent<ResolutionScaler>() : nullptr;
}

Camera* UIView::camera() const {
    return gameObject().GetComponent<Camera>();
}

GameObject* UIView::viewContent() const {
    Canvas* c = mainCanvas();
    return c ? c->gameObject().Find("ViewContent") : nullptr;
}

GameObject* UIView::safeArea() const {
    GameObject* content = viewContent();
    return content ? content->Find("SafeArea") : nullptr;
}

CanvasGroup* UIView::canvasGroup() const {
    Canvas* c = mainCanvas();
    return c ? c->gameObject().GetComponent<CanvasGroup>() : nullptr;
}

bool UIView::IsVisible() const {
    Camera* cam = camera();
    Canvas* c = mainCanvas();
    // Only the main canvas is asked, though SetVisible switches every canvas; a nested canvas
    // turned off by itself does not change the answer.
    return cam && cam->enabled && c && c->enabled;
}

bool UIView::InputActive() const {
    Canvas* c = mainCanvas();
    Raycaster* r = c ? c->gameObject().GetComponent<Raycaster>() : nullptr;
    return r && r->enabled;
}

void UIView::SetInputActive(bool active) {
    Canvas* c = mainCanvas();
    // Without a Raycaster this does nothing, and InputActive() stays false even after a call with
    // true.
    if (Raycaster* r = c ? c->gameObject().GetComponent<Raycaster>() : nullptr) r->enabled = active;
}

void UIView::ViewAppeared() {
    SetInputActive(true);
}

void UIView::ViewWillDissappear() {
    SetInputActive(false);
}

void UIView::SetVisible(bool isVisible) {
    if (Camera* cam = camera()) cam->enabled = isVisible;
    // Nested canvases all take the same value, so one that was off by itself comes on when the
    // view is shown.
    for (Canvas* c : canvases()) c->enabled = isVisible;
    // Our renderer redraws every frame, so there is no per-element redraw mark to set.
}

void UIView::SetAlpha(float alpha) {
    // Alpha 0 is not hidden: a fade starts with SetAlpha(0) and SetVisible(true), and IsVisible()
    // does not look at alpha.
    if (CanvasGroup* g = canvasGroup()) g->alpha = alpha;
}

void UIView::SetResolution(float width, float height) {
    if (ResolutionScaler* s = canvasScaler()) s->referenceResolution = Vec2{width, height};
    // Toggling the camera is how the engine forced a redraw at the new scale; ours redraws
    // every frame, but keep the toggle so any camera listener sees the same sequence.
    if (Camera* cam = camera()) {
        // Two flips leave the camera as it was found: a hidden view goes off, on, off and stays
        // hidden.
        cam->enabled = !cam->enabled;
        cam->enabled = !cam->enabled;
    }
}

std::vector<std::string> UIView::UnsetSceneValues(std::initializer_list<SceneValue> values) {
    std::vector<std::string> unset;
    for (const auto& value : values) {
        if (!value.set) unset.emplace_back(value.name);
    }
    return unset;
}

void UIView::ReportUnsetSceneValues(const char* view, std::initializer_list<SceneValue> values) {
    const std::vector<std::string> unset = UnsetSceneValues(values);
    if (unset.empty()) return;
    std::string line = std::string(view) + ": scene values not set: ";
    // The separator goes before each name but the first, so the line has no trailing comma.
    for (std::size_t i = 0; i < unset.size(); ++i) line += (i ? ", " : "") + unset[i];
    Platform::Log::Error(line);
}

}  // namespace UIToolkit::UI
