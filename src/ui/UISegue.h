#pragma once
// Moves the game from one view to another: replaces the view it belongs to (swap), lays its target
// over it (presentOnTop) or takes it away (dismiss), at once or animated. Lives on a child object
// of the view it starts from; configured once with the scene. Keeps no state between runs, so a
// second Perform() while one runs simply acts on the same views again.
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"
#include "ui/AnimatedTransitionType.h"
#include "ui/TransitionType.h"

namespace UIToolkit::UI {

class UIView;

class UISegue : public Platform::Behaviour {
  public:
    bool animatedTransition = false;
    AnimatedTransitionType animatedTransitionType = AnimatedTransitionType::pushLeft;
    float transitionTime = 0.5f;  // seconds
    TransitionType transitionType = TransitionType::swap;
    UIView* targetView = nullptr;  // unset for a dismiss

    // The view this segue belongs to: the nearest UIView at or above its object.
    UIView* sourceView() const;
    bool sourceViewDismiss() const;
    bool targetViewAppear() const;

    // What screens call. The transition starts in a later frame, never inside the caller, so it
    // is safe from any callback. Until it starts the scene's taps are held back, so the tap that
    // asked for it cannot ask again.
    //
    // Lifetime: a transition's remaining steps end with the segue (destroying it, or the view it
    // belongs to, stops them where they are); a target view destroyed meanwhile is left out of
    // the steps that would have touched it.
    void Perform();
    void PerformFromMainThread();
    Platform::Routine PerformFade();
    void HideSource();
    void TransitionCompleted();
    // Stops this segue's transition where it is: a Perform not yet started, the fade routine, and
    // the fades and slides of its views. For a screen that must undo a transition in flight (the
    // dialog opened again while it closes).
    void Cancel();

    void Awake() override;
    void RemapReferences(const Platform::CloneMap& map) override;

  private:
    enum class SlideEnd { HideSource, TransitionCompleted };
    void Slide(UIView& view, bool horizontal, float to, SlideEnd atEnd);
    // TransitionCompleted with the target as the transition still finds it (null: gone).
    void Complete(UIView* target);
};

}  // namespace UIToolkit::UI
