#include <gtest/gtest.h>

#include <vector>

#include "SceneTestSupport.h"
#include "platform/Loop.h"
#include "platform/SceneTweens.h"

using namespace Platform;

namespace {

class SceneTweensTest : public Testing::SceneTest {};

TEST_F(SceneTweensTest, MoveStartsFromWhereTheObjectIsWhenItsDelayEnds) {
    GameObject& content = scene().CreateObject("ViewContent");
    content.localPosition = {100, 7, 0};
    std::vector<float> seen;
    int completions = 0;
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
    SceneTweens::Move(coin, {-500, -900, 0}, 0.4);
    loop().RunFor(0.5);
    EXPECT_NEAR(coin.WorldPosition().x, -500, 1e-3);
    EXPECT_NEAR(coin.WorldPosition().y, -900, 1e-3);
}

}  // namespace
