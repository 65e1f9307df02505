#pragma once
// Draws a Scene into a Window with SDL_Renderer: the reference screen letterboxed into the
// window's pixels, canvases bottom to top (Scene::CanvasesInDrawOrder), each in hierarchy order
// (a parent under its children, earlier siblings under later ones). Nothing is drawn outside the
// reference screen (the bars stay bare in a window of any shape), and a ScrollView's descendants
// are cut to its rectangle (those far outside it are not drawn at all). Pictures and texts become
// textures once and are reused; a text is rasterised again only when what it shows changes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/DrawnCopies.h"
#include "platform/render/FontCache.h"
#include "platform/render/Letterbox.h"
#include "platform/render/Picture.h"
#include "platform/render/TextRaster.h"
#include "platform/scene/Affine2D.h"
#include "platform/scene/Colour.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace Platform {

class GameObject;
class Image;
class Scene;
class Text;
class TextureHandle;
class Window;

class Renderer {
  public:
    // software: SDL's software renderer (what headless runs use); otherwise an accelerated one,
    // falling back to software, and software too where the GL would draw on the CPU.
    Renderer(Window& window, bool software);
    // A GL_RENDERER string of a GL that draws on the CPU.
    static bool CpuRasteriser(std::string_view glRenderer);
    // No GPU device node under `dev` (Linux; elsewhere always false).
    static bool NoGpuDevice(const std::filesystem::path& dev);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    // Draws the scene's visible canvases; call Present to show them. A frame that would come out
    // exactly like the last one (same draws of the same textures at the same places) is not drawn
    // again, and Present then leaves the screen as it is.
    void Render(const Scene& scene);
    void Present();
    // The next Render draws even if nothing changed (the window was exposed or resized).
    void Invalidate() { invalidated_ = true; }
    // What the output holds now, at its pixel size. With an accelerated renderer only valid
    // between Render and Present.
    Picture Capture() const;
    bool SaveFrame(const std::filesystem::path& path) const { return Capture().SavePng(path); }

    // A text the last Render drew: the pixel box of its lines (cut to the clip it was drawn in),
    // the colour it was drawn in (alpha included), and whether something drawn after it covers
    // that box whole (a dialog's dimming, a panel), which makes it part of a screen not in use.
    // `overflows`: its lines reach past its label's rectangle (by more than a pixel), so that
    // they run into what lies beside it, or are cut off where the label clips.
    struct TextDraw {
        std::string text;
        int x = 0, y = 0, w = 0, h = 0;
        Colour colour;
        bool covered = false;
        bool overflows = false;
    };
    std::vector<TextDraw> DrawnTexts() const;
    // DrawnTexts as JSON, with the output's size, so that a screenshot can be checked for the
    // contrast of its texts against what they stand on.
    std::string DrawnTextsJson() const;

    int outputWidth() const;
    int outputHeight() const;
    Letterbox letterbox() const { return Letterbox(outputWidth(), outputHeight()); }

    // Shown behind every canvas, and on the bars beside the reference screen.
    Colour background = Colour::Hex(0x1E2430);
    Colour bars = Colour::Black();

    std::uint64_t textRasterisations() const { return textRasterisations_; }
    std::uint64_t drawCalls() const { return commands_.size(); }  // of the last Render
    std::uint64_t framesSkipped() const { return framesSkipped_; }
    bool lastFrameSkipped() const { return skipped_; }
    // Copies kept at their drawn size and tint (software renderer only; see DrawnCopies), and
    // how many have been made so far.
    std::size_t drawnCopies() const { return copies_ ? copies_->size() : 0; }
    std::uint64_t drawnCopiesMade() const { return copies_ ? copies_->made() : 0; }

  private:
    // The key's text at that size, or null; the caller frees it.
    SDL_Surface* Rasterise(const TextRaster::Key& key, int pixelSize);
    // At the key's size, or smaller down to its smallest until its ink fits its box.
    SDL_Surface* RasteriseFitting(const TextRaster::Key& key);
    struct Quad {
        float x0, y0, x1, y1;  // local units
    };
    // One SDL call, recorded so that a frame can be compared with the last one before drawing.
    struct Command {
        enum class Kind : std::uint8_t { Clear, Fill, Copy, Clip, Unclip };
        Kind kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;  // tells a new texture from a freed one at the same address
        bool hasSource = false;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        float dx = 0, dy = 0, dw = 0, dh = 0;
        double angle = 0;
        bool mirrored = false;
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool blend = false;
        friend bool operator==(const Command&, const Command&) = default;
    };

    void DrawTree(const GameObject& object, const Affine2D& toPixels, float alpha, float unitPixels,
                  bool isRoot);
    void DrawImage(const Image& image, const GameObject& object, const Affine2D& toPixels,
                   float alpha);
    void DrawText(const Text& text, const GameObject& object, const Affine2D& toPixels, float alpha,
                  float unitPixels);
    // One textured (or, with no texture, solid) rectangle, rotated and mirrored as the map says.
    void DrawQuad(const TextureHandle* texture, const SDL_Rect* source, Quad quad,
                  const Affine2D& toPixels, Colour colour);
    void DrawRounded(Quad quad, float radius, const Affine2D& toPixels, Colour colour);
    void DrawSliced(const Picture& picture, const TextureHandle& texture, Quad quad,
                    const Affine2D& toPixels, Colour colour);
    const TextureHandle* TextureOf(const Picture& picture);
    const TextureHandle* WhiteTexture();
    const TextureHandle* CornerTexture(int radius);
    void Fill(float x, float y, float w, float h, Colour colour, bool opaque);
    void Copy(const TextureHandle& texture, const SDL_Rect* source, float x, float y, float w,
              float h, Colour colour, bool blend, double angle = 0, bool mirrored = false);
    void Execute();
    // For each command, whether a later opaque draw covers all it could touch.
    std::vector<bool> Hidden() const;
    // Clip rectangles nest: each one is cut to the one around it, and popping restores that one.
    void PushClip(float left, float top, float right, float bottom);
    void PopClip();
    // Inside a scroll view: true when the object's rectangle, grown by half its size on every
    // side, lies wholly outside the clip; it is skipped with all it holds (content that reaches
    // further out of its own rectangle than that is not drawn while its holder is out of view).
    bool OutsideClip(const GameObject& object, const Affine2D& toPixels) const;
    // The pixel box around a local rectangle.
    static void PixelBounds(Quad quad, const Affine2D& toPixels, float& l, float& t, float& r,
                            float& b);

    SDL_Renderer* renderer_ = nullptr;
    std::shared_ptr<void> token_;
    FontCache fonts_;
    std::unique_ptr<TextureHandle> white_;
    std::map<int, std::unique_ptr<TextureHandle>> corners_;
    // Set for SDL's software renderer, whose scaled and tinted blits are slow.
    std::unique_ptr<DrawnCopies> copies_;
    std::vector<Command> commands_;
    std::vector<Command> last_;
    struct ClipRect {
        int x, y, w, h;
    };
    std::vector<ClipRect> clips_;
    struct TextMark {
        std::shared_ptr<const TextRaster> raster;  // holds the string, outliving its Text
        std::size_t command;                       // index in commands_ of its copy
        ClipRect clip;
        float boxL, boxT, boxR, boxB;  // the label's rectangle, in pixels
    };
    std::vector<TextMark> texts_;
    ClipRect screen_{0, 0, 0, 0};  // the reference screen's pixels in the last Render
    int scrollClips_ = 0;          // scroll views around the object being drawn
    int lastWidth_ = 0, lastHeight_ = 0;
    bool invalidated_ = true;
    bool barsDrawn_ = false, barsKept_ = false;
    std::uint32_t barsColour_ = 0;
    bool skipped_ = false;
    std::uint64_t textRasterisations_ = 0;
    std::uint64_t framesSkipped_ = 0;
};

}  // namespace Platform
