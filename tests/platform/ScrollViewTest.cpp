// The scroll view: drags that turn a press into scrolling, the fling that slows to a stop, the
// wheel, taps and drawing cut to the viewport, and drawing cut to the letterboxed screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputDispatcher.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/VerticalLayout.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

// A 1000-unit-tall viewport centred on the screen over a content of 20 buttons, 200 units each
// (4000 units: MaxOffset 3000), built like the pack list: a vertical stack holding one grid.
class ScrollViewTest : public Testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        GameObject& canvas = MakeView("View", 0);
        GameObject& viewport = canvas.AddChild("Viewport");
        viewport.size = {1200, 1000};
        viewport.AddComponent<Image>().colour = Colour::White().WithAlpha(0);
        scroll_ = &viewport.AddComponent<ScrollView>();
        GameObject& content = viewport.AddChild("Content");
        content.size = {1200, 10};
        content.AddComponent<VerticalLayout>();
        scroll_->content = &content;
        scroll_->fitContent = true;
        GameObject& grid = content.AddChild("Grid");
        grid.size = {1200, 0};
        auto& layout = grid.AddComponent<GridLayout>();
        layout.columnCount = 1;
        layout.cellSize = {1000, 200};
        for (int i = 0; i < 20; ++i) {
            GameObject& b = MakeButton(grid, "Item" + std::to_string(i), {0, 0});
            b.GetComponent<Button>()->onClick.Add([this, i] { clicks_.push_back(i); });
        }
        loop().Step();
    }

    ScrollView& scroll() { return *scroll_; }
    InputDispatcher& input() { return scene().Input(); }

    ScrollView* scroll_ = nullptr;
    std::vector<int> clicks_;
};

TEST_F(ScrollViewTest, ContentFitsItsRowsAndStartsAtTheTop) {
    EXPECT_FLOAT_EQ(scroll().content->size.y, 4000);
    EXPECT_FLOAT_EQ(scroll().MaxOffset(), 3000);
    // Item 0 sits at the viewport's top edge (y 500), its centre 100 below it.
    scene().ApplyLayout();
    EXPECT_FLOAT_EQ(scene().Find("View/Canvas/Viewport/Content/Grid/Item0")->WorldCentre().y, 400);
}

TEST_F(ScrollViewTest, APressClicksUntilItMovesPastTheThresholdThenItDrags) {
    struct Case {
        float moveBy;
        bool clicks;
        float offset;
    };
    const std::array<Case, 3> cases = {{{23, true, 0}, {24, false, 24}, {300, false, 300}}};
    for (const Case& c : cases) {
        clicks_.clear();
        scroll().ScrollTo(0);
        input().Press({0, 400});
        input().Move({0, 400 + c.moveBy});
        loop().Step();
        input().Release({0, 400 + c.moveBy});
        EXPECT_EQ(clicks_.size(), c.clicks ? 1u : 0u) << "moved " << c.moveBy;
        EXPECT_FLOAT_EQ(scroll().offset(), c.offset) << "moved " << c.moveBy;
        EXPECT_FALSE(input().dragging());
    }
}

TEST_F(ScrollViewTest, DragStopsAtBothEnds) {
    input().Press({0, 0});
    input().Move({0, -400});  // down: already at the top
    EXPECT_FLOAT_EQ(scroll().offset(), 0);
    input().Move({0, 5000});
    EXPECT_FLOAT_EQ(scroll().offset(), 3000);
    input().Release({0, 5000});
}

TEST_F(ScrollViewTest, AFlingSlowsDownAndStopsOnItsOwn) {
    input().Press({0, -400});
    for (int i = 1; i <= 5; ++i) {
        loop().Step();
        input().Move({0, -400 + 20.0f * i});  // 20 units a frame: 1200 units a second
    }
    input().Release({0, -300});
    EXPECT_NEAR(scroll().velocity(), 1200, 1);
    const float released = scroll().offset();
    EXPECT_FLOAT_EQ(released, 100);
    loop().Step();
    EXPECT_NEAR(scroll().offset(), released + 20, 0.01) << "the first frame moves at full speed";
    int frames = 1;
    while (scroll().velocity() != 0 && frames < 600) {
        loop().Step();
        ++frames;
    }
    // 1200 u/s kept at 5% a second falls below 20 u/s after ln(60)/ln(20) = 1.367 s: frame 83.
    EXPECT_EQ(frames, 83);
    // The distance is about v / ln(1/0.05) = 400 units.
    EXPECT_NEAR(scroll().offset() - released, 395, 10);
    const float settled = scroll().offset();
    loop().RunFrames(30);
    EXPECT_FLOAT_EQ(scroll().offset(), settled);
}

TEST_F(ScrollViewTest, APointerHeldStillBeforeTheReleaseDoesNotFling) {
    input().Press({0, -400});
    loop().Step();
    input().Move({0, -200});
    loop().RunFrames(7);  // 0.117 s without a move
    input().Release({0, -200});
    EXPECT_FLOAT_EQ(scroll().velocity(), 0);
    loop().Step();
    EXPECT_FLOAT_EQ(scroll().offset(), 200);
}

TEST_F(ScrollViewTest, WheelScrollsTheViewUnderThePointerOnly) {
    EXPECT_TRUE(input().Wheel({0, 0}, -2));
    EXPECT_FLOAT_EQ(scroll().offset(), 320);
    EXPECT_TRUE(input().Wheel({0, 0}, 1));
    EXPECT_FLOAT_EQ(scroll().offset(), 160);
    EXPECT_FALSE(input().Wheel({0, 800}, -1)) << "above the viewport";
    EXPECT_FLOAT_EQ(scroll().offset(), 160);
    EXPECT_TRUE(input().Wheel({0, 0}, 50));
    EXPECT_FLOAT_EQ(scroll().offset(), 0);
}

TEST_F(ScrollViewTest, ContentScrolledOutOfTheViewportCannotBeTapped) {
    scroll().ScrollTo(300);  // item 1 now spans y 600..400 above the viewport's top (500)
    scene().ApplyLayout();
    GameObject& item1 = *scene().Find("View/Canvas/Viewport/Content/Grid/Item1");
    EXPECT_FLOAT_EQ(item1.WorldCentre().y, 500);
    EXPECT_EQ(input().Tap({0, 550}), nullptr);
    EXPECT_TRUE(clicks_.empty());
    EXPECT_EQ(input().Tap({0, 450}), &item1);
    EXPECT_EQ(clicks_, std::vector<int>{1});
}

TEST_F(ScrollViewTest, AShortGridOfFullRowsStartsAtTheLeftEdgeOfItsColumns) {
    GameObject& grid = *scene().Find("View/Canvas/Viewport/Content/Grid");
    auto& layout = *grid.GetComponent<GridLayout>();
    layout.columnCount = 3;
    layout.cellSize = {300, 200};
    layout.spacing = {50, 0};
    for (int i = 2; i < 20; ++i) grid.GetChild(static_cast<std::size_t>(i)).SetActive(false);
    // Three columns span 1000 units: the first starts at -500, the second at -150.
    const auto lefts = [&] {
        scene().ApplyLayout();
        return std::vector<float>{grid.GetChild(0).WorldCentre().x - 150,
                                  grid.GetChild(1).WorldCentre().x - 150};
    };
    EXPECT_EQ(lefts(), (std::vector<float>{-325, 25})) << "two cells, centred";
    layout.fullRows = true;
    EXPECT_EQ(lefts(), (std::vector<float>{-500, -150}));
}

TEST_F(ScrollViewTest, ScrollIntoViewBringsALowItemUp) {
    GameObject& item9 = *scene().Find("View/Canvas/Viewport/Content/Grid/Item9");
    scroll().ScrollIntoView(item9);
    // Item 9 spans 1800..2000 from the content's top: its bottom meets the viewport's bottom.
    EXPECT_FLOAT_EQ(scroll().offset(), 1000);
    scroll().ScrollIntoView(*scene().Find("View/Canvas/Viewport/Content/Grid/Item2"));
    EXPECT_FLOAT_EQ(scroll().offset(), 400);
}

TEST_F(ScrollViewTest, TheWindowsMouseAndFingerMovesDragAndItsWheelScrolls) {
    // 768 x 1024 pixels: two screen units a pixel, y down; pixel (384, 512) is the centre.
    Host host(loop(), scene(), HostOptions{VideoMode::Headless, 768, 1024, "test", false});
    ASSERT_NE(host.window(), nullptr);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 384;
    e.button.y = 600;
    host.HandleEvent(e);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.state = SDL_BUTTON_LMASK;
    move.motion.x = 384;
    move.motion.y = 500;  // 100 pixels up: 200 units
    host.HandleEvent(move);
    EXPECT_FLOAT_EQ(scroll().offset(), 200);
    move.motion.state = 0;  // a move without the button held is no drag
    move.motion.y = 400;
    host.HandleEvent(move);
    EXPECT_FLOAT_EQ(scroll().offset(), 200);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.y = 500;
    host.HandleEvent(e);
    EXPECT_TRUE(clicks_.empty());

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    host.HandleEvent(finger);
    finger.type = SDL_FINGERMOTION;
    finger.tfinger.y = 0.4f;  // 102.4 pixels up
    host.HandleEvent(finger);
    EXPECT_NEAR(scroll().offset(), 200 + 204.8f, 0.01f);
    finger.type = SDL_FINGERUP;
    host.HandleEvent(finger);

    // The wheel scrolls the view under the mouse, which the offscreen driver keeps at (0, 0),
    // the screen's top-left corner: above the viewport.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1;
    host.HandleEvent(wheel);
    EXPECT_NEAR(scroll().offset(), 404.8f, 0.01f);
}

using Rgba = std::array<std::uint8_t, 4>;

Rgba At(const Picture& frame, Vec2 screen) {
    const Vec2 px = Letterbox(frame.width(), frame.height()).ToPixels(screen);
    return frame.PixelAt(static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)));
}

Rgba PixelAt(const Picture& frame, int x, int y) {
    return frame.PixelAt(x, y);
}

class ScrollClipRenderTest : public Testing::SceneTest {
  protected:
    Picture Frame(int width, int height) {
        Window window("test", width, height, true);
        EXPECT_TRUE(window.ok());
        Renderer renderer(window, true);
        renderer.background = Colour::White();
        renderer.bars = Colour::Black();
        scene().ApplyLayout();
        renderer.Render(scene());
        return renderer.Capture();
    }
    GameObject& Box(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                    Colour colour) {
        GameObject& o = parent.AddChild(name);
        o.localPosition = {at.x, at.y, 0};
        o.size = size;
        o.AddComponent<Image>().colour = colour;
        return o;
    }
};

TEST_F(ScrollClipRenderTest, DescendantsOfAScrollViewAreCutToItsRectangle) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& viewport = canvas.AddChild("Viewport");
    viewport.size = {800, 800};
    viewport.AddComponent<ScrollView>();
    // Red spills 200 units over the viewport's top; green lies wholly below it.
    Box(viewport, "Red", {0, 300}, {400, 600}, Colour::Hex(0xFF0000));
    Box(viewport, "Green", {0, -700}, {400, 200}, Colour::Hex(0x00FF00));
    Box(canvas, "Blue", {0, 700}, {100, 100}, Colour::Hex(0x0000FF));
    const Picture frame = Frame(768, 1024);
    EXPECT_EQ(At(frame, {0, 350}), (Rgba{255, 0, 0, 255})) << "inside";
    EXPECT_EQ(At(frame, {0, 450}), (Rgba{255, 255, 255, 255})) << "above the viewport";
    EXPECT_EQ(At(frame, {0, -700}), (Rgba{255, 255, 255, 255})) << "below the viewport";
    EXPECT_EQ(At(frame, {0, 700}), (Rgba{0, 0, 255, 255})) << "outside the scroll view: drawn";
}

TEST_F(ScrollClipRenderTest, NothingIsDrawnOnTheBarsOfAWideWindow) {
    GameObject& canvas = MakeView("View", 0);
    // A card slid off the screen to the right, as a segue leaves it.
    Box(canvas, "OffScreen", {1400, 0}, {1536, 2048}, Colour::Hex(0xFF0000));
    Box(canvas, "OnScreen", {0, 0}, {200, 200}, Colour::Hex(0x00FF00));
    // 1600 x 1024: the screen is 768 wide in the middle, bars of 416 on each side.
    const Picture frame = Frame(1600, 1024);
    EXPECT_EQ(PixelAt(frame, 1300, 512), (Rgba{0, 0, 0, 255})) << "right bar";
    EXPECT_EQ(PixelAt(frame, 100, 512), (Rgba{0, 0, 0, 255})) << "left bar";
    EXPECT_EQ(PixelAt(frame, 800, 512), (Rgba{0, 255, 0, 255})) << "the screen";
    EXPECT_EQ(PixelAt(frame, 1180, 512), (Rgba{255, 0, 0, 255})) << "right edge of the screen";
}

TEST_F(ScrollClipRenderTest, ContentFarOutsideTheViewportIsNotDrawnAtAll) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& viewport = canvas.AddChild("Viewport");
    viewport.size = {800, 400};
    auto& scroll = viewport.AddComponent<ScrollView>();
    GameObject& content = viewport.AddChild("Content");
    content.size = {800, 5000};
    scroll.content = &content;
    // 50 rows of 100 units from the content's top; the viewport shows rows 10 to 13.
    for (int i = 0; i < 50; ++i) {
        GameObject& row = Box(content, "Row" + std::to_string(i), {0, 2450.0f - 100.0f * i},
                              {700, 90}, Colour::Hex(i % 2 ? 0xFF0000 : 0x00FF00));
        // A shadow a little below the row, outside its rectangle.
        Box(row, "Shadow", {0, -50}, {700, 20}, Colour::Hex(0x000000));
    }
    scroll.ScrollTo(1000);
    Window window("test", 768, 1024, true);
    Renderer renderer(window, true);
    renderer.background = Colour::White();
    scene().ApplyLayout();
    renderer.Render(scene());
    // Rows 9 to 14 and their shadows (the rows within half a row of the viewport), plus the
    // clear, the backdrop and the clip changes: far fewer than the 100 rectangles held.
    EXPECT_LE(renderer.drawCalls(), 12u + 6u + 6u);
    const Picture frame = renderer.Capture();
    EXPECT_EQ(At(frame, {0, 150}), (Rgba{0, 255, 0, 255})) << "row 10 shows";
    EXPECT_EQ(At(frame, {0, -150}), (Rgba{255, 0, 0, 255})) << "row 13 shows";
}

}  // namespace
