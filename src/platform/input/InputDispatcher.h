#pragma once
// Routes taps to controls (Button, Toggle). One touch at a time: while a pointer is down, other
// pointers are ignored. A tap clicks when press and release both reach the same control.
//
// Which control a point reaches: the visible canvases are tried from the top (highest camera
// depth) down, skipping canvases without a tap receiver (Raycaster on the root canvas's object).
// A shown canvas whose receiver is switched off (a screen fading in or out, or one holding taps
// back) clicks nothing, but where one of its graphics lies under the point it still swallows the
// tap, so the screen it covers takes none through it. In a canvas, the top-most raycast target
// under the point (an enabled Image or Text with raycastTarget, on an active object, with a
// non-zero scale along its whole chain, not under a CanvasGroup that lets taps through) stops the
// search. The tap goes to the nearest Button or Toggle at or above that target if it is
// interactable (and no CanvasGroup above it forbids interaction); otherwise the tap is swallowed
// there, so a disabled button or a dialog's backdrop shields what lies below it.
//
// Scroll views (ScrollView) clip taps as they clip drawing: a point outside one reaches none of
// its descendants. A press inside one that moves further than its drag threshold becomes a drag
// of that scroll view and clicks nothing on release; the wheel scrolls the one under the pointer.
#include <cstdint>
#include <vector>

#include "platform/loop/Event.h"
#include "platform/scene/Vec2.h"

namespace Platform {

class GameObject;
class Scene;
class ScrollView;

class InputDispatcher {
  public:
    static constexpr std::int64_t Mouse = -1;

    explicit InputDispatcher(Scene& scene) : scene_(scene) {}

    bool enabled() const { return enabled_; }
    // Switching off also forgets a press in progress.
    void SetEnabled(bool on);
    // Forgets a press in progress, as if the pointer had been lifted elsewhere.
    void RefreshModules();

    // The control a tap at this screen point would reach, or null. Lays out the scene first.
    GameObject* HitTest(Vec2 screen);
    // The same on the scene as it was last laid out, for a caller that tests many points of one
    // layout (laying out again for each would cost a whole scene walk per point).
    GameObject* HitTestLaidOut(Vec2 screen);
    // The screen-point entry points; they return the control pressed or clicked, or null.
    GameObject* Press(Vec2 screen, std::int64_t pointer = Mouse);
    GameObject* Release(Vec2 screen, std::int64_t pointer = Mouse);
    GameObject* Tap(Vec2 screen);
    // Taps the centre of the object's rectangle through the same rules.
    GameObject* TapObject(const GameObject& object);
    bool pressing() const { return pressing_; }
    // The pointer moved while pressed: a drag of the scroll view under the press once it has
    // moved far enough. Returns true while the press is a drag.
    bool Move(Vec2 screen, std::int64_t pointer = Mouse);
    // Wheel notches over a screen point (positive: away from the user); true when a scroll view
    // took them.
    bool Wheel(Vec2 screen, float notches);
    bool dragging() const { return dragging_; }

    // Holds every tap back until the holder (an object, by id) lets go or is destroyed: for a
    // tap that has started a transition beginning in a later frame, so a second tap meanwhile
    // reaches nothing. Holding twice for the same holder counts once.
    void Hold(std::uint64_t holderId);
    void LetGo(std::uint64_t holderId);
    bool held();

    // The platform's back key (Escape on a desktop). Always raised, even when switched off.
    void PressBack() { onBack.Invoke(); }
    Event<> onBack;

  private:
    void Click(GameObject& control);
    // The innermost scroll view whose viewport holds the top-most target under the point.
    ScrollView* ScrollViewAt(Vec2 screen);

    Scene& scene_;
    bool enabled_ = true;
    std::vector<std::uint64_t> holders_;
    bool pressing_ = false;
    std::int64_t pointer_ = 0;
    std::uint64_t pressedId_ = 0;
    // The press's scroll view (by id: it may be destroyed while pressed) and where it began.
    std::uint64_t scrollId_ = 0;
    Vec2 pressAt_{};
    bool dragging_ = false;
};

}  // namespace Platform
