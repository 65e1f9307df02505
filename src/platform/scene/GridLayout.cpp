/*
 * Writes a size and centre to each active child that does not ignore layout, worked out from the
 * owner's rectangle and pivot, so whatever size and position the child had before is overwritten.
 */
#include "platform/scene/GridLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/GameObject.h"

namespace Platform {

void GridLayout::Apply() const {
    const GameObject& owner = gameObject();
    std::vector<GameObject*> cells;
    for (const auto& child : owner.children()) {
        if (child->activeSelf() && !child->ignoreLayout) cells.push_back(child.get());
    }
    if (cells.empty()) return;
    const int n = static_cast<int>(cells.size());
    const Vec2 area = owner.RectSize();
    int columns = columnCount;
    if (columns <= 0) {
        // A row has one gap fewer than it has cells, so one spacing is added to the width first:
        // width 320, cells 100 and spacing 10 give 330 / 110 = 3 columns.
        columns = static_cast<int>(std::floor((area.x + spacing.x) / (cellSize.x + spacing.x)));
    }
    columns = fullRows && columnCount > 0 ? columnCount : std::clamp(columns, 1, n);
    const int rows = (n + columns - 1) / columns;
    const float blockW =
        static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x;
    const float blockH =
        static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
    // Positions are relative to the pivot: pivot 0.5, width 400 and a block of 300 give -200 + 50
    // = -150.
    const float left = -owner.pivot.x * area.x + (area.x - blockW) / 2;
    const float top = (1 - owner.pivot.y) * area.y - (area.y - blockH) / 2;
    const int lastRowCount = n - (rows - 1) * columns;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int col = i % columns;
        float x = left + static_cast<float>(col) * (cellSize.x + spacing.x) + cellSize.x / 2;
        if (centreLastRow && row == rows - 1) {
            // Shifts by half the empty cells: 2 children in 4 columns move right by one cell step.
            x += static_cast<float>(columns - lastRowCount) * (cellSize.x + spacing.x) / 2;
        }
        const float y = top - static_cast<float>(row) * (cellSize.y + spacing.y) - cellSize.y / 2;
        cells[i]->size = cellSize;
        cells[i]->SetCentreInParent({x, y});
    }
}

}  // namespace Platform
