/*
 * Turns pointer events into clicks and scrolls by searching the scene's canvases from the top one
 * down. Press keeps the ids of the control and the scroll view under the point; Move may turn that
 * press into a drag, and Release searches again and clicks if it meets the same control. The ids
 * are looked up afresh when needed, so the objects may go away in between. RefreshModules ends a
 * press and a running drag. A search needs a current layout, which HitTest and ScrollViewAt bring
 * about themselves.
 */
#include "platform/input/InputDispatcher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/loop/Log.h"
#include "platform/scene/Button.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

namespace Platform {

namespace {

// Taps injected by Tap()/TapObject() use their own pointer so they never pair with a real press.
constexpr std::int64_t InjectedPointer = -2;

// The point is taken back into the object's own frame, so rotated and scaled rectangles need no
// special case. The frame's origin is the pivot: with size 200 x 100 and pivot (0.5, 0.5), x runs
// from -100 to 100 and y from -50 to 50, edges included. A transform without an inverse, such as a
// zero scale, contains nothing.
bool Contains(const GameObject& o, const Affine2D& toWorld, Vec2 point) {
    const auto inverse = toWorld.Inverse();
    if (!inverse) return false;
    const Vec2 p = inverse->Apply(point);
    const Vec2 size = o.RectSize();
    const float x0 = -o.pivot.x * size.x, y0 = -o.pivot.y * size.y;
    return p.x >= x0 && p.x <= x0 + size.x && p.y >= y0 && p.y <= y0 + size.y;
}

bool IsTarget(const GameObject& o) {
    if (auto* image = static_cast<Image*>(o.builtIn(ComponentKind::Image));
        image && image->enabled && image->raycastTarget)
        return true;
    auto* text = static_cast<Text*>(o.builtIn(ComponentKind::Text));
    return text && text->enabled && text->raycastTarget && !text->text.empty();
}

// The top-most raycast target under the point: children before their parent, later children
// before earlier ones — the reverse of drawing order.
const GameObject* TopTarget(const GameObject& o, const Affine2D& toWorld, bool blocks, Vec2 point,
                            bool isRoot) {
    if (!o.activeSelf()) return nullptr;
    // The root's own scale and Canvas are not looked at here: the caller chose that canvas and
    // passes its scale in toWorld.
    if (!isRoot) {
        if (o.localScale.x == 0 || o.localScale.y == 0) return nullptr;
        if (auto* nested = static_cast<Canvas*>(o.builtIn(ComponentKind::Canvas));
            nested && !nested->enabled)
            return nullptr;
    }
    // blocks can be turned off on the way down but not on again, so a group that lets taps through
    // does so for its whole subtree.
    if (auto* group = static_cast<CanvasGroup*>(o.builtIn(ComponentKind::CanvasGroup));
        group && group->enabled && !group->blocksRaycasts)
        blocks = false;
    const auto& children = o.children();
    // What a scroll view clips away cannot be tapped.
    auto* scroll = static_cast<ScrollView*>(o.builtIn(ComponentKind::ScrollView));
    const bool clipped = scroll && scroll->enabled && !Contains(o, toWorld, point);
    // With i at 0 the body does not run, which is how a clipped view skips its children; with
    // three children the order is 2, 1, 0.
    for (std::size_t i = clipped ? 0 : children.size(); i-- > 0;) {
        const GameObject& child = *children[i];
        if (const GameObject* hit =
                TopTarget(child, toWorld * child.LocalMatrix(), blocks, point, false))
            return hit;
    }
    if (blocks && IsTarget(o) && Contains(o, toWorld, point)) return &o;
    return nullptr;
}

}  // namespace

void InputDispatcher::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) RefreshModules();
}

void InputDispatcher::Hold(std::uint64_t holderId) {
    if (std::find(holders_.begin(), holders_.end(), holderId) == holders_.end())
        holders_.push_back(holderId);
    // Also drops a press made before the hold, so that its release clicks nothing.
    RefreshModules();
}

void InputDispatcher::LetGo(std::uint64_t holderId) {
    std::erase(holders_, holderId);
}

bool InputDispatcher::held() {
    // A holder destroyed before letting go must not hold the game's input for ever.
    std::erase_if(holders_, [this](std::uint64_t id) { return scene_.FindById(id) == nullptr; });
    return !holders_.empty();
}

void InputDispatcher::RefreshModules() {
    // The drag is ended first, while scrollId_ still names its view. pointer_ and pressAt_ may
    // keep old values, as they are read only while pressing_ is true.
    if (dragging_) {
        if (auto* object = scene_.FindById(scrollId_)) {
            if (auto* scroll = object->GetComponent<ScrollView>()) scroll->EndDrag();
        }
    }
    pressing_ = false;
    pressedId_ = 0;
    scrollId_ = 0;
    dragging_ = false;
}

ScrollView* InputDispatcher::ScrollViewAt(Vec2 screen) {
    scene_.ApplyLayout();
    const std::vector<Canvas*> canvases = scene_.CanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const GameObject& root = (*it)->gameObject();
        auto* receiver = static_cast<Raycaster*>(root.builtIn(ComponentKind::Raycaster));
        if (!receiver) continue;
        const float s = (*it)->ScaleFactor();
        const GameObject* target = TopTarget(root, Affine2D::Scale(s, s), true, screen, true);
        if (!target) continue;
        if (!receiver->enabled) return nullptr;  // a screen without input shields what it covers
        for (const GameObject* o = target; o; o = o->parent()) {
            auto* scroll = static_cast<ScrollView*>(o->builtIn(ComponentKind::ScrollView));
            if (scroll && scroll->enabled && scroll->content) return scroll;
            if (o == &root) break;
        }
        return nullptr;
    }
    return nullptr;
}

bool InputDispatcher::Move(Vec2 screen, std::int64_t pointer) {
    if (!enabled_ || held() || !pressing_ || pointer != pointer_ || scrollId_ == 0) return false;
    GameObject* object = scene_.FindById(scrollId_);
    ScrollView* scroll = object ? object->GetComponent<ScrollView>() : nullptr;
    if (!scroll) return false;
    if (!dragging_) {
        // Sideways movement does not count. With a threshold of 10 and a press at y 300, 309 is
        // still a tap and 310 starts the drag.
        if (std::fabs(screen.y - pressAt_.y) < scroll->dragThreshold) return false;
        // From here on the press scrolls; the control it began on is not clicked.
        dragging_ = true;
        pressedId_ = 0;
        // The drag starts from the press point, so the DragTo below also covers the distance
        // travelled before the threshold was reached.
        scroll->BeginDrag(pressAt_);
    }
    scroll->DragTo(screen);
    return true;
}

bool InputDispatcher::Wheel(Vec2 screen, float notches) {
    if (!enabled_ || notches == 0 || held()) return false;
    ScrollView* scroll = ScrollViewAt(screen);
    if (!scroll) return false;
    scroll->Wheel(notches);
    return true;
}

GameObject* InputDispatcher::HitTest(Vec2 screen) {
    if (!enabled_ || held()) return nullptr;
    scene_.ApplyLayout();
    return HitTestLaidOut(screen);
}

GameObject* InputDispatcher::HitTestLaidOut(Vec2 screen) {
    if (!enabled_ || held()) return nullptr;
    const std::vector<Canvas*> canvases = scene_.CanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const GameObject& root = (*it)->gameObject();
        auto* receiver = static_cast<Raycaster*>(root.builtIn(ComponentKind::Raycaster));
        if (!receiver) continue;
        bool blocks = true;
        // TopTarget starts at the canvas's object, so the groups on objects above it have to be
        // checked here; one that lets taps through is enough.
        for (const GameObject* p = root.parent(); p; p = p->parent()) {
            auto* group = static_cast<CanvasGroup*>(p->builtIn(ComponentKind::CanvasGroup));
            if (group && group->enabled && !group->blocksRaycasts) blocks = false;
        }
        const float s = (*it)->ScaleFactor();
        const GameObject* target = TopTarget(root, Affine2D::Scale(s, s), blocks, screen, true);
        if (!target) continue;
        // A screen whose input is off (fading in or out, or holding taps back) clicks nothing,
        // and what it covers takes no tap through it either.
        if (!receiver->enabled) return nullptr;
        for (const GameObject* o = target; o; o = o->parent()) {
            if (auto* button = static_cast<Button*>(o->builtIn(ComponentKind::Button))) {
                return button->IsInteractable() ? const_cast<GameObject*>(o) : nullptr;
            }
            if (auto* toggle = static_cast<Toggle*>(o->builtIn(ComponentKind::Toggle))) {
                return toggle->IsInteractable() ? const_cast<GameObject*>(o) : nullptr;
            }
            if (o == &root) break;
        }
        return nullptr;  // a graphic without a control: the tap stops here
    }
    return nullptr;
}

GameObject* InputDispatcher::Press(Vec2 screen, std::int64_t pointer) {
    if (!enabled_ || held()) return nullptr;
    if (pressing_ && pointer != pointer_) return nullptr;  // one touch at a time
    GameObject* control = HitTest(screen);
    // The press counts even without a control under it, so that a drag can begin on a list's
    // background.
    pressing_ = true;
    pointer_ = pointer;
    pressedId_ = control ? control->id() : 0;
    pressAt_ = screen;
    dragging_ = false;
    ScrollView* scroll = ScrollViewAt(screen);
    scrollId_ = scroll ? scroll->gameObject().id() : 0;
    return control;
}

GameObject* InputDispatcher::Release(Vec2 screen, std::int64_t pointer) {
    if (!pressing_ || pointer != pointer_) return nullptr;
    // The release point is the drag's last position and has to reach the scroll view before
    // RefreshModules ends the drag.
    if (dragging_) Move(screen, pointer);
    // Copied out because RefreshModules clears it. The press is over before Click runs, so a
    // handler that calls back into the dispatcher finds no press in progress.
    const std::uint64_t pressed = pressedId_;
    RefreshModules();
    if (!enabled_ || pressed == 0) return nullptr;
    GameObject* control = HitTest(screen);
    if (!control || control->id() != pressed) return nullptr;
    Click(*control);
    return control;
}

GameObject* InputDispatcher::Tap(Vec2 screen) {
    if (!Press(screen, InjectedPointer)) {
        // Press returns null both when it refuses and when it finds no control. The second case
        // leaves a press owned by this pointer, which must be dropped or it would shut real
        // pointers out; a real press in progress is left alone.
        if (pressing_ && pointer_ == InjectedPointer) RefreshModules();
        return nullptr;
    }
    return Release(screen, InjectedPointer);
}

GameObject* InputDispatcher::TapObject(const GameObject& object) {
    scene_.ApplyLayout();
    return Tap(object.WorldCentre());
}

void InputDispatcher::Click(GameObject& control) {
    // A std::exception from a handler is logged with the control's path and goes no further;
    // Release then still returns the control as clicked.
    try {
        if (auto* button = static_cast<Button*>(control.builtIn(ComponentKind::Button))) {
            button->Click();
        } else if (auto* toggle = static_cast<Toggle*>(control.builtIn(ComponentKind::Toggle))) {
            toggle->Click();
        }
    } catch (const std::exception& e) {
        Log::Error("tap on " + control.Path() + ": " + e.what());
    }
}

}  // namespace Platform
