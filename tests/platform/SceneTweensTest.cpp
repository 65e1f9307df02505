/*
 * Checks tweens on scene objects by stepping a 60-frame loop and reading the object back. A call
 * such as MoveLocalX returns a handle on which delay, ease and callbacks are set before the next
 * frame runs; the start value is read when the delay ends. For reduced motion, Play runs each
 * listed case once plain and once reduced, recording the value and the object's fade in the update
 * callback. Comparing the two runs frame by frame shows the same timing, while the reduced one
 * jumps between end values and covers the jump by dimming.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/loop/Loop.h"
#include "platform/scene/SceneTweens.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

class SceneTweensTest : public Testing::SceneTest {};

TEST_F(SceneTweensTest, MoveStartsFromWhereTheObjectIsWhenItsDelayEnds) {
    GameObject& content = scene().CreateObject("ViewContent");
    content.localPosition = {100, 7, 0};
    std::vector<float> seen;
    int completions = 0;
    // Had the start been taken at this call, halfway would be (100 + 300) / 2 = 200; taken when
    // the delay ends it is (200 + 300) / 2 = 250, which tells the two apart.
    SceneTweens::MoveLocalX(content, 300, 0.5)
        .SetDelay(0.25)
        .SetEase(Ease::Linear)
        .OnUpdate([&](double) { seen.push_back(content.localPosition.x); })
        .OnComplete([&] { ++completions; });
    loop().RunFrames(6);            // 0.1 s: still waiting
    content.localPosition.x = 200;  // moved by someone else meanwhile
    loop().RunFor(0.4);             // t = 0.5: half of the tween's 0.5 s after its 0.25 s delay
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.front(), 200) << "start read when the tween starts";
    EXPECT_NEAR(content.localPosition.x, 250, 1e-3) << "halfway";
    EXPECT_EQ(content.localPosition.y, 7) << "y untouched";
    loop().RunFor(1);
    EXPECT_EQ(content.localPosition.x, 300);
    EXPECT_EQ(completions, 1);
}

TEST_F(SceneTweensTest, KillingOrDestroyingTheObjectEndsItsTweens) {
    GameObject& a = scene().CreateObject("A");
    GameObject& b = scene().CreateObject("B");
    int completions = 0;
    SceneTweens::Scale(a, 2.0f, 1).OnComplete([&] { ++completions; });
    SceneTweens::MoveLocal(b, {50, 60, 0}, 1).OnComplete([&] { ++completions; });
    SceneTweens::Rotate(b, 90, 1).OnComplete([&] { ++completions; });
    loop().RunFor(0.2);
    // Takes effect at once, so the scale can be read straight after; the tweens of b end through
    // its destruction during the run below. Neither way counts as completing.
    KillTweens(&a);
    const Vec3 frozen = a.localScale;
    Destroy(b);
    loop().RunFor(2);
    EXPECT_EQ(a.localScale, frozen);
    EXPECT_GT(frozen.x, 1);
    EXPECT_LT(frozen.x, 2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(loop().GetTweens().Count(), 0u);
}

TEST_F(SceneTweensTest, AlphaGoesToTheViewGroupElseTheImage) {
    GameObject& overlay = scene().CreateObject("Black");
    Image& image = overlay.AddComponent<Image>();
    image.colour = Colour::Black().WithAlpha(0);
    SceneTweens::Alpha(overlay, 0.7f, 0.5).SetEase(Ease::InOutCubic);
    GameObject& view = scene().CreateObject("View");
    view.AddComponent<Image>();
    CanvasGroup& group = view.AddComponent<CanvasGroup>();
    SceneTweens::Alpha(view, 0, 0.5);
    loop().RunFor(0.25);
    EXPECT_NEAR(image.colour.a, 0.35, 1e-3) << "cubic in-out is half way at half time";
    loop().RunFor(0.3);
    EXPECT_FLOAT_EQ(image.colour.a, 0.7f);
    EXPECT_EQ(image.colour.r, 0) << "only alpha changes";
    EXPECT_EQ(group.alpha, 0);
    EXPECT_EQ(view.GetComponent<Image>()->colour.a, 1) << "the group took it, not the image";
}

TEST_F(SceneTweensTest, WorldMoveLandsOnTheTargetWhateverTheParentsScale) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& header = canvas.AddChild("Header");
    header.localScale = {0.5f, 0.5f, 1};
    header.localPosition = {300, 800, 0};
    GameObject& coin = header.AddChild("Coin");
    // The target is in world units, but the coin sits under a header at half scale, so its local
    // position has to come out different from the target.
    SceneTweens::Move(coin, {-500, -900, 0}, 0.4);
    loop().RunFor(0.5);
    EXPECT_NEAR(coin.WorldPosition().x, -500, 1e-3);
    EXPECT_NEAR(coin.WorldPosition().y, -900, 1e-3);
}

}  // namespace

// Reduced motion: the same tweens, frame for frame, but nothing travels or grows on screen.
enum class Shows { Travel, Grow, Shrink, Dims };

// One tween to play in both modes. start makes it on a fresh object, value reads the one number it
// changes, and from and to are that number's ends, the two values a reduced run may show.
struct MotionCase {
    const char* name;
    Vec3 startScale;
    std::function<SceneTweenRef(GameObject&)> start;
    std::function<float(const GameObject&)> value;  // what the tween changes
    float from, to;
    Shows shows;
};

// fade is 1 when the object is fully seen and falls towards 0 as it is dimmed; frame is absolute
// while recording and made relative to the start afterwards.
struct Frame {
    std::int64_t frame;
    double progress;  // as the tween's own update callback sees it
    float value;
    float fade;
};

struct Played {
    std::vector<Frame> frames;
    std::int64_t completedAt = -1;
};

class ReducedMotionTest : public Testing::SceneTest {
  protected:
    // Makes a fresh object, so nothing carries over from the other mode, and sets the mode before
    // the tween is made. The callbacks hold references to locals of this method, so the tween has
    // to be over on return: 0.1 s of delay plus 0.5 s of tween fits in the 1 s run.
    Played Play(const MotionCase& c, bool reduced) {
        loop().GetTweens().SetReducedMotion(reduced);
        GameObject& object = scene().CreateObject(c.name);
        object.localScale = c.startScale;
        Played run;
        c.start(object)
            .SetDelay(0.1)
            .SetEase(Ease::InOutCubic)
            .OnUpdate([&](double t) {
                run.frames.push_back(
                    {loop().FrameCount(), t, c.value(object), loop().GetTweens().FadeOf(&object)});
            })
            .OnComplete([&] { run.completedAt = loop().FrameCount(); });
        const std::int64_t started = loop().FrameCount();
        loop().RunFor(1.0);
        EXPECT_FLOAT_EQ(c.value(object), c.to) << "lands on its end value";
        EXPECT_FLOAT_EQ(loop().GetTweens().FadeOf(&object), 1) << "no dimming left behind";
        // Both runs share one loop whose frame count goes on, so frames are counted from each
        // run's start to be comparable.
        for (Frame& f : run.frames) f.frame -= started;
        run.completedAt -= started;
        Destroy(object);
        loop().Step();
        return run;
    }
};

TEST_F(ReducedMotionTest, MovesAndSizeChangesBecomeFadesOnTheSameFrames) {
    const auto x = [](const GameObject& o) { return o.localPosition.x; };
    const auto sx = [](const GameObject& o) { return o.localScale.x; };
    const MotionCase cases[] = {
        {"slide",
         {1, 1, 1},
         [](GameObject& o) { return SceneTweens::MoveLocalX(o, 300, 0.5); },
         x,
         0,
         300,
         Shows::Travel},
        {"flight",
         {1, 1, 1},
         [](GameObject& o) {
             return SceneTweens::Move(o, {300, 0, 0}, 0.5);
         },
         x,
         0,
         300,
         Shows::Travel},
        {"grow",
         {0, 0, 0},
         [](GameObject& o) { return SceneTweens::Scale(o, 1.0f, 0.5); },
         sx,
         0,
         1,
         Shows::Grow},
        {"shrink",
         {1, 1, 1},
         [](GameObject& o) { return SceneTweens::Scale(o, 0.0f, 0.5); },
         sx,
         1,
         0,
         Shows::Shrink},
        {"pulse",
         {1, 1, 1},
         [](GameObject& o) { return SceneTweens::Scale(o, 1.2f, 0.5); },
         sx,
         1,
         1.2f,
         Shows::Dims},
        {"turn",
         {1, 1, 1},
         [](GameObject& o) { return SceneTweens::Rotate(o, 90, 0.5); },
         [](const GameObject& o) { return o.localRotation; },
         0,
         90,
         Shows::Dims},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Played moving = Play(c, false);
        const Played still = Play(c, true);
        // 0.5 s is 30 steps, and writing both ends makes 31 frames, with indexes 0 to 30 and the
        // midpoint at 15.
        ASSERT_EQ(moving.frames.size(), 31u) << "0.5 s at 60 frames a second, both ends written";
        ASSERT_EQ(still.frames.size(), moving.frames.size());
        EXPECT_EQ(still.completedAt, moving.completedAt);
        EXPECT_EQ(still.completedAt, still.frames.back().frame) << "completes on its last write";
        float dimmest = 1;
        for (std::size_t i = 0; i < still.frames.size(); ++i) {
            const Frame& m = moving.frames[i];
            const Frame& s = still.frames[i];
            EXPECT_EQ(s.frame, m.frame) << "frame " << i;
            EXPECT_DOUBLE_EQ(s.progress, m.progress) << "frame " << i;
            EXPECT_FLOAT_EQ(m.fade, 1) << "frame " << i;
            EXPECT_TRUE(s.value == c.from || s.value == c.to)
                << "frame " << i << ": " << s.value << " is on the way";
            if (i > 0 && c.shows == Shows::Grow) {
                EXPECT_GE(s.fade, still.frames[i - 1].fade) << "frame " << i;
            }
            // The last write is left out: there the object has reached size zero, so the fade can
            // return to 1 without anything showing.
            if (i > 0 && c.shows == Shows::Shrink && i + 1 < still.frames.size()) {
                EXPECT_LE(s.fade, still.frames[i - 1].fade) << "frame " << i;
            }
            dimmest = std::min(dimmest, s.fade);
        }
        switch (c.shows) {
            case Shows::Travel:
                EXPECT_LT(dimmest, 0.05f) << "a move is hidden at its midpoint";
                // Frame 5 is 5/30 of the way and 24 is 24/30, on either side of the midpoint,
                // where the position jumps while the object is dimmest.
                EXPECT_FLOAT_EQ(still.frames[5].value, c.from) << "seen where it was, fading";
                EXPECT_FLOAT_EQ(still.frames[24].value, c.to) << "then where it went";
                break;
            case Shows::Grow:
                // Growing from zero has nothing to fade out, so the jump to full size comes on the
                // first write, nearly invisible, and the fade then rises.
                EXPECT_FLOAT_EQ(still.frames.front().value, c.to) << "at its full size at once";
                EXPECT_LT(still.frames.front().fade, 0.1f);
                break;
            case Shows::Shrink:
                // Shrinking is the mirror: at 28/30 it is still full size and almost faded out,
                // and the jump to zero comes after that.
                EXPECT_FLOAT_EQ(still.frames[28].value, c.from) << "keeps its size while fading";
                EXPECT_LT(still.frames[28].fade, 0.1f);
                break;
            case Shows::Dims:
                EXPECT_NEAR(dimmest, 0.5f, 0.05f) << "a pulse only dims";
                break;
        }
        EXPECT_FLOAT_EQ(still.frames.back().value, c.to);
        EXPECT_FLOAT_EQ(still.frames.back().fade, 1);
    }
}

TEST_F(ReducedMotionTest, FadesAndKilledTweensLeaveNoDimming) {
    loop().GetTweens().SetReducedMotion(true);
    GameObject& panel = scene().CreateObject("Panel");
    Image& image = panel.AddComponent<Image>();
    image.colour = Colour::White().WithAlpha(0);
    SceneTweens::Alpha(panel, 1, 0.5).SetEase(Ease::Linear);
    loop().RunFor(0.25);
    EXPECT_NEAR(image.colour.a, 0.5f, 0.05f) << "a fade stays the fade it is";
    EXPECT_FLOAT_EQ(loop().GetTweens().FadeOf(&panel), 1);

    SceneTweens::MoveLocalX(panel, 500, 1);
    // 0.4 s of a 1 s move is short of the midpoint, so the panel is dimmed but has not jumped yet;
    // that is why x is still 0 after the kill. The alpha tween ends in this stretch too.
    loop().RunFor(0.4);
    EXPECT_LT(loop().GetTweens().FadeOf(&panel), 0.5f);
    KillTweens(&panel);
    EXPECT_FLOAT_EQ(loop().GetTweens().FadeOf(&panel), 1) << "killed: seen again at once";
    EXPECT_EQ(panel.localPosition.x, 0) << "where it was, as a move killed early leaves it";
}
