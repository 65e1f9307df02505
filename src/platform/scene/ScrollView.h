#pragma once
// A vertical scroll area: its own rectangle is the viewport, which clips what its descendants draw
// and where taps can reach them; its `content` child moves up and down inside it. The content
// hangs from the viewport's top edge; offset 0 shows its top, MaxOffset() its bottom.
//
// The input dispatcher drives it: a press that moves further than dragThreshold becomes a drag
// (and no longer clicks), a release hands over the drag's speed as a fling that slows down on
// its own, and the mouse wheel scrolls by wheelStep a notch. All motion runs in Update, on the
// loop's clock, so a fling settles on the same frame in a test as on a screen.
#include <cstdint>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Vec2.h"

namespace Platform {

class GameObject;
class GridLayout;

class ScrollView : public Behaviour {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::ScrollView;
    ComponentKind kind() const override { return StaticKind; }

    ScrollView() = default;
    ScrollView(const ScrollView& other);

    // The moving child; set by the scene.
    GameObject* content = nullptr;
    // Screen units a press must travel before it counts as a drag.
    float dragThreshold = 24;
    // Units one wheel notch scrolls.
    float wheelStep = 160;
    // Share of the fling's speed kept after one second.
    float decelerationRate = 0.05f;
    // Below this speed (units per second) a fling stops.
    float stopSpeed = 20;
    // When set, the content's height follows its active children each frame: a vertical stack
    // of labels and fixed-column grids, each grid as tall as its rows (see FitContent).
    bool fitContent = false;
    float fitSpacing = 0;

    float offset() const { return offset_; }
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    float MaxOffset() const;
    // Clamped to [0, MaxOffset()]; stops a fling.
    void ScrollTo(float offset);
    // Scrolls so that `object` (a descendant of the content) lies fully inside the viewport.
    void ScrollIntoView(const GameObject& object);

    // What the input dispatcher calls; points are screen units.
    void BeginDrag(Vec2 at);
    void DragTo(Vec2 at);
    void EndDrag();
    // Positive notches scroll towards the top, as a wheel turned away from the user does.
    void Wheel(float notches);

    // The grids' and the content's heights from their children; see fitContent.
    void FitContent();
    // True when the screen point lies inside the viewport.
    bool Contains(Vec2 screen) const;

    void Update() override;
    void RemapReferences(const CloneMap& map) override;

    // Height of a fixed-column grid holding `cells` cells.
    static float GridHeight(const GridLayout& grid, int cells);

  private:
    void Apply();

    float offset_ = 0;
    float velocity_ = 0;
    bool dragging_ = false;
    float dragStartY_ = 0;
    float dragStartOffset_ = 0;
    // The last few pointer samples of a drag, for the fling's speed.
    float sampleY_ = 0;
    std::int64_t sampleTicks_ = 0;
    std::int64_t lastTicks_ = 0;
};

}  // namespace Platform
