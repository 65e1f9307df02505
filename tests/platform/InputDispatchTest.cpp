/*
 * Checks which control a tap reaches, when a press counts as a click, and how window points turn
 * into screen units. The dispatch tests build small scenes with the SceneTest helpers, change
 * them, and drive the scene's InputDispatcher by point, by object, or by separate press and
 * release. Click handlers write into the fixture or into locals, and the tests compare those
 * records with the object the dispatcher returned. Destroy is deferred, so a test steps the loop
 * before it expects an object to be gone. The letterbox test needs no scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Letterbox.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

// Two views over each other: "Dialog" (depth 4, made first) with button Okay inside a "Row",
// over "Board" (depth 3) with button Play. Both buttons cover the screen's centre.
class InputDispatchTest : public Testing::SceneTest {
  protected:
    // Non-owning pointers into the current scene. The next Build() replaces that scene, so a Views
    // must not be used past it.
    struct Views {
        GameObject* dialogCanvas;
        GameObject* row;
        GameObject* okay;
        GameObject* boardCanvas;
        GameObject* play;
    };

    // Replaces the fixture's scene with a fresh one on the same loop, so a table of cases can call
    // it repeatedly without one case's changes reaching the next. The record of clicks is emptied
    // too.
    Views Build() {
        clicked.clear();
        scene_ = std::make_unique<Scene>(loop());
        Views v{};
        v.dialogCanvas = &MakeView("Dialog", 4);
        v.row = &v.dialogCanvas->AddChild("Row");
        v.row->size = {1536, 400};
        v.okay = &MakeButton(*v.row, "Okay", {0, 0}, {400, 200});
        v.boardCanvas = &MakeView("Board", 3);
        v.play = &MakeButton(*v.boardCanvas, "Play", {0, 0}, {400, 200});
        for (GameObject* b : {v.okay, v.play}) {
            // The pointer b is captured by value because v is a local that is gone when the
            // handler runs. The handler reads the name at click time, so the button must still
            // exist then.
            b->GetComponent<Button>()->onClick.Add([this, b] { clicked.push_back(b->name()); });
        }
        return v;
    }

    // Names of the clicked buttons in click order. A button clicked twice appears twice.
    std::vector<std::string> clicked;
};

// Each case alters a fresh pair of views and taps once. Okay and Play each span x -200 to 200 and
// y -100 to 100, so the point (200, 100) is a corner and counts as inside. Turned by 90 degrees,
// Okay spans x -100 to 100 and y -200 to 200: (0, 180) then hits Okay alone, while (180, 0) misses
// it and falls through to Play.
TEST_F(InputDispatchTest, TapGoesToTheTopMostEligibleControl) {
    struct Case {
        const char* name;
        std::function<void(Views&)> setup;
        Vec2 point;
        const char* expected;  // "" for no control
    } cases[] = {
        {"the upper view's button", [](Views&) {}, {0, 0}, "Okay"},
        {"upper button hidden: the view below",
         [](Views& v) { v.okay->SetActive(false); },
         {0, 0},
         "Play"},
        {"upper button's parent at scale 0",
         [](Views& v) {
             // Flattening the parent leaves the button active but with no area on screen, so it
             // must neither take the tap nor shield Play.
             v.row->localScale = {0, 0, 1};
         },
         {0, 0},
         "Play"},
        {"upper button not interactable: swallowed",
         [](Views& v) { v.okay->GetComponent<Button>()->interactable = false; },
         {0, 0},
         ""},
        // A screen fading in (or holding taps back) shields what lies under its graphics.
        {"upper view's tap receiver off: its button swallows the tap",
         [](Views& v) { v.dialogCanvas->GetComponent<Raycaster>()->enabled = false; },
         {0, 0},
         ""},
        {"upper view's tap receiver off and at alpha 0: still swallowed",
         [](Views& v) {
             v.dialogCanvas->GetComponent<Raycaster>()->enabled = false;
             // Being invisible does not lift the shield: the button's graphic still lies under the
             // point, so Play must stay out of reach.
             v.dialogCanvas->GetComponent<CanvasGroup>()->alpha = 0;
         },
         {0, 0},
         ""},
        {"upper view's tap receiver off, nothing of it under the point: the view below",
         [](Views& v) {
             v.dialogCanvas->GetComponent<Raycaster>()->enabled = false;
             // With Okay inactive, the upper view has no graphic left at the centre; Row has a
             // size but no Image, so it shields nothing.
             v.okay->SetActive(false);
         },
         {0, 0},
         "Play"},
        {"taps held back by a live holder",
         [](Views& v) { v.okay->scene().Input().Hold(v.row->id()); },
         {0, 0},
         ""},
        {"the holder let go",
         [](Views& v) {
             // The same id holds twice and lets go once, and taps flow again. Holds are therefore
             // kept per holder and not counted, so a repeated Hold needs no matching number of
             // LetGo calls.
             v.okay->scene().Input().Hold(v.row->id());
             v.okay->scene().Input().Hold(v.row->id());
             v.okay->scene().Input().LetGo(v.row->id());
         },
         {0, 0},
         "Okay"},
        {"the holder destroyed without letting go",
         [this](Views& v) {
             GameObject& holder = v.boardCanvas->AddChild("Holder");
             v.okay->scene().Input().Hold(holder.id());
             // A hold must not outlive its holder, or taps would stay blocked for good. Destroy
             // only marks the object; the loop step below carries the removal out.
             Destroy(holder);
             loop().Step();
         },
         {0, 0},
         "Okay"},
        {"depths 3 and 4 swapped",
         [](Views& v) { v.play->scene().Find("Board")->GetComponent<Camera>()->depth = 5; },
         {0, 0},
         "Play"},
        {"a higher layer takes taps first whatever the depths",
         [](Views& v) {
             // Layer is compared before depth: Board on layer 1 beats Dialog even at depth
             // 1000000.
             v.play->scene().Find("Board")->GetComponent<Camera>()->layer = 1;
             v.okay->scene().Find("Dialog")->GetComponent<Camera>()->depth = 1e6f;
         },
         {0, 0},
         "Play"},
        {"within a layer depth still decides",
         [](Views& v) {
             // With both cameras on layer 1 the depths decide again, and Dialog's 4 beats Board's
             // 3.
             v.play->scene().Find("Board")->GetComponent<Camera>()->layer = 1;
             v.okay->scene().Find("Dialog")->GetComponent<Camera>()->layer = 1;
         },
         {0, 0},
         "Okay"},
        {"dispatcher switched off",
         [](Views& v) { v.okay->scene().Input().SetEnabled(false); },
         {0, 0},
         ""},
        {"upper view group not interactable",
         [](Views& v) { v.dialogCanvas->GetComponent<CanvasGroup>()->interactable = false; },
         {0, 0},
         ""},
        {"upper view group lets taps through",
         [](Views& v) { v.dialogCanvas->GetComponent<CanvasGroup>()->blocksRaycasts = false; },
         {0, 0},
         "Play"},
        {"upper view's camera off",
         [](Views& v) { v.okay->scene().Find("Dialog")->GetComponent<Camera>()->enabled = false; },
         {0, 0},
         "Play"},
        {"upper view's canvas off",
         [](Views& v) { v.dialogCanvas->GetComponent<Canvas>()->enabled = false; },
         {0, 0},
         "Play"},
        {"upper image not a tap target",
         [](Views& v) { v.okay->GetComponent<Image>()->raycastTarget = false; },
         {0, 0},
         "Play"},
        {"beside both buttons", [](Views&) {}, {600, 600}, ""},
        {"on the edge of both", [](Views&) {}, {200, 100}, "Okay"},
        {"inside the turned button only",
         [](Views& v) { v.okay->localRotation = 90; },
         {0, 180},
         "Okay"},
        {"inside the turned button's old outline only",
         [](Views& v) { v.okay->localRotation = 90; },
         {180, 0},
         "Play"},
        {"a backdrop without a control swallows the tap",
         [](Views& v) {
             GameObject& backdrop = v.dialogCanvas->AddChild("Backdrop");
             backdrop.size = {1536, 2048};
             backdrop.AddComponent<Image>();
             // Placed behind its sibling Row, as a real backdrop would be. Okay is then switched
             // off so that the backdrop itself is the topmost graphic hit; having no control, it
             // ends the search instead of passing the tap to Play.
             backdrop.SetAsFirstSibling();
             v.okay->SetActive(false);
         },
         {0, 0},
         ""},
    };
    for (const Case& c : cases) {
        Views v = Build();
        c.setup(v);
        // Tap gives back the control it clicked, or null when the tap reached none.
        GameObject* got = scene().Input().Tap(c.point);
        const std::string gotName = got ? got->name() : "";
        EXPECT_EQ(gotName, c.expected) << c.name;
        if (*c.expected) {
            // Comparing the whole vector catches a second click, or a click on the other view, as
            // well as a missing one. The returned object alone would show neither.
            EXPECT_EQ(clicked, std::vector<std::string>{c.expected}) << c.name;
        } else {
            EXPECT_TRUE(clicked.empty()) << c.name;
        }
    }
}

// The label is a tap target itself and has no control of its own, so the dispatcher has to climb
// from the hit graphic to the parent that carries the Button.
TEST_F(InputDispatchTest, TapOnAButtonsLabelClicksTheButton) {
    Views v = Build();
    GameObject& label = v.okay->AddChild("Label");
    Text& text = label.AddComponent<Text>();
    text.text = "Okay";
    text.raycastTarget = true;
    label.size = {100, 50};
    EXPECT_EQ(scene().Input().TapObject(label), v.okay);
    EXPECT_EQ(clicked, std::vector<std::string>{"Okay"});
}

// The second argument identifies the touch. The first touch to press owns the dispatcher until its
// release, and a click needs that release to land on the pressed control.
TEST_F(InputDispatchTest, PressAndReleaseMustMeetOnTheSameControlOneTouchAtATime) {
    Views v = Build();
    InputDispatcher& input = scene().Input();
    input.Press({0, 0}, 1);
    input.Release({900, 900}, 1);
    EXPECT_TRUE(clicked.empty()) << "released off the button";

    v.okay->localPosition = {0, 400, 0};  // apart: Okay above, Play at the centre
    input.Press({0, 400}, 1);
    // The point lies over Play, so a null result comes from the touch being the second one and not
    // from an empty spot. Its release must also leave touch 1's press intact, which the release
    // after it proves.
    EXPECT_EQ(input.Press({0, 0}, 2), nullptr) << "a second finger is ignored";
    EXPECT_EQ(input.Release({0, 0}, 2), nullptr);
    EXPECT_EQ(input.Release({0, 400}, 1), v.okay);
    EXPECT_EQ(clicked, std::vector<std::string>{"Okay"});

    input.Press({0, 0}, 1);
    input.SetEnabled(false);
    // Enabled again before the release, so that the null result can only come from the forgotten
    // press and not from a dispatcher that is still off.
    input.SetEnabled(true);
    EXPECT_EQ(input.Release({0, 0}, 1), nullptr) << "switching off forgets the press";
    EXPECT_EQ(clicked.size(), 1u);
}

// Destroying the button inside its own click must leave it usable until the loop steps, since the
// handler and the dispatcher are still working with it.
TEST_F(InputDispatchTest, HandlerMayDestroyItsOwnButton) {
    Views v = Build();
    // Taken beforehand, because v.okay dangles after the step and only the id can still be looked
    // up.
    const std::uint64_t id = v.okay->id();
    int clicks = 0;
    v.okay->GetComponent<Button>()->onClick.Add([&, okay = v.okay] {
        ++clicks;
        Destroy(*okay);
        okay->GetComponent<Image>()->colour = Colour::Black();  // still there until Cleanup
    });
    // The returned pointer may be compared here because the destruction is still pending.
    EXPECT_EQ(scene().Input().TapObject(*v.okay), v.okay);
    EXPECT_NE(scene().FindById(id), nullptr);
    loop().Step();
    EXPECT_EQ(scene().FindById(id), nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene().Input().Tap({0, 0}), v.play) << "the tap now reaches the view below";
}

TEST_F(InputDispatchTest, ToggleFlipsAndReportsItsNewState) {
    GameObject& canvas = MakeView("Settings", 1);
    GameObject& sound = canvas.AddChild("Sound");
    sound.size = {300, 100};
    sound.AddComponent<Image>();
    Toggle& toggle = sound.AddComponent<Toggle>();
    GameObject& check = sound.AddChild("Check");
    toggle.graphic = &check.AddComponent<Image>();
    // Starts the toggle on without a report, so the first tap switches it off and the second on
    // again, giving false, then true.
    toggle.SetIsOnWithoutNotify(true);
    std::vector<bool> reported;
    toggle.onValueChanged.Add([&](bool on) { reported.push_back(on); });
    scene().Input().TapObject(sound);
    scene().Input().TapObject(sound);
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
    // The tick graphic follows the state, and after two taps the toggle is back on.
    EXPECT_TRUE(toggle.graphic->enabled);
    toggle.SetIsOn(true);
    EXPECT_EQ(reported.size(), 2u) << "no report without a change";
}

TEST_F(InputDispatchTest, TapObjectAimsAtLaidOutCells) {
    GameObject& canvas = MakeView("Board", 1);
    GameObject& pool = canvas.AddChild("Pool");
    pool.size = {1200, 300};
    GridLayout& grid = pool.AddComponent<GridLayout>();
    grid.cellSize = {100, 100};
    grid.columnCount = 4;
    std::vector<int> tapped;
    for (int i = 0; i < 7; ++i) {
        // The buttons are all created at one position, so without a layout pass a tap aimed at any
        // of them would land on whichever lies on top. Seven cells in four columns fill two rows,
        // and the two tapped cells lie in different ones.
        GameObject& cell = MakeButton(pool, "Letter" + std::to_string(i), {0, 0});
        cell.GetComponent<Button>()->onClick.Add([&tapped, i] { tapped.push_back(i); });
    }
    // Positions are only known after layout; TapObject lays out first.
    scene().Input().TapObject(pool.GetChild(5));
    scene().Input().TapObject(pool.GetChild(2));
    EXPECT_EQ(tapped, (std::vector<int>{5, 2}));
}

// Switching the dispatcher off stops taps alone; the back key takes a separate way and must still
// be heard.
TEST_F(InputDispatchTest, BackKeyArrivesEvenWhileTapsAreOff) {
    int backs = 0;
    scene().Input().onBack.Add([&] { ++backs; });
    scene().Input().SetEnabled(false);
    scene().Input().PressBack();
    EXPECT_EQ(backs, 1);
}

// The screen is 1536 x 2048 units with its origin in the centre and y upwards, while pixels start
// at the top left with y downwards. In a 1000 x 1000 window the height limits the scale to 1000 /
// 2048, so the picture is 750 pixels wide between bars of 125, and pixel x 125 is screen x -768.
// In a 768 x 1500 window the picture is 1024 high, leaving bars of 238, so y 100 misses it.
TEST(LetterboxTest, MapsWindowPointsToScreenUnitsAndRejectsTheBars) {
    struct Case {
        const char* name;
        int w, h;
        Vec2 pixel;
        bool inside;
        Vec2 screen;
    } cases[] = {
        {"exact half size, centre", 768, 1024, {384, 512}, true, {0, 0}},
        {"exact half size, top-left", 768, 1024, {0, 0}, true, {-768, 1024}},
        {"square window, bars left and right: left edge of the screen",
         1000,
         1000,
         {125, 0},
         true,
         {-768, 1024}},
        {"square window, centre", 1000, 1000, {500, 500}, true, {0, 0}},
        {"square window, on the left bar", 1000, 1000, {100, 500}, false, {}},
        {"wide short window, bottom-right of the screen",
         2000,
         1024,
         {1384, 1024},
         true,
         {768, -1024}},
        {"tall thin window, bar above", 768, 1500, {384, 100}, false, {}},
    };
    for (const Case& c : cases) {
        const Letterbox box(c.w, c.h);
        const auto screen = box.ToScreen(c.pixel);
        ASSERT_EQ(screen.has_value(), c.inside) << c.name;
        // A point on a bar has no screen position, so there is nothing to compare or map back.
        if (!screen) continue;
        EXPECT_NEAR(screen->x, c.screen.x, 0.01) << c.name;
        EXPECT_NEAR(screen->y, c.screen.y, 0.01) << c.name;
        // Mapping back must give the pixel again, which catches an offset or a sign used in one
        // direction only.
        const Vec2 back = box.ToPixels(*screen);
        EXPECT_NEAR(back.x, c.pixel.x, 0.01) << c.name << " (round trip)";
        EXPECT_NEAR(back.y, c.pixel.y, 0.01) << c.name << " (round trip)";
    }
}

}  // namespace
