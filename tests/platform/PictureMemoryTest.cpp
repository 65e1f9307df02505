// A picture read from a file keeps one copy of its pixels: the texture's, once it is drawn. The
// pixels come back from the file when something asks for them again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Image.h"
#include "platform/store/Files.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Every test draws through one Image of 800 x 800 units in the middle of a 768 x 1024 window, so
// the frame's centre pixel lies inside it. The renderer can be swapped halfway through a test
// while the window and the scene stay.
class PictureMemoryTest : public Testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        window_ = std::make_unique<Window>("test", 768, 1024, true);
        ASSERT_TRUE(window_->ok());
        NewRenderer();
        GameObject& canvas = MakeView("View", 0);
        GameObject& box = canvas.AddChild("Picture");
        box.size = {800, 800};
        image_ = &box.AddComponent<Image>();
    }
    void TearDown() override {
        // The renderer was built on *window_, so it goes before the window does.
        renderer_.reset();
        window_.reset();
        SceneTest::TearDown();
    }
    void NewRenderer() {
        // The old renderer is destroyed before the next is built. Assignment alone would construct
        // the new one first, and two would be alive on one window for a moment.
        renderer_.reset();
        renderer_ = std::make_unique<Renderer>(*window_, true);
        ASSERT_TRUE(renderer_->ok());
        renderer_->background = Colour::White();
    }
    // The frame's centre pixel with `picture` shown there.
    Rgba Draw(const Picture& picture) {
        image_->picture = picture;
        // A frame that would look the same is skipped, so without this a second draw of the same
        // picture would prove nothing.
        renderer_->Invalidate();
        renderer_->Render(scene());
        const Picture frame = renderer_->Capture();
        return frame.PixelAt(frame.width() / 2, frame.height() / 2);
    }
    // Saving under a name already used replaces that file, which the changed-size test relies on.
    std::filesystem::path SaveSolid(const char* name, int size, Colour colour) {
        const auto path = dataDir() / name;
        EXPECT_TRUE(Picture::Solid(size, size, colour).SavePng(path));
        return path;
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    // Not owned: it points at the component SetUp added to the scene's box.
    Image* image_ = nullptr;
};

const Colour Teal = Colour::Hex(0x208080);
const Rgba TealPixel{0x20, 0x80, 0x80, 255};

TEST_F(PictureMemoryTest, ALoadedPictureLetsItsPixelsGoOnceDrawnAndReadsThemAgainWhenAsked) {
    const auto loaded = Picture::Load(SaveSolid("teal.png", 4, Teal));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->HoldsPixels());
    EXPECT_EQ(Draw(*loaded), TealPixel);
    // What was drawn is the copy held by the Image, yet the original reports the change: copies
    // share one set of pixels.
    EXPECT_FALSE(loaded->HoldsPixels()) << "the texture is the one copy";
    EXPECT_EQ(loaded->width(), 4) << "its size is kept";
    EXPECT_EQ(Draw(*loaded), TealPixel) << "drawn again from its texture";
    EXPECT_FALSE(loaded->HoldsPixels());

    // A new renderer has no texture of it: the file is read again, then let go again.
    NewRenderer();
    EXPECT_EQ(Draw(*loaded), TealPixel);
    EXPECT_FALSE(loaded->HoldsPixels());
    // Reading a pixel or encoding brings the pixels back.
    EXPECT_EQ(loaded->PixelAt(3, 3), TealPixel);
    EXPECT_TRUE(loaded->HoldsPixels());
    const auto again = Picture::Decode(loaded->EncodePng());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PixelAt(0, 0), TealPixel);
}

TEST_F(PictureMemoryTest, APictureMadeInMemoryKeepsItsPixels) {
    // Decode is given bytes and no path, so although they came from a file the picture has nothing
    // to go back to.
    const auto decoded = Picture::Decode(*Files::ReadAll(SaveSolid("teal.png", 4, Teal)));
    ASSERT_TRUE(decoded);
    for (const Picture& picture : {*decoded, Picture::Solid(4, 4, Teal)}) {
        EXPECT_EQ(Draw(picture), TealPixel);
        EXPECT_TRUE(picture.HoldsPixels()) << "nowhere to read them from again";
        NewRenderer();
        EXPECT_EQ(Draw(picture), TealPixel) << "a second renderer makes its texture from them";
    }
}

TEST_F(PictureMemoryTest, AFileThatChangedSizeIsNotTakenForThePicture) {
    const auto path = SaveSolid("teal.png", 4, Teal);
    const auto loaded = Picture::Load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Draw(*loaded), TealPixel);
    // A 5 x 5 red square now lies where the 4 x 4 teal one was. The size no longer matches the one
    // remembered, so the pixels read as zeros and the encoding is empty.
    SaveSolid("teal.png", 5, Colour::Hex(0xFF0000));
    EXPECT_EQ(loaded->PixelAt(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(loaded->EncodePng(), "");
    EXPECT_EQ(loaded->width(), 4);
    NewRenderer();
    EXPECT_EQ(Draw(*loaded), (Rgba{255, 255, 255, 255})) << "nothing drawn over the background";

    const std::string reported = "picture " + path.string() + " cannot be read again";
    EXPECT_TRUE(log_->Contains(reported));
    int reports = 0;
    // The comparison counts as 0 or 1. By now PixelAt, EncodePng and a draw have each needed the
    // file.
    for (const auto& line : log_->Lines()) reports += line.text == reported;
    EXPECT_EQ(reports, 1) << "told once, however often it is drawn or read";

    const auto gone = Picture::Load(path);
    ASSERT_TRUE(gone);
    // Drawing lets the pixels go, so the PixelAt after the removal has to turn to the missing
    // file.
    EXPECT_EQ(Draw(*gone), (Rgba{0xFF, 0, 0, 255}));
    std::filesystem::remove(path);
    EXPECT_EQ(gone->PixelAt(0, 0), (Rgba{0, 0, 0, 0})) << "a file gone is the same";
}

}  // namespace
