/*
 * Scrolls a content object vertically by keeping one number, offset_, between 0 and MaxOffset(),
 * which Apply turns into the content's position. A drag runs through BeginDrag, DragTo and
 * EndDrag; the speed it leaves in velocity_ is then spent by Update as a fling. Update also refits
 * the content and clamps the offset again, since either rectangle may have changed height in the
 * meantime.
 */
#include "platform/scene/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/Loop.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"

namespace Platform {

namespace {

// Without a loop the clock stands at 0, so a drag still moves the content but measures no speed.
Ticks Now() {
    return Loop::HasCurrent() ? Loop::Current().Now() : 0;
}

// A drag's speed comes from its last movement only when that movement is this recent; a pointer
// held still before the release does not fling.
constexpr double FlingWindowSeconds = 0.1;

}  // namespace

// The copy keeps the scroll position but neither speed nor drag state, so it starts at rest. Its
// content pointer still names the original's child until RemapReferences runs.
ScrollView::ScrollView(const ScrollView& other)
    : Behaviour(other),
      content(other.content),
      dragThreshold(other.dragThreshold),
      wheelStep(other.wheelStep),
      decelerationRate(other.decelerationRate),
      stopSpeed(other.stopSpeed),
      fitContent(other.fitContent),
      fitSpacing(other.fitSpacing),
      offset_(other.offset_) {}

void ScrollView::RemapReferences(const CloneMap& map) {
    content = map(content);
}

// Content 1000 high in a viewport of 400 gives 600; content that fits gives 0, which pins it to
// the top.
float ScrollView::MaxOffset() const {
    if (!content) return 0;
    return std::max(0.0f, content->RectSize().y - gameObject().RectSize().y);
}

void ScrollView::ScrollTo(float offset) {
    velocity_ = 0;
    offset_ = std::clamp(offset, 0.0f, MaxOffset());
    Apply();
}

void ScrollView::ScrollIntoView(const GameObject& object) {
    if (!content || !object.IsDescendantOf(*content)) return;
    // Refits first, because the positions and the clamp in ScrollTo depend on the content's
    // current height.
    FitContent();
    // Distances from the content's top edge, in the content's units (no scale between them).
    const Affine2D toContent = content->LocalToWorld().Inverse().value_or(Affine2D{});
    const Vec2 centre = toContent.Apply(object.WorldCentre());
    const float top = (1 - content->pivot.y) * content->RectSize().y;
    const float fromTop = top - centre.y;
    const float half = object.RectSize().y / 2;
    const float view = gameObject().RectSize().y;
    float target = offset_;
    if (fromTop - half < offset_) target = fromTop - half;
    // With a view of 400 at offset 0, an object 100 high centred 500 below the top ends at 550, so
    // the target is 150.
    if (fromTop + half > offset_ + view) target = fromTop + half - view;
    ScrollTo(target);
}

void ScrollView::BeginDrag(Vec2 at) {
    dragging_ = true;
    velocity_ = 0;
    dragStartY_ = at.y;
    dragStartOffset_ = offset_;
    sampleY_ = at.y;
    sampleTicks_ = lastTicks_ = Now();
}

void ScrollView::DragTo(Vec2 at) {
    if (!dragging_) return;
    const Ticks now = Now();
    // An unmoved pointer must not refresh lastTicks_, or EndDrag could not tell that it was held
    // still.
    if (at.y == sampleY_ && now != sampleTicks_) return;  // no movement: keeps the last move's time
    // Screen y runs up: moving the pointer up moves the content up, which shows what lies below.
    offset_ = std::clamp(dragStartOffset_ + (at.y - dragStartY_), 0.0f, MaxOffset());
    if (now > sampleTicks_) {
        // Speed from one frame's movement to the next, so that several moves in a frame count once.
        velocity_ = static_cast<float>((at.y - sampleY_) / TicksToSeconds(now - sampleTicks_));
        sampleTicks_ = now;
    }
    sampleY_ = at.y;
    lastTicks_ = now;
    Apply();
}

void ScrollView::EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // lastTicks_ is the time of the last movement: a release 0.15 s after it drops the speed, one
    // 0.05 s after it keeps it.
    if (TicksToSeconds(Now() - lastTicks_) > FlingWindowSeconds) velocity_ = 0;
}

void ScrollView::Wheel(float notches) {
    velocity_ = 0;
    ScrollTo(offset_ - notches * wheelStep);
}

float ScrollView::GridHeight(const GridLayout& grid, int cells) {
    if (cells <= 0) return 0;
    const int columns = std::max(1, grid.columnCount);
    // Rounds up so that a part-filled row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows,
    // with 2 gaps between them.
    const int rows = (cells + columns - 1) / columns;
    return static_cast<float>(rows) * grid.cellSize.y +
           static_cast<float>(rows - 1) * grid.spacing.y;
}

void ScrollView::FitContent() {
    if (!fitContent || !content) return;
    float total = 0;
    int shown = 0;
    for (const auto& child : content->children()) {
        if (!child->activeSelf() || child->ignoreLayout) continue;
        if (auto* grid = child->GetComponent<GridLayout>(); grid && grid->columnCount > 0) {
            int cells = 0;
            for (const auto& cell : child->children())
                cells += cell->activeSelf() && !cell->ignoreLayout ? 1 : 0;
            // Written before the child is measured below, so that the total uses the grid's new
            // height.
            child->size.y = GridHeight(*grid, cells);
        }
        total += child->RectSize().y;
        ++shown;
    }
    // Gaps lie only between shown children: three of them add two spacings.
    if (shown > 1) total += fitSpacing * static_cast<float>(shown - 1);
    content->size.y = total;
}

bool ScrollView::Contains(Vec2 screen) const {
    const auto inverse = gameObject().LocalToWorld().Inverse();
    if (!inverse) return false;
    // In local space the origin is the pivot, so a width of 200 with pivot 0.5 spans -100 to 100.
    // Working there also covers a moved, scaled or turned viewport.
    const Vec2 p = inverse->Apply(screen);
    const GameObject& o = gameObject();
    const Vec2 size = o.RectSize();
    const float x0 = -o.pivot.x * size.x, y0 = -o.pivot.y * size.y;
    return p.x >= x0 && p.x <= x0 + size.x && p.y >= y0 && p.y <= y0 + size.y;
}

void ScrollView::Update() {
    FitContent();
    if (!dragging_ && velocity_ != 0) {
        const double dt = Loop::HasCurrent() ? Loop::Current().DeltaTime() : 0;
        offset_ += velocity_ * static_cast<float>(dt);
        // Raising the rate to dt makes the slowdown independent of frame length: at 0.05, two
        // steps of half a second each keep about 0.22 of the speed, together 0.05.
        velocity_ *= static_cast<float>(std::pow(decelerationRate, dt));
        if (offset_ <= 0 || offset_ >= MaxOffset() || std::fabs(velocity_) < stopSpeed)
            velocity_ = 0;
    }
    offset_ = std::clamp(offset_, 0.0f, MaxOffset());
    Apply();
}

void ScrollView::Apply() {
    if (!content) return;
    // With anchor and pivot both on the top edge, the local y equals the offset, and a growing
    // content extends downwards without shifting its top.
    content->anchor = {0.5f, 1};
    content->pivot = {0.5f, 1};
    content->localPosition.x = 0;
    content->localPosition.y = offset_;
}

}  // namespace Platform
