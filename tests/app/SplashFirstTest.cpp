// A window run shows the splash before it builds the other screens: the frame it presents then is
// the splash as the loop's first frame draws it, with none of the screens built after it (which
// would show until the storyboard hides them on that first frame). Run headless here, where the
// output holds what was drawn last.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameApp.h"
#include "core/GameSettings.h"
#include "platform/render/Host.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "support/GameTest.h"

namespace {

using Platform::Picture;

class SplashFirstTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        saved_ = QuizCore::GameSettings::Current();
        // Nothing listens there: the first frames need no server.
        QuizCore::GameSettings::Current().serverBaseUrl = "http://127.0.0.1:9/";
    }
    void TearDown() override {
        app_.reset();
        QuizCore::GameSettings::Current() = saved_;
        GameTest::TearDown();
    }
    App::GameApp& Start(bool splashFirst) {
        App::GameApp::Options options;
        options.headless = true;
        options.splashFirst = splashFirst;
        app_ = std::make_unique<App::GameApp>(options);
        EXPECT_TRUE(app_->Ready());
        return *app_;
    }
    Platform::Renderer& renderer() { return *app_->host().renderer(); }

    // The share of pixels that differ between two frames of one size, in rows [top, bottom).
    static double Unlike(const Picture& a, const Picture& b, int top, int bottom) {
        int differ = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < a.width(); ++x) differ += a.PixelAt(x, y) != b.PixelAt(x, y);
        return static_cast<double>(differ) / (a.width() * (bottom - top));
    }

    QuizCore::GameSettings saved_;
    std::unique_ptr<App::GameApp> app_;
};

TEST_F(SplashFirstTest, TheFrameShownBeforeTheOtherScreensAreBuiltIsTheSplashOfTheFirstFrame) {
    App::GameApp& app = Start(true);
    EXPECT_EQ(app.loop().FrameCount(), 0) << "shown before the loop runs";
    EXPECT_GT(renderer().drawCalls(), 20u);
    const Picture early = renderer().Capture();
    ASSERT_GT(early.width(), 0);

    app.RunFor(1.0 / 60);
    ASSERT_FALSE(renderer().lastFrameSkipped());
    const Picture first = renderer().Capture();
    ASSERT_EQ(first.width(), early.width());
    // The house ad's banner (the bottom 200 of 2048 units) comes with the first frame, as it
    // always did; above it only the spinner, which turns from the first frame on, may differ.
    const int banner = early.height() - early.height() * 200 / 2048;
    EXPECT_LT(Unlike(early, first, 0, banner), 0.01);
    EXPECT_GT(Unlike(early, first, banner, early.height()), 0.5) << "the banner is not built yet";
}

TEST_F(SplashFirstTest, WithoutItNothingIsDrawnBeforeTheLoop) {
    Start(false);
    EXPECT_EQ(renderer().drawCalls(), 0u);
}

}  // namespace
