#include "ui/UISegue.h"

#include "platform/Camera.h"
#include "platform/CloneMap.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/SceneTweens.h"
#include "ui/UIView.h"

namespace UIToolkit::UI {

using namespace Platform;

namespace {

Vec2 ContentSize(const UIView& view) {
    GameObject* content = view.viewContent();
    return content ? content->RectSize() : Vec2{};
}

void PlaceContent(UIView& view, float x, float y) {
    if (GameObject* content = view.viewContent()) content->localPosition = {x, y, 0};
}

float ContentX(const UIView& view) {
    GameObject* content = view.viewContent();
    return content ? content->localPosition.x : 0;
}

float ContentY(const UIView& view) {
    GameObject* content = view.viewContent();
    return content ? content->localPosition.y : 0;
}

// What comes on in every push: the content already placed off screen, then shown fully opaque.
void ShowForPush(UIView& target) {
    target.SetAlpha(1);
    target.SetVisible(true);
}

}  // namespace

UIView* UISegue::sourceView() const {
    return gameObject().GetComponentInParent<UIView>();
}

bool UISegue::sourceViewDismiss() const {
    return transitionType == TransitionType::swap || transitionType == TransitionType::dismiss;
}

bool UISegue::targetViewAppear() const {
    return transitionType == TransitionType::swap || transitionType == TransitionType::presentOnTop;
}

void UISegue::Awake() {
    if (transitionType == TransitionType::swap && !targetView) {
        Log::Error(gameObject().name() + " target view is unassigned");
    }
}

void UISegue::RemapReferences(const CloneMap& map) {
    targetView = map(targetView);
}

void UISegue::Perform() {
    Invoke(this, "PerformFromMainThread", 0, [this] { PerformFromMainThread(); });
}

void UISegue::Slide(UIView& view, bool horizontal, float to, void (UISegue::*atEnd)()) {
    GameObject* content = view.viewContent();
    if (!content) return;
    auto tween = horizontal ? SceneTweens::MoveLocalX(*content, to, transitionTime)
                            : SceneTweens::MoveLocalY(*content, to, transitionTime);
    tween.OnComplete([this, atEnd] { (this->*atEnd)(); });
}

void UISegue::PerformFromMainThread() {
    UIView* source = sourceView();
    // A segue left without a view to lead to only takes its source away, rather than crashing.
    UIView* target = targetView;
    const bool dismissSource = sourceViewDismiss() && source;
    const bool showTarget = targetViewAppear() && target;

    if (transitionType == TransitionType::presentOnTop && source && target) {
        Camera* from = source->camera();
        Camera* to = target->camera();
        if (from && to) to->depth = from->depth + 1;
    }

    if (!animatedTransition) {
        if (dismissSource) source->ViewWillDissappear();
        if (showTarget) target->ViewWillAppear(source);
        if (dismissSource) source->SetVisible(false);
        if (showTarget) {
            target->SetAlpha(1);
            target->SetVisible(true);
        }
        TransitionCompleted();
        return;
    }

    if (dismissSource) source->ViewWillDissappear();
    if (showTarget) target->ViewWillAppear(source);

    switch (animatedTransitionType) {
        case AnimatedTransitionType::pushLeft:
            if (dismissSource) Slide(*source, true, -ContentSize(*source).x, &UISegue::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentSize(*target).x, ContentY(*target));
                ShowForPush(*target);
                Slide(*target, true, 0, &UISegue::TransitionCompleted);
            } else if (transitionType == TransitionType::dismiss && target) {
                Slide(*target, true, 0, &UISegue::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushRight:
            if (dismissSource) Slide(*source, true, ContentSize(*source).x, &UISegue::HideSource);
            if (showTarget) {
                PlaceContent(*target, -ContentSize(*target).x, ContentY(*target));
                ShowForPush(*target);
                Slide(*target, true, 0, &UISegue::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushDown:
            if (dismissSource) Slide(*source, false, ContentSize(*source).y, &UISegue::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentX(*target), ContentSize(*target).y);
                ShowForPush(*target);
                Slide(*target, false, 0, &UISegue::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushUp:
            if (dismissSource) Slide(*source, false, -ContentSize(*source).y, &UISegue::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentX(*target), -ContentSize(*target).y);
                ShowForPush(*target);
                Slide(*target, false, 0, &UISegue::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::fade:
            StartRoutine(this, PerformFade(), "PerformFade");
            break;
    }
}

Routine UISegue::PerformFade() {
    // Read once: the settings may be changed by the scene while the routine waits.
    const double half = transitionTime * 0.5;
    UIView* source = sourceView();
    UIView* target = targetView;
    const bool dismissSource = sourceViewDismiss() && source;
    const bool showTarget = targetViewAppear() && target;

    if (showTarget) {
        target->SetAlpha(0);
        target->SetVisible(true);
        PlaceContent(*target, 0, ContentY(*target));
        TweenValue(target, 0, 1, half).OnUpdate([target](double v) {
            target->SetAlpha(static_cast<float>(v));
        });
        co_await WaitForSeconds(half);
    }
    if (dismissSource) {
        TweenValue(source, 1, 0, half).OnUpdate([source](double v) {
            source->SetAlpha(static_cast<float>(v));
        });
        co_await WaitForSeconds(half);
        source->SetVisible(false);
    }
    TransitionCompleted();
}

void UISegue::HideSource() {
    if (UIView* source = sourceView()) source->SetVisible(false);
}

void UISegue::TransitionCompleted() {
    UIView* source = sourceView();
    if (sourceViewDismiss() && source) {
        source->ViewDisappeared();
        PlaceContent(*source, 0, ContentY(*source));
    }
    if (targetViewAppear() && targetView) targetView->ViewAppeared();
}

}  // namespace UIToolkit::UI
