/*
 * Covers moving a focus ring with the keyboard, tapping through it, sharing keys with handlers and
 * text fields, scrolling a list to follow the ring, and the size a window opens at. In the first
 * fixture, SDL events enter through a headless Host, which passes keys to the KeyboardFocus; that
 * in turn taps through the scene's dispatcher, so button handlers record the outcome. The scroll
 * fixture has no host and calls PressKey directly. The ring is placed when a frame runs, so tests
 * that look at its position or pixels run one first.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputDispatcher.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/input/TextField.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/scene/VerticalLayout.h"
#include "support/SceneTest.h"

using namespace Platform;
using Key = KeyboardFocus::Key;

namespace {

// Four buttons in a 2 x 2 grid and a "Back" button above them, on a headless 768 x 1024 host whose
// keyboard is the focus under test.
class KeyboardFocusTest : public Testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        canvas_ = &MakeView("Screen", 0);
        for (const auto& [name, at] :
             std::vector<std::pair<std::string, Vec2>>{{"TopLeft", {-300, 200}},
                                                       {"TopRight", {300, 200}},
                                                       {"BottomLeft", {-300, -200}},
                                                       {"BottomRight", {300, -200}},
                                                       {"Back", {-600, 900}}}) {
            GameObject& b = MakeButton(*canvas_, name, at);
            // Copied into a plain variable because lambdas cannot capture structured bindings
            // before C++20. The loop variable is also gone by the time the handler runs.
            const std::string named = name;
            b.GetComponent<Button>()->onClick.Add([this, named] { clicks.push_back(named); });
        }
        focus_ = &scene().CreateObject("Keys").AddComponent<KeyboardFocus>();
        focus_->backNames = {"Back"};
        host_ = std::make_unique<Host>(loop(), scene(),
                                       HostOptions{VideoMode::Headless, 768, 1024, "test", false});
        ASSERT_NE(host_->window(), nullptr);
        // The host gets a plain pointer to a component that the scene's object carries, so the
        // host must not outlive the scene.
        host_->SetKeyboard(focus_);
        scene().Input().onBack.Add([this] { clicks.push_back("onBack"); });
        loop().RunFrames(1);
    }
    void TearDown() override {
        // Dropped ahead of the scene, since it still points to the KeyboardFocus in it.
        host_.reset();
        SceneTest::TearDown();
    }

    // Goes through the host and not straight to KeyboardFocus, so the translation of SDL key codes
    // is tested too.
    void Press(SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        host_->HandleEvent(e);
    }
    std::string Focused() const {
        GameObject* o = focus_->focused();
        return o ? o->name() : "";
    }

    GameObject* canvas_ = nullptr;
    KeyboardFocus* focus_ = nullptr;
    std::unique_ptr<Host> host_;
    // Button names in click order, with "onBack" added when the back key reaches the dispatcher's
    // own event.
    std::vector<std::string> clicks;
};

// Back stands highest, at y 900, so the first arrow shows the ring there whichever way it points.
// The longest case runs Back, TopLeft, TopRight, BottomRight, BottomLeft: five keys, of which the
// first moves nothing.
TEST_F(KeyboardFocusTest, ArrowsMoveTheRingToTheNearestControlThatWay) {
    struct Case {
        const char* name;
        std::vector<SDL_Keycode> keys;
        const char* focused;
    } cases[] = {
        {"the first arrow only shows the ring, on the top row's first", {SDLK_DOWN}, "Back"},
        {"down from Back", {SDLK_DOWN, SDLK_DOWN}, "TopLeft"},
        {"right along the row", {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT}, "TopRight"},
        {"down then left", {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT}, "BottomLeft"},
        {"nothing further that way keeps the ring", {SDLK_DOWN, SDLK_DOWN, SDLK_LEFT}, "TopLeft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the ring left by the previous case, so each sequence starts again with an arrow
        // that only shows it.
        focus_->PointerUsed();
        for (SDL_Keycode k : c.keys) Press(k);
        EXPECT_EQ(Focused(), c.focused);
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(KeyboardFocusTest, EnterTapsTheRingedControlOnceAndARepeatNever) {
    Press(SDLK_DOWN);
    Press(SDLK_DOWN);
    Press(SDLK_RETURN);
    // A held Enter must not tap again. The keypad's Enter below is a separate press, so three key
    // events make two clicks.
    Press(SDLK_RETURN, true);
    Press(SDLK_KP_ENTER);
    EXPECT_EQ(clicks, (std::vector<std::string>{"TopLeft", "TopLeft"}));
}

TEST_F(KeyboardFocusTest, TheRingIsDrawnAroundTheControlAndHiddenByAPointerPress) {
    Press(SDLK_DOWN);
    Press(SDLK_DOWN);
    // The ring takes its place and size from the control during a frame, so one has to pass after
    // the keys.
    loop().RunFrames(1);
    GameObject* ring = focus_->ring();
    ASSERT_TRUE(ring->activeInHierarchy());
    const Vec2 centre = ring->WorldCentre();
    EXPECT_NEAR(centre.x, -300, 0.5);
    EXPECT_NEAR(centre.y, 200, 0.5);
    // The button is 200 x 100; the ring stands 12 units off it.
    EXPECT_NEAR(ring->size.x, 224, 0.5);
    EXPECT_NEAR(ring->size.y, 124, 0.5);
    // In the frame (half a pixel a unit), at x = -300: the ring's top edge runs from y = 262
    // down 20 units, dark for 4, gold for 12 (pixel rows 383 to 389), dark again; the button's
    // own face below it.
    const Picture frame = host_->renderer()->Capture();
    using Rgba = std::array<std::uint8_t, 4>;
    // Screen x -300 is pixel column 384 - 150 = 234, and row 382 is screen y 260, inside the outer
    // dark band from 262 down to 258.
    EXPECT_EQ(frame.PixelAt(234, 382), (Rgba{0x11, 0x18, 0x27, 255}));
    for (int y = 384; y <= 388; ++y)
        EXPECT_EQ(frame.PixelAt(234, y), (Rgba{0xFF, 0xD2, 0x3F, 255})) << y;
    // Row 412 is screen y 200, the button's centre.
    EXPECT_EQ(frame.PixelAt(234, 412), (Rgba{255, 255, 255, 255}));

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    // Window point (5, 5) is screen point (-758, 1014). Back covers x -700 to -500 and y 850 to
    // 950, so this press touches no button and the list of clicks stays empty.
    down.button.x = 5;
    down.button.y = 5;
    host_->HandleEvent(down);
    loop().RunFrames(1);
    EXPECT_FALSE(ring->activeInHierarchy());
    EXPECT_EQ(focus_->focused(), nullptr);
    // With the ring gone and no confirming names set, Enter has nothing to tap.
    Press(SDLK_RETURN);
    EXPECT_TRUE(clicks.empty());
}

// Enter goes through the same rules as a finger, so whatever would block a tap on the control
// blocks the key as well. The ring is also given up afterwards, so it does not stay on a control
// that cannot be used.
TEST_F(KeyboardFocusTest, KeysDoNothingATapCouldNot) {
    const char* cases[] = {"input switched off", "the button not interactable",
                           "a dialog's backdrop over the screen"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i]);
        // Each case needs an untouched scene, so the fixture is rebuilt by hand. GoogleTest has
        // already called SetUp once and will call TearDown once at the end, which keeps the pairs
        // balanced.
        TearDown();
        SetUp();
        Press(SDLK_DOWN);
        Press(SDLK_DOWN);
        ASSERT_EQ(Focused(), "TopLeft");
        if (i == 0) scene().Input().SetEnabled(false);
        if (i == 1) canvas_->Find("TopLeft")->GetComponent<Button>()->interactable = false;
        if (i == 2) {
            // The veil covers the whole screen at depth 5, over the buttons' 0. It has a graphic
            // but no control, so it swallows the tap meant for TopLeft.
            GameObject& veil = MakeView("Dialog", 5).AddChild("Veil");
            veil.size = {1536, 2048};
            veil.AddComponent<Image>();
        }
        Press(SDLK_RETURN);
        EXPECT_TRUE(clicks.empty());
        EXPECT_EQ(focus_->focused(), nullptr);
    }
}

TEST_F(KeyboardFocusTest, EscapeTapsTheBackControlElseRaisesTheBackKey) {
    // No ring is shown yet: Escape finds its control through backNames, not through the focus.
    Press(SDLK_ESCAPE);
    Press(SDLK_ESCAPE, true);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back"}));
    // With the named control hidden, Escape falls back to the dispatcher's onBack, and SDL's
    // dedicated back key does the same.
    canvas_->Find("Back")->SetActive(false);
    Press(SDLK_ESCAPE);
    Press(SDLK_AC_BACK);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "onBack", "onBack"}));
}

TEST_F(KeyboardFocusTest, EnterWithNoRingPressesTheDialogsConfirmingButton) {
    focus_->confirmNames = {"BottomRight"};
    // There is no ring, so the names in confirmNames decide what Enter taps.
    Press(SDLK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"BottomRight"}));
    Press(SDLK_DOWN);
    Press(SDLK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"BottomRight", "Back"})) << "the ring wins";
    // Takes the ring away again, so the last Enter depends on confirmNames alone. Its one name is
    // hidden by then, and the count stays at two.
    focus_->PointerUsed();
    canvas_->Find("BottomRight")->SetActive(false);
    Press(SDLK_RETURN);
    EXPECT_EQ(clicks.size(), 2u);
}

// A handler returns true to take the input, which keeps it from older handlers and from the ring.
// The newer text handler takes "a" but passes on the accented letter, so the older one sees just
// the latter.
TEST_F(KeyboardFocusTest, HandlersAreAskedNewestFirstAndTheTakerEndsTheSearch) {
    std::vector<std::string> order;
    const int older = focus_->AddTextHandler([&](const std::string& t) {
        order.push_back("older " + t);
        return true;
    });
    const int newer = focus_->AddTextHandler([&](const std::string& t) {
        order.push_back("newer " + t);
        return t == "a";
    });
    const int enter = focus_->AddKeyHandler([&](Key k) {
        order.push_back("key");
        return k == Key::Enter;
    });
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a");
    host_->HandleEvent(text);
    // A character of two bytes in UTF-8 has to arrive whole, in a single call.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");
    host_->HandleEvent(text);
    // The key handler sees this arrow but declines it, so the ring still appears on Back. It then
    // takes the Enter that follows.
    Press(SDLK_DOWN);
    Press(SDLK_RETURN);
    EXPECT_EQ(order, (std::vector<std::string>{"newer a", "newer \xC3\xA9", "older \xC3\xA9", "key",
                                               "key"}));
    // The handler took Enter, so the ringed Back was not tapped.
    EXPECT_TRUE(clicks.empty());
    // Handlers are removed by the number they got when added. The ring is still on Back, so the
    // next Enter finally taps it.
    focus_->RemoveHandler(enter);
    focus_->RemoveHandler(newer);
    focus_->RemoveHandler(older);
    Press(SDLK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back"}));
}

TEST_F(KeyboardFocusTest, AFocusedTextFieldKeepsTheKeysButEscapeStillGoesBack) {
    std::vector<std::string> typed;
    // Would take any text offered to it, so an empty list shows that the focused field was served
    // first.
    focus_->AddTextHandler([&](const std::string& t) {
        typed.push_back(t);
        return true;
    });
    GameObject& fieldObject = canvas_->AddChild("Field");
    TextField& field = fieldObject.AddComponent<TextField>();
    field.label = &fieldObject.AddComponent<Text>();
    field.Focus();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "q");
    host_->HandleEvent(text);
    Press(SDLK_DOWN);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(focus_->focused(), nullptr) << "the arrows were the field's";
    Press(SDLK_ESCAPE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back"}));
    // Once the field lets go, the very same text event reaches the handler.
    field.Blur();
    host_->HandleEvent(text);
    EXPECT_EQ(typed, (std::vector<std::string>{"q"}));
}

// A 1000-unit viewport over ten 200-unit buttons in one column, as the pack list holds its
// tiles: five show at a time.
class KeyboardScrollTest : public Testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        GameObject& canvas = MakeView("View", 0);
        GameObject& viewport = canvas.AddChild("Viewport");
        viewport.size = {1200, 1000};
        // Transparent, so the viewport has a graphic without showing one.
        viewport.AddComponent<Image>().colour = Colour::White().WithAlpha(0);
        scroll_ = &viewport.AddComponent<ScrollView>();
        GameObject& content = viewport.AddChild("Content");
        content.size = {1200, 10};
        content.AddComponent<VerticalLayout>();
        scroll_->content = &content;
        // The content's height comes from its children and not from the 10 set above: ten cells of
        // 200 make 2000, and a viewport of 1000 leaves offsets from 0 to 1000.
        scroll_->fitContent = true;
        GameObject& grid = content.AddChild("Grid");
        grid.size = {1200, 0};
        auto& layout = grid.AddComponent<GridLayout>();
        layout.columnCount = 1;
        layout.cellSize = {1000, 200};
        for (int i = 0; i < 10; ++i) {
            GameObject& b = MakeButton(grid, "Item" + std::to_string(i), {0, 0}, {1000, 180});
            b.GetComponent<Button>()->onClick.Add([this, i] { clicks_.push_back(i); });
        }
        focus_ = &scene().CreateObject("Keys").AddComponent<KeyboardFocus>();
        // Lays the cells out, so the buttons have their real places before the first key.
        loop().Step();
    }
    // The loop steps once after the whole run of keys, so several moves in a row must find the
    // right controls without a frame between them.
    std::string Press(Key key, int times) {
        for (int i = 0; i < times; ++i) focus_->PressKey(key);
        loop().Step();
        return focus_->focused() ? focus_->focused()->name() : "";
    }

    ScrollView* scroll_ = nullptr;
    KeyboardFocus* focus_ = nullptr;
    std::vector<int> clicks_;
};

TEST_F(KeyboardScrollTest, ArrowsPastTheListsEdgeScrollTheNextControlIntoView) {
    // The steps build on each other. Item5 ends at 1200, so it needs offset 200 to fit into 1000;
    // Item9 ends at 2000 and needs 1000. Going up, Item5 starts at exactly 1000 and needs no
    // scrolling, while Item4 starts at 800 and pulls the offset back to that.
    struct Step {
        Key key;
        int times;
        const char* focused;
        float offset;
    } steps[] = {
        {Key::Down, 1, "Item0", 0},    {Key::Down, 4, "Item4", 0},    {Key::Down, 1, "Item5", 200},
        {Key::Down, 4, "Item9", 1000}, {Key::Down, 1, "Item9", 1000}, {Key::Up, 4, "Item5", 1000},
        {Key::Up, 1, "Item4", 800},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focused);
        EXPECT_EQ(Press(step.key, step.times), step.focused);
        EXPECT_FLOAT_EQ(scroll_->offset(), step.offset);
    }
    // Item4 has just been scrolled in, and Enter must tap it at its new place.
    focus_->PressKey(Key::Enter);
    EXPECT_EQ(clicks_, std::vector<int>{4});
}

// The height loses 40 units for the title bar before a 3:4 size is fitted: 1053 leaves 1013, whose
// three quarters round down to 759, and 759 x 1012 results. A remembered size keeps its own shape,
// and each side is cut separately, so 900 x 1200 on 1280 x 700 becomes 900 x 660. An empty
// remembered size means there is none.
TEST(WindowSizeTest, OpensAtTheLargestPortraitSizeOrTheRememberedOneCutToTheScreen) {
    struct Case {
        const char* name;
        Size area, remembered, expected;
    } cases[] = {
        // The usable area holds the window's title bar too, which its size does not count.
        {"a landscape full-HD screen", {1920, 1053}, {}, {759, 1012}},
        {"a narrow tall screen", {600, 1900}, {}, {600, 800}},
        {"exactly 3:4", {768, 1024}, {}, {738, 984}},
        {"remembered and fitting", {1920, 1053}, {500, 900}, {500, 900}},
        {"remembered on a larger screen, cut", {1280, 700}, {900, 1200}, {900, 660}},
        {"remembered 768 x 1024 on a 1024 screen", {1280, 1024}, {768, 1024}, {768, 984}},
        {"remembered too small counts as none", {1920, 1053}, {100, 100}, {759, 1012}},
        {"a tiny screen still gets the minimum", {200, 200}, {}, {240, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Window::OpeningSize(c.area, c.remembered), c.expected);
    }
}

// A HiDPI display has more pixels than window units: drawing follows the pixels, pointer
// events the units, and both land on the same control.
TEST_F(KeyboardFocusTest, AForcedPixelDensityDrawsAtItAndTapsStillLand) {
    // The fixture's host goes first, so two hosts never share the loop and scene. The new one gets
    // no keyboard, as this test sends pointer events only.
    host_.reset();
    HostOptions options{VideoMode::Headless, 384, 512, "test", false};
    // Two pixels per window unit: the window stays 384 x 512 while the drawing surface becomes 768
    // x 1024.
    options.pixelDensity = 2;
    host_ = std::make_unique<Host>(loop(), scene(), options);
    ASSERT_NE(host_->renderer(), nullptr);
    EXPECT_EQ(host_->window()->width(), 384);
    EXPECT_EQ(host_->window()->height(), 512);
    EXPECT_EQ(host_->renderer()->outputWidth(), 768);
    EXPECT_EQ(host_->renderer()->outputHeight(), 1024);
    loop().RunFrames(1);
    const Picture frame = host_->renderer()->Capture();
    EXPECT_EQ(frame.width(), 768);
    EXPECT_EQ(frame.height(), 1024);
    // TopRight's centre: screen (300, 200) is window unit (192 + 300/4, 256 - 200/4).
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // Pointer events stay in window units, four screen units each. Scaling them by the pixel
        // density as well would miss TopRight.
        e.button.x = 192 + 75;
        e.button.y = 256 - 50;
        host_->HandleEvent(e);
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"TopRight"}));
}

}  // namespace
