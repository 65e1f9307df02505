/*
 * Checks that a screenshot poller on a headless host writes each named picture once and in the
 * right frame. The test registers three conditions, two of them reading a shared frame counter,
 * then polls and steps the loop through frames 0 to 60, looking for the files on disk at chosen
 * frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/render/ScreenshotPoller.h"
#include "support/SceneTest.h"

namespace {

using Platform::ScreenshotPoller;

class ScreenshotPollerTest : public Testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        host_ = std::make_unique<Platform::Host>(
            loop(), scene(),
            Platform::HostOptions{Platform::VideoMode::Headless, 0, 0, "shots", false});
        ASSERT_NE(host_->renderer(), nullptr);
        dir_ = shotsTemp_.path() / "shots";
    }
    void TearDown() override {
        // The host was built on the base fixture's loop and scene, so it goes before the base
        // tears down.
        host_.reset();
        SceneTest::TearDown();
    }
    bool Saved(const char* name) const { return std::filesystem::exists(dir_ / name); }

    Testing::TempDir shotsTemp_;
    std::filesystem::path dir_;
    std::unique_ptr<Platform::Host> host_;
};

// Frames of 1/60 s: a plain shot lands in the frame its condition first holds, a held one that
// many seconds later (never in the first frame), and each only once.
TEST_F(ScreenshotPollerTest, EachShotLandsOnceInTheFrameItsHoldEnds) {
    ScreenshotPoller shots(*host_, loop(), dir_);
    int frame = 0;
    int asked = 0;
    shots.Add("at-ten", [&] { return frame >= 10; });
    shots.Add(
        "held",
        [&] {
            ++asked;
            return frame >= 20;
        },
        0.5);
    shots.Add("never", [] { return false; });
    struct Expect {
        int frame;
        bool atTen, held;
    };
    // at-ten is removed once seen, so a second shot of it would show.
    const Expect expected[] = {{9, false, false},
                               {10, true, false},
                               {20, false, false},
                               {49, false, false},
                               {50, false, true}};
    // Walks expected alongside the loop, so its rows must stay in rising frame order; a row out of
    // order would leave itself and those after it unchecked.
    std::size_t next = 0;
    for (frame = 0; frame <= 60; ++frame) {
        // Polling comes before the step, so the held condition first holds at frame 20 and its 0.5
        // s, 30 frames, ends at frame 50.
        shots.Poll();
        if (next < std::size(expected) && expected[next].frame == frame) {
            EXPECT_EQ(Saved("at-ten.png"), expected[next].atTen) << "frame " << frame;
            EXPECT_EQ(Saved("held.png"), expected[next].held) << "frame " << frame;
            ++next;
        }
        if (frame == 10) std::filesystem::remove(dir_ / "at-ten.png");
        loop().Step();
    }
    EXPECT_FALSE(Saved("at-ten.png")) << "taken again";
    EXPECT_FALSE(Saved("never.png"));
    // Asked once in each of frames 0 to 20, which makes 21.
    EXPECT_EQ(asked, 21) << "a held condition is asked only until it first holds";
}

}  // namespace
