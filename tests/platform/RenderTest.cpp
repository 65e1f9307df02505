/*
 * Draws small scenes into a headless window and checks the captured pixels, along with the
 * renderer's own counters and records. A test builds views and boxes in layout units, with the
 * origin in the middle and y pointing up, then calls Frame, which lays out, renders and captures.
 * Colour checks map a layout point back to a pixel through the same Letterbox mapping for any
 * window size. Scene and renderer persist between frames within a test, so the order of changes
 * and frames matters wherever skipped frames, text rasters or drawn copies are counted.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Text.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::string Describe(Rgba c) {
    // to_string promotes each byte to int, so it prints as a number. Alpha is left out, as
    // ExpectColour does not compare it.
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ")";
}

// Headless 768 x 1024 frames: one pixel for two layout units each way.
class RenderTest : public Testing::SceneTest {
  protected:
    // The renderer is built on the window, so the window has to come first. Many tests rely on the
    // white background, both for uncovered points and for the results of blending.
    void SetUp() override {
        SceneTest::SetUp();
        window_ = std::make_unique<Window>("test", 768, 1024, true);
        ASSERT_TRUE(window_->ok());
        renderer_ = std::make_unique<Renderer>(*window_, true);
        ASSERT_TRUE(renderer_->ok());
        renderer_->background = Colour::White();
    }
    // Takes things down in reverse order: the renderer goes while its window still exists, and
    // both go before the scene.
    void TearDown() override {
        renderer_.reset();
        window_.reset();
        SceneTest::TearDown();
    }

    Renderer& renderer() { return *renderer_; }

    // Layout has to run before rendering so that sizes and positions changed since the last frame
    // count. Render may decide to skip the drawing; the capture then shows what was drawn before.
    Picture Frame() {
        scene().ApplyLayout();
        renderer().Render(scene());
        return renderer().Capture();
    }

    // Colour of the frame at a point in screen units.
    static Rgba At(const Picture& frame, Vec2 screen) {
        // At 768 x 1024 the layout point (700, 900) becomes pixel (384 + 350, 512 - 450) = (734,
        // 62).
        const Vec2 px = Letterbox(frame.width(), frame.height()).ToPixels(screen);
        return frame.PixelAt(static_cast<int>(std::floor(px.x)),
                             static_cast<int>(std::floor(px.y)));
    }

    // Compares red, green and blue, each within the tolerance, and ignores alpha. Expected
    // channels run from 0 to 1 and are rounded to bytes: 0.5 x 255 = 127.5 becomes 128.
    static void ExpectColour(const Picture& frame, Vec2 screen, Colour expected,
                             const std::string& what, int tolerance = 3) {
        const Rgba got = At(frame, screen);
        const int want[3] = {static_cast<int>(std::lround(expected.r * 255)),
                             static_cast<int>(std::lround(expected.g * 255)),
                             static_cast<int>(std::lround(expected.b * 255))};
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::abs(got[i] - want[i]), tolerance)
                << what << " at (" << screen.x << ", " << screen.y << "): got " << Describe(got);
        }
    }

    // Adds a child with a plain coloured Image. The position is relative to the parent's, so a box
    // at -100 inside one at -200 is centred at -300; the parent keeps the object and the caller
    // gets a reference.
    GameObject& Box(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                    Colour colour) {
        GameObject& o = parent.AddChild(name);
        o.localPosition = {at.x, at.y, 0};
        o.size = size;
        o.AddComponent<Image>().colour = colour;
        return o;
    }

    // Declared before renderer_, so even without TearDown the renderer would be destroyed first.
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

constexpr Colour Red = Colour::Hex(0xFF0000);
constexpr Colour Green = Colour::Hex(0x00FF00);
constexpr Colour Blue = Colour::Hex(0x0000FF);

// Left spans x from -500 to 100 and Right from -100 to 500, so x = 0 lies in both and must show
// the later one. Inner lies at -350 to -250, inside Left and clear of Right.
TEST_F(RenderTest, LaterSiblingsAndChildrenDrawOverEarlierOnes) {
    GameObject& canvas = MakeView("View", 0);
    Box(canvas, "Back", {0, 0}, {1536, 2048}, Red);
    GameObject& left = Box(canvas, "Left", {-200, 0}, {600, 600}, Blue);
    Box(canvas, "Right", {200, 0}, {600, 600}, Green);
    Box(left, "Inner", {-100, 0}, {100, 100}, Colour::Black());
    const Picture frame = Frame();
    ASSERT_EQ(frame.width(), 768);
    ExpectColour(frame, {700, 900}, Red, "background");
    ExpectColour(frame, {-400, 0}, Blue, "left box alone");
    ExpectColour(frame, {0, 0}, Green, "overlap: the later sibling");
    ExpectColour(frame, {-300, 0}, Colour::Black(), "child over its parent");
    ExpectColour(frame, {400, 0}, Green, "right box alone");
}

TEST_F(RenderTest, ViewsDrawInCameraDepthOrderAndOnlyWhileCameraAndCanvasAreOn) {
    GameObject& upper = MakeView("Upper", 4);  // first in the hierarchy, highest depth
    Box(upper, "U", {0, 0}, {400, 400}, Blue);
    GameObject& lower = MakeView("Lower", 3);
    Box(lower, "L", {0, 0}, {800, 800}, Red);
    // Hierarchy order would put the red box on top, so blue here can only come from the camera
    // depth.
    ExpectColour(Frame(), {0, 0}, Blue, "depth 4 over depth 3");

    // MakeView returns the canvas, while the camera sits on the object that carries the view's
    // name; hence the Find. Either one switched off must hide the whole view.
    scene().Find("Upper")->GetComponent<Camera>()->enabled = false;
    ExpectColour(Frame(), {0, 0}, Red, "upper camera off");
    scene().Find("Upper")->GetComponent<Camera>()->enabled = true;
    upper.GetComponent<Canvas>()->enabled = false;
    ExpectColour(Frame(), {0, 0}, Red, "upper canvas off");
    upper.GetComponent<Canvas>()->enabled = true;
    // Both views are on again, and 5 now beats the upper view's 4.
    scene().Find("Lower")->GetComponent<Camera>()->depth = 5;
    ExpectColour(Frame(), {0, 0}, Red, "depths swapped");
}

TEST_F(RenderTest, AlphaMultipliesThroughNestedViewGroups) {
    GameObject& canvas = MakeView("View", 0);
    canvas.GetComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject& group = canvas.AddChild("Group");
    group.size = {1536, 2048};
    group.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& black = Box(group, "Black", {0, 0}, {400, 400}, Colour::Black());
    GameObject& faint = Box(group, "Faint", {500, 0}, {200, 200}, Colour::Black().WithAlpha(0.5f));
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(black), 0.25f);
    // The image's own alpha of 0.5 is not part of the group product, so this equals the value for
    // the opaque box.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(faint), 0.25f);
    const Picture frame = Frame();
    // Black over white leaves 1 minus the total alpha: 0.5 x 0.5 = 0.25 gives 0.75, and the
    // further 0.5 of the faint box makes 0.125 and gives 0.875.
    const float once = 1 - 0.25f, twice = 1 - 0.125f;
    ExpectColour(frame, {0, 0}, {once, once, once, 1}, "black at 0.5 x 0.5");
    ExpectColour(frame, {500, 0}, {twice, twice, twice, 1}, "half-transparent black at 0.5 x 0.5");
    group.GetComponent<CanvasGroup>()->alpha = 0;
    ExpectColour(Frame(), {0, 0}, Colour::White(), "group at 0 hides its children");
}

TEST_F(RenderTest, ImagesTurnFillAndRoundTheirCorners) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& bar = Box(canvas, "Turned", {0, 600}, {400, 40}, Blue);
    // Turned, the bar covers x from -20 to 20 and y from 400 to 800. The point (0, 750) is inside
    // only after the turn, and (150, 600) only before it.
    bar.localRotation = 90;
    GameObject& fill = Box(canvas, "Fill", {0, 0}, {800, 100}, Red);
    // Filling starts at the left: a quarter of 800 units covers x from -400 to -200, so -350 is
    // red and 0 is empty.
    fill.GetComponent<Image>()->fillAmount = 0.25f;
    GameObject& round = Box(canvas, "Round", {0, -600}, {400, 400}, Green);
    // The top-left corner's arc is centred at (-100, -500). The point (-196, -404) is about 136
    // units from it, beyond the radius of 100, while (-160, -440) is about 85 away and stays
    // filled.
    round.GetComponent<Image>()->cornerRadius = 100;
    GameObject& mirrored = Box(canvas, "Mirrored", {500, 0}, {100, 100}, Colour::Black());
    // A negative scale flips the box's width, and the box must still be drawn.
    mirrored.localScale = {-1, 1, 1};
    const Picture frame = Frame();
    ExpectColour(frame, {0, 750}, Blue, "turned bar, along its new length");
    ExpectColour(frame, {150, 600}, Colour::White(), "turned bar, beside it");
    ExpectColour(frame, {-350, 0}, Red, "filled quarter");
    ExpectColour(frame, {0, 0}, Colour::White(), "unfilled part");
    ExpectColour(frame, {0, -600}, Green, "rounded centre");
    ExpectColour(frame, {-190, -600}, Green, "rounded edge middle");
    ExpectColour(frame, {-196, -404}, Colour::White(), "rounded corner cut off");
    ExpectColour(frame, {-160, -440}, Green, "inside the corner's curve");
    ExpectColour(frame, {500, 0}, Colour::Black(), "mirrored image");
}

// Covers three ways of fitting a picture to a box of another size: plain stretching, keeping the
// aspect ratio, and slicing with fixed borders.
TEST_F(RenderTest, PicturesStretchKeepAspectAndSlice) {
    // Two by two: red, green over blue, black.
    const auto quad =
        Picture::FromRgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255});
    ASSERT_TRUE(quad);
    GameObject& canvas = MakeView("View", 0);
    GameObject& stretched = Box(canvas, "Stretched", {-400, 400}, {400, 400}, Colour::White());
    stretched.GetComponent<Image>()->picture = *quad;
    ASSERT_TRUE(quad->width() == 2);

    const auto wide =
        Picture::FromRgba(4, 1, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    GameObject& fitted = Box(canvas, "Fitted", {400, 400}, {400, 400}, Colour::White());
    fitted.GetComponent<Image>()->picture = *wide;
    // A 4:1 picture in a 400-unit square becomes 400 x 100, from y = 350 to 450, so the check at y
    // = 300 has to find the background.
    fitted.GetComponent<Image>()->preserveAspect = true;

    // 30 x 30: a 10-pixel red frame round a blue middle, sliced at 10.
    std::vector<std::uint8_t> framed;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool edge = x < 10 || x >= 20 || y < 10 || y >= 20;
            framed.insert(framed.end(), {static_cast<std::uint8_t>(edge ? 255 : 0), 0,
                                         static_cast<std::uint8_t>(edge ? 0 : 255), 255});
        }
    }
    Picture panel = *Picture::FromRgba(30, 30, framed);
    // Without slicing, the frame would grow to a third of the width, about 267 units, and the
    // point 20 units in from the left edge would be red instead of blue.
    panel.SetBorder(10, 10, 10, 10);
    GameObject& sliced = Box(canvas, "Sliced", {0, -500}, {800, 400}, Colour::White());
    sliced.GetComponent<Image>()->picture = panel;
    sliced.GetComponent<Image>()->type = Image::Type::Sliced;

    const Picture frame = Frame();
    // Each point is the middle of a quarter, as far as possible from where scaling may blend
    // neighbouring colours; the wider tolerance allows for what remains.
    ExpectColour(frame, {-500, 500}, Red, "stretched, top-left quarter", 8);
    ExpectColour(frame, {-300, 500}, Green, "stretched, top-right quarter", 8);
    ExpectColour(frame, {-500, 300}, Blue, "stretched, bottom-left quarter", 8);
    ExpectColour(frame, {400, 400}, Colour::Black(), "fitted, middle band");
    ExpectColour(frame, {400, 300}, Colour::White(), "fitted, below its 4:1 band");
    ExpectColour(frame, {-396, -500}, Red, "sliced border stays 10 units wide");
    ExpectColour(frame, {-380, -500}, Blue, "sliced middle stretched");
    ExpectColour(frame, {0, -500}, Blue, "sliced centre");
}

TEST_F(RenderTest, TextIsRasterisedAgainOnlyWhenWhatItShowsChanges) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& label = canvas.AddChild("Label");
    label.size = {1200, 200};
    Text& text = label.AddComponent<Text>();
    text.text = "MARLOWEN";
    text.fontSize = 120;
    text.colour = Colour::Black();

    // Searches the label's rectangle, 600 x 100 pixels from (84, 462), for the darkest red
    // channel. Black glyphs on white are low there, whereas an empty label would give 255.
    const auto darkest = [&](const Picture& frame) {
        int best = 255;
        for (int y = 462; y < 562; ++y) {
            for (int x = 84; x < 684; ++x) best = std::min<int>(best, frame.PixelAt(x, y)[0]);
        }
        return best;
    };
    EXPECT_LT(darkest(Frame()), 40) << "glyphs are drawn in the label's rectangle";
    EXPECT_EQ(renderer().textRasterisations(), 1u);
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 1u) << "an unchanged frame";

    text.colour = Colour::Hex(0xFF0000);
    // The unchanged counter alone would also fit a frame that ignored the new colour, so the
    // pixels are searched for clear red too.
    const Picture red = Frame();
    EXPECT_EQ(renderer().textRasterisations(), 1u) << "colour is applied when drawing";
    bool sawRed = false;
    for (int y = 462; y < 562 && !sawRed; ++y) {
        for (int x = 84; x < 684 && !sawRed; ++x) {
            const Rgba p = red.PixelAt(x, y);
            sawRed = p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    }
    EXPECT_TRUE(sawRed);

    text.text = "MARLOWE";
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 2u) << "new string";
    text.fontSize = 100;
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 3u) << "new size";
    label.localPosition = {0, 300, 0};
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 3u) << "moving costs nothing";
    // The copy is a separate object with the same string and size, so a raster must be found by
    // what it shows, not by the object that shows it.
    GameObject& copy = Instantiate(label, &canvas);
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 3u) << "an unchanged copy shares the raster";
    copy.GetComponent<Text>()->text = "COPY";
    Frame();
    EXPECT_EQ(renderer().textRasterisations(), 4u);
    // Changing the copy must leave the label it was made from as it was.
    EXPECT_EQ(text.text, "MARLOWE");
}

TEST_F(RenderTest, FrameThatWouldLookTheSameIsNotDrawnAgain) {
    GameObject& canvas = MakeView("View", 0);
    GameObject& box = Box(canvas, "Box", {0, 0}, {400, 400}, Red);
    Text& label = box.AddComponent<Text>();
    label.text = "A";
    Frame();
    EXPECT_FALSE(renderer().lastFrameSkipped()) << "the first frame";
    const Picture same = Frame();
    EXPECT_TRUE(renderer().lastFrameSkipped());
    // The point is inside the box but away from the letter, and it stays inside after the move by
    // 10 units below.
    ExpectColour(same, {150, 150}, Red, "a skipped frame keeps what was drawn");

    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"colour", [&] { box.GetComponent<Image>()->colour = Green; }},
        {"position", [&] { box.localPosition.x = 10; }},
        {"text", [&] { label.text = "B"; }},
        {"hidden", [&] { box.SetActive(false); }},
        {"shown again", [&] { box.SetActive(true); }},
        {"invalidated", [&] { renderer().Invalidate(); }},
    };
    for (const Change& change : changes) {
        change.apply();
        Frame();
        EXPECT_FALSE(renderer().lastFrameSkipped()) << change.name;
        // The second frame without a change has to be skipped again, which shows that the renderer
        // took the changed state as its new reference.
        Frame();
        EXPECT_TRUE(renderer().lastFrameSkipped()) << change.name << ", then nothing";
    }
    ExpectColour(renderer().Capture(), {150, 150}, Green, "after the changes");
}

TEST_F(RenderTest, LetterboxBarsSurroundTheReferenceScreen) {
    // The 3:4 reference screen fits as 750 x 1000 pixels, leaving bars of 125 on each side.
    // Columns 60 and 940 fall in the bars, while 130 and 870 fall just inside the screen.
    window_->Resize(1000, 1000);
    GameObject& canvas = MakeView("View", 0);
    Box(canvas, "Back", {0, 0}, {1536, 2048}, Green);
    renderer().bars = Colour::Hex(0x000010);
    const Picture frame = Frame();
    ASSERT_EQ(frame.width(), 1000);
    // Opaque colours without blending allow an exact comparison instead of a tolerance.
    EXPECT_EQ(frame.PixelAt(60, 500), (Rgba{0, 0, 0x10, 255})) << "left bar";
    EXPECT_EQ(frame.PixelAt(940, 500), (Rgba{0, 0, 0x10, 255})) << "right bar";
    EXPECT_EQ(frame.PixelAt(130, 2), (Rgba{0, 255, 0, 255})) << "screen's top-left corner";
    EXPECT_EQ(frame.PixelAt(870, 998), (Rgba{0, 255, 0, 255})) << "screen's bottom-right corner";
}

// A picture drawn at a size not its own, or tinted, is drawn from a copy made at that size and
// tint once it has held still for a frame; the copy looks like what it replaces, and a new
// picture, size or tint gets a copy of its own while the old one goes.
TEST_F(RenderTest, PicturesAtAnotherSizeOrTintAreDrawnFromACopyThatFollowsThem) {
    GameObject& canvas = MakeView("View", 0);
    // Stripes and a ramp, so that a scaling that went wrong shows.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Red climbs from 0 to 252 across the width while blue falls, and green switches every
            // four rows, so shifts in either direction change pixels.
            const auto v = static_cast<std::uint8_t>(x * 4);
            rgba.insert(rgba.end(), {v, static_cast<std::uint8_t>((y / 4) % 2 ? 255 : 0),
                                     static_cast<std::uint8_t>(255 - v), 255});
        }
    }
    const auto stripes = Picture::FromRgba(64, 64, rgba);
    ASSERT_TRUE(stripes);
    GameObject& pic = Box(canvas, "Pic", {0, 0}, {600, 400}, Colour{0.8f, 0.9f, 1.0f, 0.75f});
    Image& image = *pic.GetComponent<Image>();
    image.picture = *stripes;
    const auto redraw = [&] {
        // Without the invalidation, an identical second frame would be skipped, and the renderer
        // would never see the picture drawn again at the same size.
        renderer().Invalidate();
        return Frame();
    };
    const Picture direct = redraw();
    EXPECT_EQ(renderer().drawnCopiesMade(), 0u) << "not on the first frame it is asked for";
    const Picture copied = redraw();
    ASSERT_EQ(renderer().drawnCopiesMade(), 1u) << "held still for a frame";
    int worst = 0;
    // The box of 600 x 400 units covers exactly these 300 x 200 pixels, so the edges are compared
    // as well as the middle.
    for (int y = 412; y < 612; ++y) {
        for (int x = 234; x < 534; ++x) {
            const Rgba a = direct.PixelAt(x, y), b = copied.PixelAt(x, y);
            for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        }
    }
    // A difference of up to two steps per channel is accepted, which leaves room for rounding.
    EXPECT_LE(worst, 2) << "the copy differs from the draw it replaces";

    struct Change {
        const char* name;
        std::function<void()> apply;
        // Tint multiplies the picture, so red on blue gives black. The fade mixes half blue with
        // half white background, giving (0.5, 0.5, 1).
        Colour seen;  // at the centre afterwards
    } changes[] = {
        {"another picture",
         [&] {
             image.picture = Picture::Solid(32, 32, Blue);
             image.colour = Colour::White();
         },
         Blue},
        {"another size",
         [&] {
             pic.size = {500, 300};
         },
         Blue},
        {"another tint", [&] { image.colour = Red; }, Colour::Black()},
        {"a fade", [&] { image.colour = Colour::White().WithAlpha(0.5f); },
         Colour{0.5f, 0.5f, 1.0f, 1}},
    };
    for (const Change& change : changes) {
        change.apply();
        const auto made = renderer().drawnCopiesMade();
        // The first redraw meets the new picture, size or tint and draws it directly; the second
        // finds it unchanged and makes the copy. One redraw would leave the counter as it was.
        redraw();
        const Picture frame = redraw();
        EXPECT_EQ(renderer().drawnCopiesMade(), made + 1) << change.name;
        EXPECT_EQ(renderer().drawnCopies(), 1u) << change.name << ": the old copy is kept";
        ExpectColour(frame, {0, 0}, change.seen, change.name);
    }
    // A size that changes every frame, as in a tween, is drawn as it is and copied never.
    const auto made = renderer().drawnCopiesMade();
    // The width goes from 300 to 400 in steps of 20, so no two frames in a row ask for the same
    // size.
    for (int i = 0; i < 6; ++i) {
        pic.size = {300.0f + 20 * i, 300};
        redraw();
    }
    EXPECT_EQ(renderer().drawnCopiesMade(), made) << "a copy for a size drawn once";
    // Zoomed past the screen: larger than the whole output, never copied.
    pic.size = {6000, 6000};
    // Two redraws at one size would normally earn a copy, but 6000 units are 3000 pixels, far
    // beyond the 768 x 1024 output.
    redraw();
    redraw();
    EXPECT_EQ(renderer().drawnCopiesMade(), made) << "a copy larger than the output";
    ExpectColour(renderer().Capture(), {0, 0}, Colour{0.5f, 0.5f, 1.0f, 1}, "zoomed");
}

// What a later opaque draw covers is left out, so only the uncovered parts of earlier draws show;
// the bars beside the screen are kept from the last frame in the window's memory, and drawn again
// when the window has lost its pixels or the bars change colour.
TEST_F(RenderTest, CoveredDrawsAndKeptBarsLeaveTheFrameAsItWouldBe) {
    window_->Resize(1000, 1000);
    GameObject& canvas = MakeView("View", 0);
    // Under spans x from -500 to 100, Glass from -400 to 200, and Top from 250 to 650. At -250 the
    // glass mixes with red, and at 150 with green. Being translucent, it must not cause the draws
    // beneath it to be left out.
    Box(canvas, "Back", {0, 0}, {1536, 2048}, Green);
    Box(canvas, "Under", {-200, 0}, {600, 600}, Red);
    Box(canvas, "Glass", {-100, 0}, {600, 600}, Blue.WithAlpha(0.5f));
    GameObject& top = Box(canvas, "Top", {450, 0}, {400, 600}, Colour::White());
    renderer().bars = Colour::Hex(0x000010);
    Picture frame = Frame();
    ExpectColour(frame, {-450, 0}, Red, "the earlier box's uncovered part");
    ExpectColour(frame, {-250, 0}, Colour{0.5f, 0, 0.5f, 1}, "the glass over it");
    ExpectColour(frame, {150, 0}, Colour{0, 0.5f, 0.5f, 1}, "the glass over the back");
    ExpectColour(frame, {450, 0}, Colour::White(), "the later box");
    ExpectColour(frame, {700, 900}, Green, "the back");

    // Something else paints a bar (as a lost window would hold): an ordinary frame keeps the
    // window's bars, an invalidated one draws them again.
    SDL_Surface* surface = SDL_GetWindowSurface(window_->sdl());
    ASSERT_NE(surface, nullptr);
    // These ten pixels lie in the left bar, which is 125 pixels wide, so drawing the scene does
    // not touch them.
    const SDL_Rect corner{0, 0, 10, 10};
    SDL_SetClipRect(surface, nullptr);  // the renderer leaves its last clip on the surface
    SDL_FillRect(surface, &corner, SDL_MapRGB(surface->format, 255, 255, 255));
    // Moving a box makes the frame differ from the last one. A skipped frame would keep the white
    // patch as well and prove nothing about the bars.
    top.localPosition.x = 460;
    frame = Frame();
    EXPECT_EQ(frame.PixelAt(5, 5), (Rgba{255, 255, 255, 255})) << "an ordinary frame";
    renderer().Invalidate();
    frame = Frame();
    EXPECT_EQ(frame.PixelAt(5, 5), (Rgba{0, 0, 0x10, 255})) << "after an invalidation";
    // The new colour is enough to have the bars drawn again; no Invalidate is called here.
    renderer().bars = Colour::Hex(0x100000);
    frame = Frame();
    EXPECT_EQ(frame.PixelAt(5, 5), (Rgba{0x10, 0, 0, 255})) << "bars of another colour";
    EXPECT_EQ(frame.PixelAt(940, 500), (Rgba{0x10, 0, 0, 255})) << "the right bar";
}

// The first half checks that a saved PNG loads with the same size and centre colour; the second
// half draws the same scene picture with a new renderer.
TEST_F(RenderTest, SavedFrameReadsBackAndPicturesOutliveTheirRenderer) {
    GameObject& canvas = MakeView("View", 0);
    Picture blue = Picture::Solid(8, 8, Blue);
    Box(canvas, "Pic", {0, 0}, {400, 400}, Colour::White()).GetComponent<Image>()->picture = blue;
    const auto path = dataDir() / "frame.png";
    Frame();
    ASSERT_TRUE(renderer().SaveFrame(path));
    const auto loaded = Picture::Load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), 768);
    EXPECT_EQ(loaded->PixelAt(384, 512), (Rgba{0, 0, 255, 255}));

    // The texture went with the old renderer; the next one makes its own.
    renderer_.reset();
    renderer_ = std::make_unique<Renderer>(*window_, true);
    ASSERT_TRUE(renderer_->ok());
    // The white set in SetUp belonged to the old renderer, so it has to be set again on the new
    // one.
    renderer_->background = Colour::White();
    ExpectColour(Frame(), {0, 0}, Blue, "picture drawn by a second renderer");
}

}  // namespace

// The record a screenshot carries of its texts: where each one's lines are, in what colour, and
// whether a later draw hides it.
TEST_F(RenderTest, DrawnTextsGiveBoxColourAndWhatCoversThem) {
    GameObject& canvas = MakeView("View", 0);
    // The return type is spelled out because a lambda would otherwise deduce a plain GameObject
    // and return by value instead of by reference.
    const auto label = [&](GameObject& parent, const std::string& name, Vec2 at,
                           const std::string& s) -> GameObject& {
        GameObject& o = parent.AddChild(name);
        o.localPosition = {at.x, at.y, 0};
        o.size = {1200, 200};
        Text& t = o.AddComponent<Text>();
        t.text = s;
        t.fontSize = 120;
        t.colour = Colour::Hex(0x3B2E6E);
        return o;
    };
    // The quotes and the trailing backslash are there for the JSON check further down, where each
    // must come out escaped.
    label(canvas, "Title", {0, 0}, "Say \"hi\"\\");
    GameObject& faded = canvas.AddChild("Faded");
    // The group halves the alpha of the label below it, while the label's own colour stays opaque.
    faded.AddComponent<CanvasGroup>().alpha = 0.5f;
    label(faded, "Soft", {0, 600}, "SOFT");
    Frame();
    std::vector<Renderer::TextDraw> texts = renderer().DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    // Refers to an element of texts, so it must not be used after texts is assigned again near the
    // end of the test.
    const Renderer::TextDraw& title = texts[0];
    EXPECT_EQ(title.text, "Say \"hi\"\\");
    // Centred in the label's 600 x 100 pixels at (84, 462); the lines are narrower than it.
    EXPECT_GT(title.x, 84);
    EXPECT_LT(title.x + title.w, 684);
    EXPECT_GE(title.y, 462);
    EXPECT_LE(title.y + title.h, 562);
    EXPECT_GT(title.h, 40);
    // Rounding back to bytes recovers the red and blue parts of the label's colour 0x3B2E6E.
    EXPECT_EQ(std::lround(title.colour.r * 255), 0x3B);
    EXPECT_EQ(std::lround(title.colour.b * 255), 0x6E);
    EXPECT_FLOAT_EQ(title.colour.a, 1.0f);
    EXPECT_FALSE(title.covered);
    EXPECT_NEAR(texts[1].colour.a, 0.5f, 0.01f) << "the group's alpha is part of the colour";
    const std::string json = renderer().DrawnTextsJson();
    EXPECT_NE(json.find("{\"width\":768,\"height\":1024,\"texts\":["), std::string::npos);
    EXPECT_NE(json.find("\"text\":\"Say \\\"hi\\\"\\\\\""), std::string::npos) << json;
    // Fixes the output format: lower-case hex colour, alpha with three decimals and a plain true
    // or false.
    EXPECT_NE(json.find("\"colour\":\"#3b2e6e\",\"alpha\":1.000,\"covered\":false"),
              std::string::npos)
        << json;

    // A badge over part of the title leaves it in use; a dimming over the whole screen does not.
    Box(canvas, "Badge", {0, 0}, {100, 100}, Red);
    Frame();
    EXPECT_FALSE(renderer().DrawnTexts()[0].covered);
    // An alpha of 0.6 lets the texts shine through, yet a draw over all of a text counts as
    // covering it even when translucent.
    Box(canvas, "Dim", {0, 0}, {1536, 2048}, Colour::Black().WithAlpha(0.6f));
    Frame();
    texts = renderer().DrawnTexts();
    EXPECT_TRUE(texts[0].covered);
    EXPECT_TRUE(texts[1].covered);
}
