#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loop/Loop.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/VerticalLayout.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

class LayoutTest : public Testing::SceneTest {
  protected:
    GameObject& Container(Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
        GameObject& c = scene().CreateObject("Container");
        c.size = size;
        c.pivot = pivot;
        return c;
    }
    // The cells come back in child order, which is the order the layouts place them in, so an
    // index here is also a place in the grid. The parent owns them.
    std::vector<GameObject*> Fill(GameObject& parent, int count) {
        std::vector<GameObject*> cells;
        for (int i = 0; i < count; ++i)
            cells.push_back(&parent.AddChild("Cell" + std::to_string(i)));
        return cells;
    }
};

// Tests list only the cells that tell, such as the ends of a row, and the rest go unchecked.
struct Expected {
    int cell;
    Vec2 centre;
};

void ExpectCentres(const std::vector<GameObject*>& cells, const std::vector<Expected>& expected,
                   const std::string& name) {
    for (const Expected& e : expected) {
        // An index outside the list throws from at() and fails the test instead of reading past
        // the end.
        const GameObject& cell = *cells.at(e.cell);
        // Cells' local centres in the container's pivot frame.
        const Vec2 centre = cell.LocalMatrix().Apply(
            {(0.5f - cell.pivot.x) * cell.size.x, (0.5f - cell.pivot.y) * cell.size.y});
        EXPECT_NEAR(centre.x, e.centre.x, 1e-3) << name << ", cell " << e.cell;
        EXPECT_NEAR(centre.y, e.centre.y, 1e-3) << name << ", cell " << e.cell;
    }
}

// In the first case a row is 4 * 120 + 3 * 10 = 510 wide, so cell 0 is centred at -255 + 60 =
// -195. Centring the last row of 3, 380 wide, moves its first cell to -190 + 60 = -130. A column
// count of 0 takes as many as fit: 4 need 460 of the 500 units, 5 would need 580. Six cells in 12
// columns are centred as 6, with no room kept for the empty columns.
TEST_F(LayoutTest, GridPlacesCellsRowByRowWithTheBlockCentred) {
    struct Case {
        const char* name;
        int cells, columns;
        float cell, spacing;
        Vec2 area, pivot;
        bool centreLastRow;
        std::vector<Expected> expected;
    } cases[] = {
        {"7 tiles in 4 columns: a short second row from the left",
         7,
         4,
         120,
         10,
         {1000, 400},
         {0.5f, 0.5f},
         false,
         {{0, {-195, 65}}, {3, {195, 65}}, {4, {-195, -65}}, {6, {65, -65}}}},
        {"7 tiles in 4 columns, last row centred",
         7,
         4,
         120,
         10,
         {1000, 400},
         {0.5f, 0.5f},
         true,
         {{0, {-195, 65}}, {4, {-130, -65}}, {6, {130, -65}}}},
        {"24 tiles in 12 columns: two full rows",
         24,
         12,
         80,
         0,
         {1200, 400},
         {0.5f, 0.5f},
         false,
         {{0, {-440, 40}}, {11, {440, 40}}, {12, {-440, -40}}, {23, {440, -40}}}},
        {"6 tiles in 12 columns: one row of 6, centred",
         6,
         12,
         120,
         0,
         {1536, 300},
         {0.5f, 0.5f},
         false,
         {{0, {-300, 0}}, {5, {300, 0}}}},
        {"flexible columns fit the width (4 of 100 + 20)",
         5,
         0,
         100,
         20,
         {500, 300},
         {0.5f, 0.5f},
         false,
         {{0, {-180, 60}}, {3, {180, 60}}, {4, {-180, -60}}}},
        {"container pivot at its bottom-left",
         2,
         2,
         100,
         0,
         {400, 200},
         {0, 0},
         false,
         {{0, {150, 100}}, {1, {250, 100}}}},
    };
    for (const Case& c : cases) {
        GameObject& container = Container(c.area, c.pivot);
        GridLayout& grid = container.AddComponent<GridLayout>();
        grid.cellSize = {c.cell, c.cell};
        grid.spacing = {c.spacing, c.spacing};
        grid.columnCount = c.columns;
        grid.centreLastRow = c.centreLastRow;
        const auto cells = Fill(container, c.cells);
        scene().ApplyLayout();
        ExpectCentres(cells, c.expected, c.name);
        EXPECT_EQ(cells.back()->size, (Vec2{c.cell, c.cell}))
            << c.name << ": cells take the cell size";
        // Ends the case with its container gone, so the next one starts without it. The pointers
        // in cells must not be used after this.
        Destroy(container);
        scene().ApplyDestroyed();
    }
}

TEST_F(LayoutTest, GridSkipsHiddenCellsButKeepsCellsShrunkToNothing) {
    GameObject& container = Container({1000, 200});
    GridLayout& grid = container.AddComponent<GridLayout>();
    grid.cellSize = {100, 100};
    grid.columnCount = 12;
    const auto cells = Fill(container, 5);
    // An inactive cell gives up its place: the remaining four take 400 units, so the first is
    // centred at -200 + 50 = -150 and cell 2 moves up to -50.
    cells[1]->SetActive(false);
    cells[2]->localScale = {0, 0, 0};  // a used-up letter tile still holds its place
    loop().Step();                     // layout runs in the frame's render step
    ExpectCentres(cells, {{0, {-150, 0}}, {2, {-50, 0}}, {3, {50, 0}}, {4, {150, 0}}},
                  "4 shown cells of 5");
}

TEST_F(LayoutTest, VerticalStackWithNegativeSpacingOverlapsRows) {
    GameObject& container = Container({1200, 600});
    container.AddComponent<VerticalLayout>().spacing = -40;
    const auto rows = Fill(container, 3);
    // The stack takes its heights from the rows themselves, so they are set before the layout
    // runs.
    for (GameObject* row : rows) row->size = {1000, 160};
    rows[1]->SetActive(false);
    scene().ApplyLayout();
    // Two shown rows of 160 with -40 between: 280 tall, centred; centres 120 apart.
    ExpectCentres(rows, {{0, {0, 60}}, {2, {0, -60}}}, "two rows at -40");

    rows[1]->SetActive(true);
    // At 80 tall, this row is overlapped by 40 from above and 40 from below, so its neighbours
    // meet at y = 0, right across its middle.
    rows[1]->size = {500, 80};
    scene().ApplyLayout();
    // 160 + 80 + 160 - 2 * 40 = 320 tall: top edge at 160.
    ExpectCentres(rows, {{0, {0, 80}}, {1, {0, 0}}, {2, {0, -80}}}, "three rows of mixed height");
}

}  // namespace
