// The drawn art: what the build bakes is what the game would draw, pixel for pixel; the game reads
// a baked file before it draws, from the installed assets first; every picture is made once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ArtBook.h"
#include "app/BoardArt.h"
#include "app/UiArt.h"
#include "platform/render/Picture.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"
#include "support/TempDir.h"

namespace {

using App::ArtBook;
using Platform::Files;
using Platform::Picture;

// The tests count drawings from 0 and two of them change the assets folder, so each needs a fresh
// state: the second test ends with a count of 1, while the third expects 0.
class ArtBookTest : public Testing::GameTest {};

// The first differing pixel, or an empty string when both are the same size and pixels.
std::string Difference(const Picture& a, const Picture& b) {
    // Sizes must match before the scan, which uses the bounds of `a` to read both pictures. A 3x2
    // picture against a 2x2 one gives "size 3x2 vs 2x2".
    if (a.width() != b.width() || a.height() != b.height())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.PixelAt(x, y) != b.PixelAt(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST_F(ArtBookTest, EveryBakedPageIsItsDrawingPixelForPixel) {
    const auto dirs = ArtBook::BakedDirs();
    // An ASSERT, because dirs[1] is read below and must exist.
    ASSERT_EQ(dirs.size(), 2u) << "the build tree's baked folder is known to the game";
    const auto pages = ArtBook::Pages();
    // A page added to or removed from the book needs this number changed with it.
    ASSERT_EQ(pages.size(), 12u);
    for (const ArtBook::Page& page : pages) {
        SCOPED_TRACE(page.name);
        const auto baked = Picture::Load(dirs[1] / (page.name + ".png"));
        // A missing file ends the test here, leaving later pages unchecked; a pixel difference
        // below is reported and the loop goes on.
        ASSERT_TRUE(baked) << "not baked";
        EXPECT_EQ(Difference(*baked, page.draw()), "");
    }
}

TEST_F(ArtBookTest, TheScreensGetBakedPicturesOnceEach) {
    // The sizes the screens ask for are all baked: nothing is drawn at start.
    const Picture coin = App::BoardArt::Coin();
    EXPECT_EQ(App::BoardArt::Coin(), coin) << "one picture for every coin on the screens";
    // Index 6 wraps to 6 - 4 = 2, so both calls ask for the same tile.
    EXPECT_EQ(App::BoardArt::RevealTile(2), App::BoardArt::RevealTile(6)) << "tiles wrap at four";
    // The tile index is the same in both calls, so only the size can make the pictures differ.
    EXPECT_FALSE(App::BoardArt::RevealTile(0) == App::BoardArt::RevealTile(0, 128));
    // The results of these calls are dropped: they are made for the count below, which would rise
    // if one of the pictures had to be drawn.
    App::BoardArt::SkippedPicture();
    App::BoardArt::SkippedPicture(256);
    App::BoardArt::PlayIcon();
    App::BoardArt::SkipIcon();
    App::UiArt::SpinnerRing(180);
    App::UiArt::SpinnerRing(220);
    EXPECT_EQ(ArtBook::drawnCount(), 0);
    // Another size is drawn, once.
    const Picture big = App::BoardArt::Coin(64);
    EXPECT_EQ(big.width(), 64);
    EXPECT_EQ(App::BoardArt::Coin(64), big);
    // Two requests for size 64 add one drawing, so the second was answered from the first.
    EXPECT_EQ(ArtBook::drawnCount(), 1);
}

TEST_F(ArtBookTest, TheInstalledAssetsComeFirstAndABrokenFileIsDrawnInstead) {
    Testing::TempDir assets;
    const auto drawn = assets.path() / "art" / "drawn";
    ASSERT_TRUE(Files::MakeDirectories(drawn));
    // The odd 3x2 size marks this file: a coin of width 3 can only have come from here.
    ASSERT_TRUE(
        Picture::Solid(3, 2, Platform::Colour::Hex(0x102030)).SavePng(drawn / "coin-128.png"));
    ASSERT_TRUE(Files::WriteAtomic(drawn / "play-128.png", "not a picture"));
    Files::SetAssetsDir(assets.path());

    const Picture coin = App::BoardArt::Coin();
    EXPECT_EQ(coin.width(), 3) << "read from <assets>/art/drawn";
    // The hex colour splits into its red, green and blue bytes, and the saved picture comes back
    // opaque, with alpha 255.
    EXPECT_EQ(coin.PixelAt(1, 1), (std::array<std::uint8_t, 4>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(ArtBook::drawnCount(), 0);

    const Picture play = App::BoardArt::PlayIcon();
    EXPECT_EQ(play.width(), 128) << "the broken file is passed over for the build tree's";
    // The width alone could not tell the baked icon from a freshly drawn one, as both look the
    // same; the count still at 0 does.
    EXPECT_EQ(ArtBook::drawnCount(), 0);

    // With no file of this name the callback has to draw, and the count going to 1 shows that the
    // zeros above mean something.
    const Picture unknown = ArtBook::Get(
        "no-such-page", [] { return Picture::Solid(5, 5, Platform::Colour::White()); });
    EXPECT_EQ(unknown.width(), 5);
    EXPECT_EQ(ArtBook::drawnCount(), 1);
}

TEST_F(ArtBookTest, AssetArtIsDecodedOncePerFileAndAMissingOneIsLookedForAgain) {
    const Picture background = App::UiArt::Art("background");
    ASSERT_TRUE(background);
    EXPECT_EQ(App::UiArt::Art("background"), background);

    Testing::TempDir assets;
    ASSERT_TRUE(Files::MakeDirectories(assets.path() / "art"));
    Files::SetAssetsDir(assets.path());
    // The picture loaded a moment ago must not be handed out for the new folder, which has no such
    // file yet.
    EXPECT_FALSE(App::UiArt::Art("background")) << "another assets folder, another file";
    ASSERT_TRUE(Picture::Solid(2, 2, Platform::Colour::White())
                    .SavePng(assets.path() / "art" / "background.png"));
    // The failed lookup above must not be remembered; width 2 shows that the new file was read.
    const Picture later = App::UiArt::Art("background");
    EXPECT_EQ(later.width(), 2) << "a file put in place later is found";
}

}  // namespace
