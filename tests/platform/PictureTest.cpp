#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/Picture.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

using namespace Platform;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

Picture Gradient(int w, int h) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Noise-like detail so that the quality setting changes the size.
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 255 / w),
                                     static_cast<std::uint8_t>(y * 255 / h),
                                     static_cast<std::uint8_t>((x * 37 + y * 91) % 256), 255});
        }
    }
    // Dereferenced unchecked: the loops push four bytes for each of the w * h pixels, which is the
    // length FromRgba wants.
    return *Picture::FromRgba(w, h, rgba);
}

// The first value (DC) of the first quantisation table: libjpeg scales the standard luminance
// table's 16 by quality, so 75 gives 8 and 95 gives 2.
int FirstQuantiser(const std::string& jpeg) {
    // A table segment is the marker FF DB, two length bytes, one byte for precision and table
    // number, then the values, so the first value sits five bytes after the marker. The bound
    // keeps i + 5 inside the string.
    for (std::size_t i = 0; i + 5 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            static_cast<unsigned char>(jpeg[i + 1]) == 0xDB)
            return static_cast<unsigned char>(jpeg[i + 5]);
    }
    // No table found; a real quantiser is never negative, so the comparisons fail clearly.
    return -1;
}

TEST(PictureTest, PngRoundTripKeepsEveryPixel) {
    const auto picture =
        Picture::FromRgba(3, 2, {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,  255, 0,
                                 10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  255});
    ASSERT_TRUE(picture);
    const std::string png = picture->EncodePng();
    ASSERT_GT(png.size(), 8u);
    // The PNG signature is eight bytes long and has these letters at positions 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto back = Picture::Decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // This includes the third pixel, blue with alpha 0: its colour must survive although
            // it can't be seen.
            EXPECT_EQ(back->PixelAt(x, y), picture->PixelAt(x, y)) << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(back->PixelAt(1, 0), (Rgba{0, 255, 0, 128})) << "alpha survives PNG";
    // With a width of 3 the last column is 2, so x = 3 is the first one outside and reads as
    // zeros.
    EXPECT_EQ(back->PixelAt(3, 0), (Rgba{0, 0, 0, 0})) << "outside the picture";
}

TEST(PictureTest, JpegIsEncodedAtQuality75AndDecodesToTheSameSize) {
    const Picture solid = Picture::Solid(64, 48, Colour::Hex(0x3366CC));
    const std::string jpeg = solid.EncodeJpeg();
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    EXPECT_EQ(FirstQuantiser(jpeg), 8) << "quality 75";
    EXPECT_EQ(FirstQuantiser(solid.EncodeJpeg(95)), 2) << "quality 95";
    const auto back = Picture::Decode(jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 64);
    EXPECT_EQ(back->height(), 48);
    const Rgba centre = back->PixelAt(32, 24);
    // JPEG is lossy, so even a flat colour may come back a few steps off.
    EXPECT_NEAR(centre[0], 0x33, 4);
    EXPECT_NEAR(centre[1], 0x66, 4);
    EXPECT_NEAR(centre[2], 0xCC, 4);

    const Picture detailed = Gradient(128, 128);
    // A solid picture has almost no detail to discard, so the size comparison needs the gradient.
    EXPECT_LT(detailed.EncodeJpeg().size(), detailed.EncodeJpeg(95).size());
    EXPECT_TRUE(Picture{}.EncodeJpeg().empty()) << "nothing to encode";
}

TEST(PictureTest, RefusesWhatIsNotAWholePngOrJpeg) {
    const std::string png = Gradient(16, 16).EncodePng();
    const std::string bmp = "BM" + std::string(60, '\0');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "<html>not found</html>"},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"a BMP header", bmp},
        {"a GIF header", "GIF89a" + std::string(20, '\0')},
        {"JPEG start marker only", "\xFF\xD8\xFF"},
    };
    for (const Case& c : cases) EXPECT_FALSE(Picture::Decode(c.bytes)) << c.name;
    // A 2 x 2 picture needs 2 * 2 * 4 = 16 bytes; 15 is one short.
    EXPECT_FALSE(Picture::FromRgba(2, 2, std::vector<std::uint8_t>(15))) << "size mismatch";
}

TEST(PictureTest, LoadsFromAFileAndNotFromAMissingOne) {
    Testing::TempDir dir;
    const auto path = dir.path() / "cache.jpg";
    // Width and height differ so that a swap of the two would show.
    ASSERT_TRUE(Files::WriteAtomic(path, Picture::Solid(10, 20, Colour::White()).EncodeJpeg()));
    const auto loaded = Picture::Load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->height(), 20);
    EXPECT_FALSE(Picture::Load(dir.path() / "missing.jpg"));
}

}  // namespace
