#include "ui/UISegue.h"

#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Camera.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneTweens.h"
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

// A component as a transition last saw it, resolved on each use: null once it, or its object,
// has been destroyed. Completions and the fade routine hold these across frames instead of raw
// pointers, so they never touch a view or a segue that is gone.
template <typename T>
class LiveRef {
  public:
    explicit LiveRef(T* component)
        : component_(component),
          scene_(component ? &component->gameObject().scene() : nullptr),
          objectId_(component ? component->gameObject().id() : 0) {}

    T* get() const {
        GameObject* object = scene_ ? scene_->FindById(objectId_) : nullptr;
        if (!object) return nullptr;
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            if (&object->GetComponentAt(i) == component_) return component_;
        }
        return nullptr;
    }

  private:
    T* component_;
    Scene* scene_;
    std::uint64_t objectId_;
};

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
    // The tap that asked for this transition is the last one until it starts: a second tap in
    // between (a double tap) would start it, or what led to it, once more.
    gameObject().scene().Input().Hold(gameObject().id());
    Invoke(this, "PerformFromMainThread", 0, [this] { PerformFromMainThread(); });
}

void UISegue::Slide(UIView& view, bool horizontal, float to, SlideEnd atEnd) {
    GameObject* content = view.viewContent();
    if (!content) return;
    auto tween = horizontal ? SceneTweens::MoveLocalX(*content, to, transitionTime)
                            : SceneTweens::MoveLocalY(*content, to, transitionTime);
    // The slide belongs to the content it moves; its end belongs to this segue.
    tween.OnComplete([self = LiveRef<UISegue>(this), target = LiveRef<UIView>(targetView), atEnd] {
        UISegue* segue = self.get();
        if (!segue) return;
        if (atEnd == SlideEnd::HideSource) {
            segue->HideSource();
        } else {
            segue->Complete(target.get());
        }
    });
}

void UISegue::PerformFromMainThread() {
    gameObject().scene().Input().LetGo(gameObject().id());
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
            if (dismissSource) Slide(*source, true, -ContentSize(*source).x, SlideEnd::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentSize(*target).x, ContentY(*target));
                ShowForPush(*target);
                Slide(*target, true, 0, SlideEnd::TransitionCompleted);
            } else if (transitionType == TransitionType::dismiss && target) {
                Slide(*target, true, 0, SlideEnd::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushRight:
            if (dismissSource) Slide(*source, true, ContentSize(*source).x, SlideEnd::HideSource);
            if (showTarget) {
                PlaceContent(*target, -ContentSize(*target).x, ContentY(*target));
                ShowForPush(*target);
                Slide(*target, true, 0, SlideEnd::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushDown:
            if (dismissSource) Slide(*source, false, ContentSize(*source).y, SlideEnd::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentX(*target), ContentSize(*target).y);
                ShowForPush(*target);
                Slide(*target, false, 0, SlideEnd::TransitionCompleted);
            }
            break;
        case AnimatedTransitionType::pushUp:
            if (dismissSource) Slide(*source, false, -ContentSize(*source).y, SlideEnd::HideSource);
            if (showTarget) {
                PlaceContent(*target, ContentX(*target), -ContentSize(*target).y);
                ShowForPush(*target);
                Slide(*target, false, 0, SlideEnd::TransitionCompleted);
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

    // Either view may be destroyed while the routine waits: each is looked up again after a wait.
    // (Their fades are owned by the views themselves, so they end with them.)
    const LiveRef<UIView> sourceRef(source), targetRef(target);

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
        if (UIView* s = sourceRef.get()) {
            TweenValue(s, 1, 0, half).OnUpdate([s](double v) {
                s->SetAlpha(static_cast<float>(v));
            });
        }
        co_await WaitForSeconds(half);
        if (UIView* s = sourceRef.get()) s->SetVisible(false);
    }
    Complete(targetRef.get());
}

void UISegue::Cancel() {
    CancelInvoke(this, "PerformFromMainThread");
    gameObject().scene().Input().LetGo(gameObject().id());
    StopRoutines(this);
    for (UIView* view : {sourceView(), targetView}) {
        if (!view) continue;
        KillTweens(view);
        if (GameObject* content = view->viewContent()) KillTweens(content);
    }
}

void UISegue::HideSource() {
    if (UIView* source = sourceView()) source->SetVisible(false);
}

void UISegue::TransitionCompleted() {
    Complete(targetView);
}

void UISegue::Complete(UIView* target) {
    UIView* source = sourceView();
    if (sourceViewDismiss() && source) {
        source->ViewDisappeared();
        PlaceContent(*source, 0, ContentY(*source));
    }
    if (targetViewAppear() && target) {
        // One line per screen shown, so a log tells the way a player went.
        Log::Info("screen: " + target->gameObject().name());
        target->ViewAppeared();
    }
}

}  // namespace UIToolkit::UI
