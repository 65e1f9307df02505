/*
 * Checks that taps and progress reach the picture itself, not just the scene's state. The demo
 * scene is built, two letter tiles are tapped through the input dispatcher, and a headless frame
 * is saved and loaded back. Points are chosen in scene coordinates and turned into pixels by the
 * Letterbox, so the checks need no fixed pixel positions. The host draws the scene, so it is
 * created after it and released before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "DemoScene.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Image.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"

using namespace Platform;

namespace {

class HostDemoTest : public Testing::GameTest {
  protected:
    void TearDown() override {
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    Testing::ScreenShots shots_;
};

// A point inside a tile but clear of its letter and its rounded corners.
Vec2 BesideTheGlyph(const GameObject& tile) {
    // The offset is in scene units, before any conversion to pixels.
    const Vec2 c = tile.WorldCentre();
    return {c.x - 70, c.y};
}

TEST_F(HostDemoTest, TappedTilesTurnGreenInTheSavedFrame) {
    scene_ = std::make_unique<Scene>(loop());
    const Demo::DemoScene demo = Demo::BuildDemoScene(*scene_);
    host_ = std::make_unique<Host>(loop(), *scene_,
                                   HostOptions{VideoMode::Headless, 0, 0, "demo", false});
    ASSERT_NE(host_->renderer(), nullptr);

    loop().RunFor(0.5);
    // TapObject returns the object that took the tap, so anything lying over the tile would fail
    // here rather than as a wrong colour later.
    ASSERT_EQ(scene_->Input().TapObject(*demo.letters[2]), demo.letters[2]);
    ASSERT_EQ(scene_->Input().TapObject(*demo.letters[9]), demo.letters[9]);
    loop().RunFor(1.0);  // the bar is half full at 1.5 s

    const auto path = shots_.Path("host-demo.png");
    ASSERT_TRUE(host_->SaveScreenshot(path));
    shots_.Publish("host-demo.png");
    const auto frame = Picture::Load(path);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), 768) << "headless frames are half the reference screen";
    const Letterbox box(frame->width(), frame->height());
    const auto at = [&](Vec2 screen) {
        const Vec2 px = box.ToPixels(screen);
        return frame->PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
    };
    const auto expect = [&](Vec2 screen, Colour colour, const char* what) {
        // Colour parts from 0 to 1 are scaled to 0 to 255 and may differ by 3: a part of 0.5
        // rounds to 128, so 125 to 131 passes.
        const auto got = at(screen);
        const float want[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], std::lround(want[i] * 255), 3)
                << what << ": got (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2])
                << ")";
        }
    };
    expect(BesideTheGlyph(*demo.letters[2]), Demo::TappedColour, "tapped tile 2");
    expect(BesideTheGlyph(*demo.letters[9]), Demo::TappedColour, "tapped tile 9");
    expect(BesideTheGlyph(*demo.letters[3]), Demo::TileColour, "untouched tile 3");
    expect(BesideTheGlyph(*demo.letters[8]), Demo::TileColour, "untouched tile 8");

    const float fill = demo.progressFill->GetComponent<Image>()->fillAmount;
    EXPECT_NEAR(fill, 0.5, 0.01);
    const Vec2 bar = demo.progressFill->WorldCentre();
    expect({bar.x - 300, bar.y}, Demo::BarColour, "filled part of the bar");
    // Index 1 is the green channel.
    EXPECT_LT(at({bar.x + 300, bar.y})[1], 100) << "unfilled part of the bar";
}

}  // namespace
