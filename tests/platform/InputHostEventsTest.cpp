/*
 * Feeds hand-made SDL events to a headless Host and checks what comes out in the scene: clicks,
 * the back key, the quit request, a drawn frame and the kind of sound player. The fixture puts one
 * button at the centre of the screen and builds the host over the same loop and scene. Events go
 * straight into HandleEvent, so neither a real pointer nor SDL's event queue is involved.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/NullSoundPlayer.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

// The host on the offscreen driver: a 768 x 1024 window, so window point (384, 512) is the
// screen's centre.
class InputHostEventsTest : public Testing::SceneTest {
  protected:
    // The base set-up comes first because the loop and scene handed to the host come from it. A
    // failed ASSERT here makes GoogleTest skip the test body, so the tests can use the window
    // unchecked.
    void SetUp() override {
        SceneTest::SetUp();
        GameObject& canvas = MakeView("View", 0);
        GameObject& button = MakeButton(canvas, "Okay", {0, 0}, {400, 200});
        button.GetComponent<Button>()->onClick.Add([this] { ++clicks; });
        host_ = std::make_unique<Host>(loop(), scene(),
                                       HostOptions{VideoMode::Headless, 768, 1024, "test", false});
        ASSERT_NE(host_->window(), nullptr);
    }
    void TearDown() override {
        // The host was built on the loop and scene, so it goes before the base class takes those
        // down.
        host_.reset();
        SceneTest::TearDown();
    }

    // Coordinates are window units. The which value tells a real mouse from the mouse events SDL
    // makes up for a touch, which carry SDL_TOUCH_MOUSEID.
    SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // SDL gives finger positions as fractions of the window, so (0.5, 0.5) is window point (384,
    // 512), the middle of the button.
    SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    std::unique_ptr<Host> host_;
    int clicks = 0;
};

// One window unit is two screen units here. The release at (390, 515) is screen point (12, -6),
// still on the button, while (10, 10) is (-748, 1004), far off it. Touch echoes must be dropped,
// or one touch would click twice: once as a finger and once as a mouse.
TEST_F(InputHostEventsTest, PointerEventsBecomeTapsAndTouchEchoesAreIgnored) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        int clicks;
    } cases[] = {
        {"mouse press and release on the button",
         {Mouse(SDL_MOUSEBUTTONDOWN, 384, 512), Mouse(SDL_MOUSEBUTTONUP, 390, 515)},
         1},
        {"mouse echo of a touch",
         {Mouse(SDL_MOUSEBUTTONDOWN, 384, 512, SDL_TOUCH_MOUSEID),
          Mouse(SDL_MOUSEBUTTONUP, 384, 512, SDL_TOUCH_MOUSEID)},
         0},
        {"finger down and up on the button",
         {Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 7), Finger(SDL_FINGERUP, 0.5f, 0.5f, 7)},
         1},
        {"a second finger while the first is down",
         {Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 1), Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 2),
          Finger(SDL_FINGERUP, 0.5f, 0.5f, 2), Finger(SDL_FINGERUP, 0.9f, 0.9f, 1)},
         0},
        {"released away from the button",
         {Mouse(SDL_MOUSEBUTTONDOWN, 384, 512), Mouse(SDL_MOUSEBUTTONUP, 10, 10)},
         0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        for (const SDL_Event& e : c.events) host_->HandleEvent(e);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // The cases share one scene, so a press left open would make the next case's first touch
        // count as a second finger.
        EXPECT_FALSE(scene().Input().pressing()) << c.name << ": every press ended";
    }
}

TEST_F(InputHostEventsTest, EscapeIsTheBackKeyAndClosingTheWindowQuits) {
    int backs = 0;
    scene().Input().onBack.Add([&] { ++backs; });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    host_->HandleEvent(key);
    // The same event is sent again, now marked as the repeat SDL sends while a key is held.
    key.key.repeat = 1;
    host_->HandleEvent(key);
    EXPECT_EQ(backs, 1) << "a held key is one press";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    host_->HandleEvent(quit);
    // The event only asks the loop to quit; the host and scene remain usable until the fixture
    // takes them down.
    EXPECT_TRUE(loop().QuitRequested());
}

TEST_F(InputHostEventsTest, HostDrawsEachFrameAndRecordsSoundWithoutADevice) {
    // A frame has to be run before there is a picture to capture.
    loop().Step();
    const Picture frame = host_->renderer()->Capture();
    // Checked fatally, since the pixel read next is the button's centre only in a picture of this
    // size.
    ASSERT_EQ(frame.width(), 768);
    EXPECT_EQ(frame.PixelAt(384, 512), (std::array<std::uint8_t, 4>{255, 255, 255, 255}))
        << "the white button";
    EXPECT_NE(dynamic_cast<NullSoundPlayer*>(&host_->sound()), nullptr);
}

}  // namespace
