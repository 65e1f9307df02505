/*
 * Brings the scene's views to a known state at start: each one goes through the disappearing half
 * of its lifecycle, then the initial one through the appearing half, in the order an unanimated
 * segue uses.
 */
#include "ui/UIStoryboard.h"

#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "ui/UIView.h"

namespace UIToolkit::UI {

using namespace Platform;

std::vector<UIView*> UIStoryboard::Views() const {
    std::vector<UIView*> views;
    for (const auto& child : gameObject().children()) {
        // The search begins at the children, so a UIView on the storyboard's own object is not
        // listed.
        for (UIView* v : child->GetComponentsInChildren<UIView>(true)) views.push_back(v);
    }
    return views;
}

void UIStoryboard::SetResolution(float width, float height) {
    screenResolution = Vec2{width, height};
    for (UIView* view : Views()) view->SetResolution(width, height);
}

void UIStoryboard::Awake() {
    Loop::Current().SetTargetFrameRate(60);
}

void UIStoryboard::Start() {
    // The initial view is put away here too, so its overrides see a disappearance before their
    // first appearance.
    for (UIView* view : Views()) {
        view->ViewWillDissappear();
        view->SetVisible(false);
        view->ViewDisappeared();
    }
    if (initialView) {
        initialView->ViewWillAppear(nullptr);
        initialView->SetVisible(true);
        Log::Info("screen: " + initialView->gameObject().name());
        initialView->ViewAppeared();
    }
    StartRoutine(this, RefreshInput(), "RefreshInput");
}

Routine UIStoryboard::RefreshInput() {
    InputDispatcher& input = gameObject().scene().Input();
    // This switches the whole scene's input, apart from the per-view switch that ViewAppeared has
    // already turned on.
    input.SetEnabled(false);
    for (int i = 0; i < 3; ++i) co_await EndOfFrame();
    input.SetEnabled(true);
    input.RefreshModules();
}

}  // namespace UIToolkit::UI
