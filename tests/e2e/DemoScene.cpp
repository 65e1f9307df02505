/*
 * Builds a small tree of controls in code and hands back pointers to the parts a test needs to
 * reach. BuildDemoScene sets up one canvas, hangs panels, labels, a computed picture and a grid of
 * letter buttons below it, then starts two tweens that move on as the loop runs. The tap and tween
 * callbacks hold references to components made here, as the returned DemoScene holds pointers to
 * objects, so all of them are good only as long as those objects live.
 */
#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ViewBuilder.h"
#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/SceneTweens.h"
#include "platform/scene/Text.h"

using namespace Platform;

namespace Demo {

namespace {

// The demo is built with the same plain controls as the game's screens.
GameObject& Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, Colour colour,
                  float radius) {
    // The builder hands back a component; callers here want its object, as a parent for more
    // controls or to fetch the Image from.
    return App::ViewBuilder::Panel(parent, name, at, size, colour, radius).gameObject();
}

Text& Label(GameObject& parent, const std::string& name, const std::string& text, Vec2 at,
            Vec2 size, float fontSize, Colour colour, bool bold,
            TextAlignment alignment = TextAlignment::MiddleCentre) {
    return App::ViewBuilder::Label(parent, name, text, at, size, fontSize, colour, bold, alignment);
}

// A sunset over two hills, drawn pixel by pixel so the demo needs no art files.
Picture Landscape(int size) {
    std::vector<std::uint8_t> rgba;
    // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t
    // rather than int.
    rgba.reserve(static_cast<std::size_t>(size) * size * 4);
    const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampled at pixel centres: with size 450 the first column has u = 0.5 / 450, about
            // 0.001, so u and v stay strictly between 0 and 1.
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            float r = mix(0x7E, 0xFD, v), g = mix(0xC8, 0xE2, v), b = mix(0xE3, 0xB5, v);
            const float sun = std::hypot(u - 0.68f, v - 0.36f);
            if (sun < 0.12f) {
                // The depth inside the disc in pixels, capped at 1, blends the rim over one pixel
                // instead of leaving a jagged edge. At size 450 a point 0.001 inside gives 0.45,
                // so 45% sun colour. Both hills soften their ridges in the same way.
                const float edge = std::clamp((0.12f - sun) * size, 0.0f, 1.0f);
                r = mix(r, 0xF9, edge), g = mix(g, 0xA0, edge), b = mix(b, 0x3F, edge);
            }
            const float far = 0.62f + 0.06f * std::sin(u * 5.0f + 1.0f);
            const float near = 0.74f + 0.08f * std::sin(u * 3.4f + 3.6f);
            // The nearer hill is painted after this one, so it covers the far hill wherever the
            // two overlap.
            if (v > far) {
                const float edge = std::clamp((v - far) * size, 0.0f, 1.0f);
                r = mix(r, 0x6B, edge), g = mix(g, 0xAA, edge), b = mix(b, 0x75, edge);
            }
            if (v > near) {
                const float edge = std::clamp((v - near) * size, 0.0f, 1.0f);
                r = mix(r, 0x3E, edge), g = mix(g, 0x7C, edge), b = mix(b, 0x59, edge);
            }
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(b), 255});
        }
    }
    return *Picture::FromRgba(size, size, rgba);
}

}  // namespace

DemoScene BuildDemoScene(Scene& scene) {
    DemoScene demo;
    // Stays open until the function returns, so everything below is created inside it.
    Scene::BuildScope build(scene);
    GameObject& view = scene.CreateObject("DemoView");
    view.AddComponent<Camera>().depth = 1;
    GameObject& canvas = view.AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<Raycaster>();
    canvas.AddComponent<CanvasGroup>();
    demo.canvas = &canvas;

    Panel(canvas, "Background", {0, 0}, {1536, 2048}, Colour::Hex(0x1B2838), 0)
        .GetComponent<Image>()
        ->raycastTarget = false;

    GameObject& header = Panel(canvas, "Header", {0, 874}, {1436, 180}, Colour::Hex(0x2A3F5A), 40);
    Label(header, "Title", "Marlowen", {-120, 0}, {1100, 160}, 84, Colour::White(), true,
          TextAlignment::MiddleLeft);
    GameObject& coins = Panel(header, "Coins", {540, 0}, {260, 110}, Colour::Hex(0xF2B705), 55);
    Label(coins, "Amount", "120", {0, 0}, {260, 110}, 64, Colour::Hex(0x3A2A00), true);

    GameObject& card = Panel(canvas, "Card", {0, 250}, {940, 940}, TileColour, 36);
    GameObject& picture = card.AddChild("Picture");
    picture.size = {900, 900};
    // The picture has 450 pixels a side for 900 units, two units a pixel, and leaves a 20 unit rim
    // of the 940 unit card showing.
    picture.AddComponent<Image>().picture = Landscape(450);
    Label(canvas, "Question", "What is in the picture?", {0, -300}, {1400, 90}, 56,
          Colour::Hex(0xDDE6EE), false);

    GameObject& pool = canvas.AddChild("Pool");
    pool.localPosition = {0, -590, 0};
    pool.size = {1400, 440};
    GridLayout& grid = pool.AddComponent<GridLayout>();
    grid.cellSize = {200, 200};
    grid.spacing = {24, 24};
    // Six columns need 6 * 200 + 5 * 24 = 1320 of the pool's 1400 units; the twelve letters make
    // two rows, 424 of its 440.
    grid.columnCount = 6;
    const std::string letters = "SUNSETHILLOW";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // Letters repeat (S is at 0 and 3), so the index keeps the object names distinct.
        GameObject& tile =
            Panel(pool, "Letter" + std::to_string(i), {0, 0}, {200, 200}, TileColour, 36);
        Text& glyph = Label(tile, "Glyph", std::string(1, letters[i]), {0, 0}, {200, 200}, 110,
                            Colour::Hex(0x2A3F5A), true);
        Image& face = *tile.GetComponent<Image>();
        // The references are captured, not copies: each button recolours its own tile and glyph,
        // and they outlast this pass of the loop because they refer to the components themselves.
        // A second tap sets the same colours again.
        tile.AddComponent<Button>().onClick.Add([&face, &glyph] {
            face.colour = TappedColour;
            glyph.colour = Colour::White();
        });
        demo.letters.push_back(&tile);
    }

    Label(canvas, "Loading", "Loading pack", {0, -866}, {1200, 60}, 44, Colour::Hex(0xDDE6EE),
          false);
    GameObject& track = Panel(canvas, "Track", {0, -930}, {1200, 36}, Colour::Hex(0x2A3F5A), 18);
    GameObject& fill = Panel(track, "Fill", {0, 0}, {1200, 36}, BarColour, 18);
    Image& fillImage = *fill.GetComponent<Image>();
    fillImage.fillAmount = 0;
    demo.progressFill = &fill;
    // With linear easing the bar is half full after 1.5 s. It is set to 0 above so that it is
    // empty before the first update.
    TweenValue(&fill, 0, 1, 3).SetEase(Ease::Linear).OnUpdate([&fillImage](double v) {
        fillImage.fillAmount = static_cast<float>(v);
    });
    // The card slides in from the right as a view's content would.
    card.localPosition.x = 1536;
    // Only x is tweened, so the card keeps its y of 250. Measured from centres, its left edge
    // starts at 1536 - 470 = 1066, past the background's right edge at 768.
    SceneTweens::MoveLocalX(card, 0, 0.5);
    return demo;
}

}  // namespace Demo
