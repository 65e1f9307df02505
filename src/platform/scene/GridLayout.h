#pragma once
// Lays the active children of its object out in cells, row by row from the top-left, the block of
// cells centred in the object's rectangle. Each child is sized to the cell. Inactive children take
// no cell; children at scale 0 keep theirs. Applied by Scene::ApplyLayout every frame.
#include "platform/scene/Component.h"
#include "platform/scene/Vec2.h"

namespace Platform {

class GridLayout : public Component {
  public:
    static constexpr ComponentKind StaticKind = ComponentKind::GridLayout;
    ComponentKind kind() const override { return StaticKind; }

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    // Cells per row; 0 fits as many as the width allows. Fewer children than columns make a
    // narrower block, still centred.
    int columnCount = 0;
    // A short last row normally starts at the block's left edge; this centres it instead.
    bool centreLastRow = false;
    // With a fixed column count: the block is as wide as all its columns even when fewer children
    // fill them, so a short list starts at the same left edge as the full rows of its neighbours.
    bool fullRows = false;

    void Apply() const;
};

}  // namespace Platform
