/*
 * Draws a scene through SDL by first recording it as a flat list of commands in output pixels and
 * then playing that list. Render walks the canvases with DrawTree, which turns images and texts
 * into fills, copies and clips; if the list, the size and the window's contents match the last
 * frame, nothing is played and Present does nothing. Otherwise Execute plays the list without the
 * draws that Hidden finds covered. Textures are made on first use and carry this renderer's token,
 * so one from another renderer is replaced. DrawnTexts reads the recorded list afterwards to tell
 * where texts ended up.
 */
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/TextRaster.h"
#include "platform/render/TextureHandle.h"
#include "platform/render/Window.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"

namespace Platform {

namespace {

constexpr double Epsilon = 1e-6;
constexpr int MaxTextPixels = 512;
// Bounds the memory of one corner texture: CornerTexture makes a square of twice the radius, so at
// most 1024 x 1024 pixels, or 4 MB.
constexpr int MaxCornerRadius = 512;

// Clamped before the cast, because a value such as 1.2 would otherwise wrap around in eight bits.
// 0.5 gives 127.5, which rounds to 128.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// The matrix form of Letterbox::ToPixels; the two must agree. The negative y scale turns y-up
// units into y-down pixels. For a 768 x 1024 output k is 0.5, so the origin lands on (384, 512)
// and the point (100, 100) on (434, 462).
Affine2D ScreenToPixels(const Letterbox& box) {
    const double k = box.scale();
    return {k,
            0,
            0,
            -k,
            box.offsetX() + k * Letterbox::CanvasWidth / 2,
            box.offsetY() + k * Letterbox::CanvasHeight / 2};
}

// True for half turns and mirrored maps as well, since those keep b and c at zero. Callers that
// need an upright picture also test the signs of a and d.
bool AxisAligned(const Affine2D& m) {
    return std::abs(m.b) < Epsilon && std::abs(m.c) < Epsilon;
}

// Pixel rectangle of a local quad under an axis-aligned map, edges on whole pixels so that
// neighbouring pieces meet without gaps or double-blended seams.
SDL_FRect SnappedRect(float x0, float y0, float x1, float y1, const Affine2D& m) {
    double ax = m.a * x0 + m.tx, bx = m.a * x1 + m.tx;
    double ay = m.d * y0 + m.ty, by = m.d * y1 + m.ty;
    // Under the y-up map m.d is negative, so y0 lands below y1 in pixels; the swaps put the
    // smaller pixel first and keep the size from going negative.
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    // The edges are rounded, not the size. Edges at 10.4 and 20.6 become 10 and 21, a width of 11,
    // and a neighbour that starts at 20.6 starts on the same 21.
    const float l = static_cast<float>(std::lround(ax)), r = static_cast<float>(std::lround(bx));
    const float t = static_cast<float>(std::lround(ay)), b = static_cast<float>(std::lround(by));
    return {l, t, r - l, b - t};
}

// Looks at each pixel's alpha until one is below 255. The answer is kept with the texture, where
// it lets DrawQuad copy without blending and lets Hidden drop what lies underneath. A surface in
// another format answers false, which costs a blend but leaves the picture right.
bool Opaque(SDL_Surface* surface) {
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            if (row[x * 4 + 3] != 255) return false;
        }
    }
    return true;
}

// The box of the pixels that are not wholly transparent; none when there are none.
TextRaster::Ink InkOf(SDL_Surface* surface) {
    // Starts inside out, with left and top at the far edges and right and bottom at 0, so the
    // first inked pixel sets all four. Right and bottom are exclusive: a single pixel at (3, 5)
    // gives 3, 5, 4, 6.
    TextRaster::Ink ink{surface->w, surface->h, 0, 0};
    if (surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return {0, 0, 0, 0};
    const Uint32 alphaMask = surface->format->Amask;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & alphaMask) == 0) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    if (ink.right <= ink.left) return {0, 0, 0, 0};
    return ink;
}

// Leaves the surface to the caller, who may free it afterwards, since the texture has its own copy
// of the pixels. The token is stored so that BelongsTo can later tell which renderer made the
// texture. Returns null on failure, and the callers then draw nothing or fall back.
std::unique_ptr<TextureHandle> MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface,
                                           const std::shared_ptr<void>& token) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (!texture) {
        Log::Error(std::string("texture cannot be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_unique<TextureHandle>(texture, token, surface->w, surface->h, Opaque(surface));
}

// Needs the GL context of the renderer just made, because glGetString answers for the current
// context. Whatever cannot be found out counts as false, which keeps the accelerated renderer.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    // The prefix takes in SDL's OpenGL ES renderers too, whose names start the same way.
    if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int GlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(GlRenderer));
    return name && Renderer::CpuRasteriser(name);
}

}  // namespace

// Searches for a part of the name, because drivers add versions and other details around it. The
// match is case-sensitive.
bool Renderer::CpuRasteriser(std::string_view glRenderer) {
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (glRenderer.find(cpu) != std::string_view::npos) return true;
    return false;
}

bool Renderer::NoGpuDevice(const std::filesystem::path& dev) {
#ifdef __linux__
    // Mesa draws on a GPU through a DRM node; the NVIDIA driver has nodes of its own.
    std::error_code ec;
    if (std::filesystem::exists(dev / "nvidia0", ec)) return false;
    // With the error code, a missing dri directory gives an empty iteration instead of an
    // exception, so such a machine ends at the true below. Only render nodes count; a card node
    // alone does not.
    for (const auto& entry : std::filesystem::directory_iterator(dev / "dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return false;
    return true;
#else
    (void)dev;
    return false;
#endif
}

Renderer::Renderer(Window& window, bool software)
    : token_(std::make_shared<int>(0)), fonts_(Files::AssetsDir() / "fonts") {
    // Leaves the object without a renderer_. Render, Present, Capture and the size getters each
    // check for that, so the owner can go on calling them.
    if (!window.ok()) return;
    // SDL reads this hint when a texture is made, so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // GL that draws on the CPU (Mesa's llvmpipe, as under Xvfb, in a virtual machine or over a
    // remote display) compiles a shader for each kind of draw the first frame meets, which costs
    // several times what SDL's own software renderer takes to start, and it draws no faster. A
    // machine with no GPU device has no other GL; elsewhere the GL says what it is once made. A
    // driver the player chose (SDL_RENDER_DRIVER) is kept whatever it draws with.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool chosen = driver != nullptr;
    // The software renderer chosen by name takes the same road as our own pick of it: left to
    // SDL, it would draw into a window surface that SDL backs with a GL texture of its own.
    if (chosen && SDL_strcasecmp(driver, "software") == 0) software = true;
    if (!software && !chosen && NoGpuDevice("/dev")) {
        Log::Info("renderer: no GPU device; SDL's software renderer draws");
        software = true;
    }
    if (!software) renderer_ = SDL_CreateRenderer(window.sdl(), -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && !chosen && DrawsOnTheCpu(renderer_)) {
        Log::Info("renderer: the GL draws on the CPU; SDL's software renderer draws instead");
        // Has to go before the next attempt: SDL refuses a second renderer for a window that
        // already has one.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    // Reached in three ways: software drawing was wanted from the start, the accelerated renderer
    // could not be made, or its GL turned out to draw on the CPU.
    if (!renderer_) {
        // Draw straight into the window's memory surface; otherwise SDL may back that surface with
        // a GL texture, which headless runs neither need nor want.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window.sdl(), -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        Log::Error(std::string("renderer cannot be made: ") + SDL_GetError());
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    // Asks SDL for the name instead of trusting the software flag, because the fallback above ends
    // here with the flag still false. Having copies_ also marks the software renderer elsewhere:
    // Render keeps the bars between frames only when it is set.
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name &&
        std::string_view(info.name) == "software")
        copies_ = std::make_unique<DrawnCopies>(renderer_);
}

Renderer::~Renderer() {
    // Textures held elsewhere (pictures, texts) see the token gone and leave freeing to SDL.
    token_.reset();
    copies_.reset();  // before the renderer, which frees every texture it made
    white_.reset();
    corners_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

// Measured in output pixels, not window units, which differ on a HiDPI display. Without a renderer
// it is 0.
int Renderer::outputWidth() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::outputHeight() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Records the whole frame before drawing any of it, so that the list can be compared with the last
// one and later draws can hide earlier ones. A frame equal to the last costs the walk through the
// scene but no drawing.
void Renderer::Render(const Scene& scene) {
    if (!renderer_) return;
    // The swap keeps the last frame for the comparison and reuses the older list's memory for the
    // new one.
    std::swap(last_, commands_);
    commands_.clear();
    texts_.clear();
    const int width = outputWidth(), height = outputHeight();
    const Letterbox box(width, height);
    Command clear;
    clear.kind = Command::Kind::Clear;
    clear.r = Channel(bars.r), clear.g = Channel(bars.g), clear.b = Channel(bars.b), clear.a = 255;
    commands_.push_back(clear);
    const SDL_FRect screen =
        SnappedRect(-Letterbox::CanvasWidth / 2, -Letterbox::CanvasHeight / 2,
                    Letterbox::CanvasWidth / 2, Letterbox::CanvasHeight / 2, ScreenToPixels(box));
    // Made opaque so that it counts as a cover: Execute then paints just the bars for the Clear
    // instead of the whole output. It is recorded before the first clip.
    Fill(screen.x, screen.y, screen.w, screen.h, background.WithAlpha(1), true);
    screen_ = {static_cast<int>(screen.x), static_cast<int>(screen.y), static_cast<int>(screen.w),
               static_cast<int>(screen.h)};
    clips_.clear();
    // The outermost clip, which keeps canvas content off the bars. It stays on the stack through
    // the whole walk, so every nested PushClip is cut to the screen and DrawText finds a clip to
    // record.
    PushClip(screen.x, screen.y, screen.x + screen.w, screen.y + screen.h);
    for (Canvas* canvas : scene.CanvasesInDrawOrder()) {
        const GameObject& root = canvas->gameObject();
        float alpha = 1;
        // DrawTree multiplies alpha from the root downwards, so fades of the groups above a canvas
        // that sits inside another object have to be brought in here.
        if (root.parent()) alpha = CanvasGroup::EffectiveAlpha(*root.parent());
        const float s = canvas->ScaleFactor();
        // The last factor is output pixels per canvas unit, which sets the size texts are
        // rasterised at. With a box scale of 0.5 and a ScaleFactor of 2 it is 1.
        DrawTree(root, ScreenToPixels(box) * Affine2D::Scale(s, s), alpha, box.scale() * s, true);
    }
    PopClip();
    // Equal commands are not enough: after a resize or a loss of the window's pixels the same list
    // must be played again. Present reads this flag too, so a skipped frame leaves the window as
    // it is.
    skipped_ = !invalidated_ && width == lastWidth_ && height == lastHeight_ && commands_ == last_;
    // SDL's software renderer draws into the window's own memory, which keeps the bars from the
    // last frame drawn unless the window lost its pixels or changed size.
    const Uint32 barsColour = (clear.r << 16) | (clear.g << 8) | clear.b;
    // Has to be worked out before the assignments below overwrite the last frame's size and colour
    // and clear invalidated_.
    barsKept_ = copies_ && !invalidated_ && barsDrawn_ && width == lastWidth_ &&
                height == lastHeight_ && barsColour == barsColour_;
    barsDrawn_ = true;
    barsColour_ = barsColour;
    lastWidth_ = width;
    lastHeight_ = height;
    invalidated_ = false;
    if (skipped_) {
        ++framesSkipped_;
        return;
    }
    Execute();
}

void Renderer::Present() {
    if (renderer_ && !skipped_) SDL_RenderPresent(renderer_);
}

namespace {

bool Whole(float v) {
    return v == std::floor(v);
}

// The whole pixels a draw surely covers (inner) or may touch (outer), cut to its clip.
SDL_Rect Pixels(float x, float y, float w, float h, bool inner, const SDL_Rect* clip) {
    // An inner box rounds its low edges up and its high edges down, an outer box the other way
    // round. A draw from 10.3 to 15.3 surely covers pixels 11 to 15 and may touch 10 to 16, the
    // high ends exclusive.
    const auto in = [inner](float v, bool low) {
        return static_cast<int>(inner == low ? std::ceil(v) : std::floor(v));
    };
    const int l = in(x, true), t = in(y, true), r = in(x + w, false), b = in(y + h, false);
    SDL_Rect box{l, t, std::max(0, r - l), std::max(0, b - t)};
    SDL_Rect cut = box;
    if (clip && !SDL_IntersectRect(&box, clip, &cut)) return {0, 0, 0, 0};
    return cut;
}

// An empty inner box is held by nothing, so a draw that is clipped away completely is not reported
// as hidden.
bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.w > 0 && inner.h > 0 && outer.x <= inner.x && outer.y <= inner.y &&
           outer.x + outer.w >= inner.x + inner.w && outer.y + outer.h >= inner.y + inner.h;
}

}  // namespace

std::vector<bool> Renderer::Hidden() const {
    // From the last draw back: the boxes that opaque draws surely cover so far, and what earlier
    // draw lies wholly inside one of them (what is drawn between the two is covered too).
    std::vector<bool> hidden(commands_.size(), false);
    // The walk below runs backwards, where the clip in force is not yet known, so a forward pass
    // first notes it for each command.
    std::vector<std::optional<SDL_Rect>> clips(commands_.size());
    std::optional<SDL_Rect> clip;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        if (c.kind == Command::Kind::Clip) clip = SDL_Rect{c.sx, c.sy, c.sw, c.sh};
        if (c.kind == Command::Kind::Unclip) clip.reset();
        clips[i] = clip;
    }
    std::vector<SDL_Rect> covers;
    // Covers are gathered from the top of the picture down, and each draw is tested with its outer
    // box against their inner boxes, so a partly covered edge pixel keeps the draw. Covers are not
    // joined: a draw under two opaque halves, one to its left and one to its right, is still
    // drawn.
    for (std::size_t i = commands_.size(); i-- > 0;) {
        const Command& c = commands_[i];
        if (c.kind != Command::Kind::Fill && c.kind != Command::Kind::Copy) continue;
        const SDL_Rect* in = clips[i] ? &*clips[i] : nullptr;
        // A turned draw's box is not what it covers; it hides nothing and is always drawn.
        if (c.angle != 0 || c.mirrored) continue;
        const SDL_Rect touched = Pixels(c.dx, c.dy, c.dw, c.dh, false, in);
        for (const SDL_Rect& cover : covers) {
            if (Holds(cover, touched)) {
                hidden[i] = true;
                break;
            }
        }
        // A blended draw can be hidden but hides nothing itself. A hidden draw need not be added,
        // since the cover that holds it already reaches at least as far.
        if (hidden[i] || c.blend) continue;
        const SDL_Rect covered = Pixels(c.dx, c.dy, c.dw, c.dh, true, in);
        if (covered.w > 0 && covered.h > 0) covers.push_back(covered);
    }
    return hidden;
}

// Plays the list in order. SDL's draw colour, blend mode and clip are states that last from one
// call to the next, so each command sets the ones it needs; hidden draws can be left out without
// upsetting those after them.
void Renderer::Execute() {
    // What a later opaque draw covers whole is not drawn; the clear, under the reference screen
    // when that is covered whole, keeps only the bars beside it, and those only when the window's
    // pixels may have been lost or its size has changed (the window surface keeps them).
    const std::vector<bool> hidden = Hidden();
    const SDL_Rect screen{screen_.x, screen_.y, screen_.w, screen_.h};
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        if (hidden[i]) continue;
        switch (c.kind) {
            case Command::Kind::Clear: {
                SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
                // Normally met by the background that Render records right after the clear. It
                // looks through all later commands, hidden ones included, because a hidden
                // background lies under something that covers as much.
                const bool screenCovered = std::any_of(
                    commands_.begin() + static_cast<std::ptrdiff_t>(i) + 1, commands_.end(),
                    [&screen](const Command& d) {
                        return (d.kind == Command::Kind::Fill || d.kind == Command::Kind::Copy) &&
                               !d.blend && d.angle == 0 && !d.mirrored &&
                               Holds(Pixels(d.dx, d.dy, d.dw, d.dh, true, nullptr), screen);
                    });
                if (!screenCovered) {
                    SDL_RenderClear(renderer_);
                } else if (!barsKept_) {
                    const int w = outputWidth(), h = outputHeight();
                    // The top and bottom bars take the full width and the side bars the height
                    // between them, so none overlap. In a 1000 x 1000 output the screen spans x
                    // 125 to 875: the side bars are 125 wide, and the top and bottom ones have no
                    // height and are skipped.
                    const SDL_Rect bars[4] = {
                        {0, 0, w, screen.y},
                        {0, screen.y + screen.h, w, h - screen.y - screen.h},
                        {0, screen.y, screen.x, screen.h},
                        {screen.x + screen.w, screen.y, w - screen.x - screen.w, screen.h}};
                    // The bars replace what was there. The mode need not be put back, because each
                    // Fill sets its own.
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                    for (const SDL_Rect& bar : bars) {
                        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
                    }
                }
                break;
            }
            case Command::Kind::Fill: {
                const SDL_FRect dst{c.dx, c.dy, c.dw, c.dh};
                SDL_SetRenderDrawBlendMode(renderer_,
                                           c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(renderer_, &dst);
                break;
            }
            case Command::Kind::Copy: {
                const SDL_Rect src{c.sx, c.sy, c.sw, c.sh};
                const SDL_FRect dst{c.dx, c.dy, c.dw, c.dh};
                // A kept copy is used for upright draws on whole pixels, where it can be laid down
                // one pixel to one; any other draw goes the direct way below.
                if (copies_ && c.angle == 0 && !c.mirrored && Whole(c.dx) && Whole(c.dy) &&
                    Whole(c.dw) && Whole(c.dh)) {
                    int tw = 0, th = 0;
                    SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
                    const int w = static_cast<int>(c.dw), h = static_cast<int>(c.dh);
                    // Compares the part that is read with the size that is drawn. When both match
                    // and there is no tint, the texture itself is already what a copy would hold.
                    const bool scaled =
                        c.hasSource ? (c.sw != w || c.sh != h) : (tw != w || th != h);
                    const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
                    DrawnCopies::Key key;
                    key.serial = c.serial;
                    // The key holds what decides the look of the copy: the texture, the part of
                    // it, the drawn size and the tint. The position is left out, so a picture that
                    // merely moves by whole pixels finds its copy again.
                    if (c.hasSource) key.sx = c.sx, key.sy = c.sy, key.sw = c.sw, key.sh = c.sh;
                    key.w = w, key.h = h;
                    key.r = c.r, key.g = c.g, key.b = c.b, key.a = c.a;
                    // A draw larger than the whole output (a picture zoomed far past the
                    // screen) would make a copy of a size no screen shows; it is drawn as it is.
                    const bool fits = static_cast<long long>(w) * h <=
                                      static_cast<long long>(outputWidth()) * outputHeight();
                    if (SDL_Texture* copy = (scaled || tinted) && fits
                                                ? copies_->Find(key, c.texture, !c.blend)
                                                : nullptr) {
                        // No colour or alpha is set on the copy, because the tint is part of its
                        // key and would otherwise be applied twice.
                        SDL_SetTextureBlendMode(copy,
                                                c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                        SDL_RenderCopyF(renderer_, copy, nullptr, &dst);
                        // Leaves the switch. When Find gives no copy, control goes on to the
                        // direct draw below.
                        break;
                    }
                }
                // SDL keeps tint, alpha and blend mode with the texture, and one texture may serve
                // many draws, so all three are set anew each time.
                SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(c.texture, c.a);
                SDL_SetTextureBlendMode(c.texture,
                                        c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                if (c.angle == 0 && !c.mirrored) {
                    SDL_RenderCopyF(renderer_, c.texture, c.hasSource ? &src : nullptr, &dst);
                } else {
                    // The null centre makes SDL turn about the middle of dst, which is where
                    // DrawQuad puts the quad's centre.
                    SDL_RenderCopyExF(renderer_, c.texture, c.hasSource ? &src : nullptr, &dst,
                                      c.angle, nullptr,
                                      c.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
                }
                break;
            }
            case Command::Kind::Clip: {
                const SDL_Rect clip{c.sx, c.sy, c.sw, c.sh};
                SDL_RenderSetClipRect(renderer_, &clip);
                break;
            }
            case Command::Kind::Unclip:
                SDL_RenderSetClipRect(renderer_, nullptr);
                break;
        }
    }
    // Called once for each frame that is played; a skipped frame does not reach it.
    if (copies_) copies_->EndFrame();
}

// Records nothing for an empty rectangle or an alpha that rounds to 0. The opaque wish holds only
// if the rounded alpha is 255: 0.999 gives 255 and goes unblended, 0.9 gives 230 and is blended.
void Renderer::Fill(float x, float y, float w, float h, Colour colour, bool opaque) {
    Command c;
    c.kind = Command::Kind::Fill;
    c.dx = x, c.dy = y, c.dw = w, c.dh = h;
    c.r = Channel(colour.r), c.g = Channel(colour.g), c.b = Channel(colour.b),
    c.a = Channel(colour.a);
    c.blend = !(opaque && c.a == 255);
    if (c.a > 0 && w > 0 && h > 0) commands_.push_back(c);
}

void Renderer::Copy(const TextureHandle& texture, const SDL_Rect* source, float x, float y, float w,
                    float h, Colour colour, bool blend, double angle, bool mirrored) {
    Command c;
    c.kind = Command::Kind::Copy;
    // A bare pointer, used later when Execute runs, so the texture has to live at least until
    // Render returns.
    c.texture = texture.get();
    c.serial = texture.serial();
    if (source) {
        c.hasSource = true;
        c.sx = source->x, c.sy = source->y, c.sw = source->w, c.sh = source->h;
    }
    c.dx = x, c.dy = y, c.dw = w, c.dh = h;
    c.angle = angle;
    c.mirrored = mirrored;
    c.r = Channel(colour.r), c.g = Channel(colour.g), c.b = Channel(colour.b),
    c.a = Channel(colour.a);
    // A texture without transparent pixels still has to blend once the colour fades it.
    c.blend = blend || c.a != 255;
    if (c.a > 0 && w > 0 && h > 0) commands_.push_back(c);
}

Picture Renderer::Capture() const {
    const int w = outputWidth(), h = outputHeight();
    if (!renderer_ || w <= 0 || h <= 0) return {};
    // Rows are packed without padding, w * 4 bytes each, as FromRgba demands: 768 x 1024 takes
    // 3145728 bytes. The bars are part of the picture.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) !=
        0) {
        Log::Error(std::string("frame cannot be read: ") + SDL_GetError());
        return {};
    }
    return Picture::FromRgba(w, h, pixels).value_or(Picture{});
}

// Draws the object's image, then its text, then its children in order, so a child lies on top of
// its parent and later siblings on top of earlier ones. Alpha and matrix are passed down by value,
// so what one branch does to them does not reach its siblings.
void Renderer::DrawTree(const GameObject& object, const Affine2D& toPixels, float alpha,
                        float unitPixels, bool isRoot) {
    if (!object.activeSelf()) return;
    if (!isRoot) {
        // A zero scale flattens the object and all below it, so the whole branch ends here.
        if (object.localScale.x == 0 || object.localScale.y == 0) return;
        if (auto* nested = static_cast<Canvas*>(object.builtIn(ComponentKind::Canvas));
            nested && !nested->enabled)
            return;
        // Tried only inside a scroll view, where long lists leave many rows out of sight. It drops
        // the object's children along with it, without looking at where they are.
        if (scrollClips_ > 0 && OutsideClip(object, toPixels)) return;
    }
    if (auto* group = static_cast<CanvasGroup*>(object.builtIn(ComponentKind::CanvasGroup));
        group && group->enabled)
        alpha *= group->alpha;
    // A move or resize shown as a fade (reduced motion) dims the object and all it holds.
    if (Loop::HasCurrent()) alpha *= Loop::Current().GetTweens().FadeOf(&object);
    // Further down alpha is only multiplied, so nothing in this branch could show.
    if (alpha <= 0) return;
    if (auto* image = static_cast<Image*>(object.builtIn(ComponentKind::Image));
        image && image->enabled)
        DrawImage(*image, object, toPixels, alpha);
    if (auto* text = static_cast<Text*>(object.builtIn(ComponentKind::Text)); text && text->enabled)
        DrawText(*text, object, toPixels, alpha, unitPixels);
    auto* scroll = static_cast<ScrollView*>(object.builtIn(ComponentKind::ScrollView));
    // The view's own image and text are already recorded by now and stay unclipped; without
    // children there is nothing to clip.
    const bool clips = scroll && scroll->enabled && !object.children().empty();
    if (clips) {
        const Vec2 size = object.RectSize();
        const Quad quad{-object.pivot.x * size.x, -object.pivot.y * size.y,
                        (1 - object.pivot.x) * size.x, (1 - object.pivot.y) * size.y};
        float l, t, r, b;
        // The clip is an upright rectangle, so a turned view clips to the box around its corners.
        PixelBounds(quad, toPixels, l, t, r, b);
        PushClip(l, t, r, b);
        ++scrollClips_;
    }
    for (const auto& child : object.children()) {
        // The child's matrix stands on the right, so a point goes from child to parent to pixels.
        // unitPixels is passed on unchanged: text is rasterised at its canvas's scale, and a scale
        // in the child's matrix stretches the finished texture.
        DrawTree(*child, toPixels * child->LocalMatrix(), alpha, unitPixels, false);
    }
    if (clips) {
        --scrollClips_;
        PopClip();
    }
}

bool Renderer::OutsideClip(const GameObject& object, const Affine2D& toPixels) const {
    if (clips_.empty()) return false;
    const Vec2 size = object.RectSize();
    // Grown by half its size each way, so that a shadow or badge just past the rectangle's
    // edge still draws while the rectangle itself is out of sight.
    const float x0 = -object.pivot.x * size.x - size.x / 2,
                y0 = -object.pivot.y * size.y - size.y / 2;
    // The grown box is twice the rectangle about the same centre. A 100 x 40 object with its pivot
    // in the middle is tested from -100 to 100 and from -40 to 40.
    float l, t, r, b;
    PixelBounds({x0, y0, x0 + 2 * size.x, y0 + 2 * size.y}, toPixels, l, t, r, b);
    const ClipRect& clip = clips_.back();
    // Strict comparisons: a box that just touches the clip's edge still counts as in sight.
    return r < static_cast<float>(clip.x) || l > static_cast<float>(clip.x + clip.w) ||
           b < static_cast<float>(clip.y) || t > static_cast<float>(clip.y + clip.h);
}

void Renderer::PixelBounds(Quad quad, const Affine2D& toPixels, float& l, float& t, float& r,
                           float& b) {
    // All four corners are needed, because under a turn any of them can be the outermost one.
    const Vec2 corners[4] = {toPixels.Apply({quad.x0, quad.y0}), toPixels.Apply({quad.x1, quad.y0}),
                             toPixels.Apply({quad.x0, quad.y1}),
                             toPixels.Apply({quad.x1, quad.y1})};
    l = r = corners[0].x, t = b = corners[0].y;
    for (const Vec2& c : corners) {
        l = std::min(l, c.x), r = std::max(r, c.x), t = std::min(t, c.y), b = std::max(b, c.y);
    }
}

void Renderer::PushClip(float left, float top, float right, float bottom) {
    // Rounded to the nearest pixel just as SnappedRect does, so a clip and a rectangle with the
    // same edges end on the same pixels.
    int x0 = static_cast<int>(std::lround(left)), y0 = static_cast<int>(std::lround(top));
    int x1 = static_cast<int>(std::lround(right)), y1 = static_cast<int>(std::lround(bottom));
    if (!clips_.empty()) {
        const ClipRect& outer = clips_.back();
        // Cut to the clip around it, so a nested clip cannot open up what an outer one hides.
        // Inside a clip from 0 to 100, one from 80 to 140 becomes 80 to 100. Two that do not meet
        // give a size of 0.
        x0 = std::max(x0, outer.x), y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w), y1 = std::min(y1, outer.y + outer.h);
    }
    const ClipRect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    clips_.push_back(clip);
    Command c;
    c.kind = Command::Kind::Clip;
    c.sx = clip.x, c.sy = clip.y, c.sw = clip.w, c.sh = clip.h;
    commands_.push_back(c);
}

// Must pair with a PushClip. SDL holds one clip and no stack, so the outer rectangle is recorded
// again as a new Clip command; when the last one goes, Unclip leaves the next frame's clear free
// to reach the bars.
void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    Command c;
    if (clips_.empty()) {
        c.kind = Command::Kind::Unclip;
    } else {
        const ClipRect& outer = clips_.back();
        c.kind = Command::Kind::Clip;
        c.sx = outer.x, c.sy = outer.y, c.sw = outer.w, c.sh = outer.h;
    }
    commands_.push_back(c);
}

void Renderer::DrawImage(const Image& image, const GameObject& object, const Affine2D& toPixels,
                         float alpha) {
    Colour colour = image.colour;
    colour.a *= alpha;
    if (colour.a <= 0 || image.fillAmount <= 0) return;
    const Vec2 size = object.RectSize();
    // Local coordinates have the pivot at the origin. A 100 x 50 object with the pivot (0.5, 0)
    // spans x from -50 to 50 and y from 0 to 50.
    Quad quad{-object.pivot.x * size.x, -object.pivot.y * size.y, 0, 0};
    quad.x1 = quad.x0 + size.x;
    quad.y1 = quad.y0 + size.y;
    const TextureHandle* texture = image.picture ? TextureOf(image.picture) : nullptr;
    // A picture whose texture cannot be made draws nothing; going on would paint a plain rectangle
    // in the image's colour.
    if (image.picture && !texture) return;
    if (texture && image.preserveAspect && image.picture.height() > 0) {
        // Shrinks one side about the centre until the shape matches the picture. A 200 x 100
        // picture has aspect 2, so in a 100 x 100 rectangle the width stays 100 and the height
        // becomes 50.
        const float aspect =
            static_cast<float>(image.picture.width()) / static_cast<float>(image.picture.height());
        const float cx = (quad.x0 + quad.x1) / 2, cy = (quad.y0 + quad.y1) / 2;
        float w = size.x, h = size.y;
        if (w > h * aspect) {
            w = h * aspect;
        } else {
            h = w / aspect;
        }
        quad = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    }
    const float fill = std::min(image.fillAmount, 1.0f);
    const bool sliced = texture && image.type == Image::Type::Sliced && image.picture.HasBorder();
    const bool rounded = !texture && image.cornerRadius > 0;
    if (fill < 1 && !sliced && !rounded) {
        // A plain fill crops the picture with the rectangle.
        quad.x1 = quad.x0 + (quad.x1 - quad.x0) * fill;
        // The source loses the same share as the rectangle, so the picture is cut, not squeezed.
        // At a fill of 0.25 a 200-pixel picture shows its left 50 pixels. At least one column is
        // kept, so a very small fill still has something to read.
        SDL_Rect source{0, 0,
                        std::max(1, static_cast<int>(std::lround(image.picture.width() * fill))),
                        image.picture.height()};
        DrawQuad(texture, texture ? &source : nullptr, quad, toPixels, colour);
        return;
    }
    bool clipped = false;
    if (fill < 1) {
        // Sliced and rounded shapes keep their ends: the filled part is cut out with a clip.
        const float cut = quad.x0 + (quad.x1 - quad.x0) * fill;
        float l, t, r, b;
        PixelBounds({quad.x0, quad.y0, cut, quad.y1}, toPixels, l, t, r, b);
        PushClip(l, t, r, b);
        clipped = true;
    }
    if (sliced) {
        DrawSliced(image.picture, *texture, quad, toPixels, colour);
    } else if (rounded) {
        DrawRounded(quad, image.cornerRadius, toPixels, colour);
    } else {
        DrawQuad(texture, nullptr, quad, toPixels, colour);
    }
    // The clip was pushed only for a partial fill of a sliced or rounded shape; popping without it
    // would take away the clip of the view around it.
    if (clipped) PopClip();
}

// The caller owns the surface and frees it. Null means that the font or the rendering failed.
SDL_Surface* Renderer::Rasterise(const TextRaster::Key& key, int pixelSize) {
    TTF_Font* font = fonts_.Get(key.font, pixelSize);
    if (!font) return nullptr;
    // The alignment is a state of the font, not an argument of the render call, so it is set
    // before each one.
    TTF_SetFontWrappedAlign(font, key.lineAlign == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : key.lineAlign == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                       : TTF_WRAPPED_ALIGN_RIGHT);
    // Rendered in white, so that the colour set at drawing time becomes the text's colour;
    // recolouring or fading a text needs no new raster. A wrap width of 0 breaks lines only at
    // newlines.
    return TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), SDL_Color{255, 255, 255, 255},
                                          static_cast<Uint32>(key.wrapPixels));
}

// Rasterises at the wanted size and then, if a minimum is given, smaller and smaller until the ink
// fits the box. The minimum is returned even if it does not fit either, and a failed rasterisation
// ends the search with null.
SDL_Surface* Renderer::RasteriseFitting(const TextRaster::Key& key) {
    SDL_Surface* surface = Rasterise(key, key.pixelSize);
    if (key.minPixelSize <= 0) return surface;
    // Placed in the box as DrawText places it, is the ink inside (a pixel of slack)?
    auto fits = [&key](SDL_Surface* s) {
        // Measures the glyphs, not the surface, whose empty margins may stick out. A 50-pixel
        // surface centred in a 40-pixel box starts at -5; ink in rows 6 to 44 then lies at 1 to 39
        // and fits.
        const TextRaster::Ink ink = InkOf(s);
        if (ink.right <= ink.left) return true;
        const int x0 = key.lineAlign == 0   ? 0
                       : key.lineAlign == 1 ? (key.fitWidth - s->w) / 2
                                            : key.fitWidth - s->w;
        const int y0 = key.rowAlign == 0   ? 0
                       : key.rowAlign == 1 ? (key.fitHeight - s->h) / 2
                                           : key.fitHeight - s->h;
        return x0 + ink.left >= -1 && x0 + ink.right <= key.fitWidth + 1 && y0 + ink.top >= -1 &&
               y0 + ink.bottom <= key.fitHeight + 1;
    };
    for (int size = key.pixelSize; surface && !fits(surface) && size > key.minPixelSize;) {
        // Steps of a twelfth: few rasterisations, and a size close to the largest that fits.
        size = std::max(key.minPixelSize, size - std::max(1, size / 12));
        SDL_FreeSurface(surface);
        surface = Rasterise(key, size);
    }
    return surface;
}

// Keeps the rasterised text with the Text itself and makes it again only when its key changes. The
// texture is then placed in the rectangle by the alignment, and the draw is noted in texts_ for
// DrawnTexts.
void Renderer::DrawText(const Text& text, const GameObject& object, const Affine2D& toPixels,
                        float alpha, float unitPixels) {
    Colour colour = text.colour;
    colour.a *= alpha;
    if (text.text.empty() || colour.a <= 0) return;
    const Vec2 size = object.RectSize();
    const int pixelSize =
        std::clamp(static_cast<int>(std::lround(text.fontSize * unitPixels)), 0, MaxTextPixels);
    if (pixelSize < 1) return;
    // The alignment value counts through three columns in each of three rows, from the top. The
    // value 5 gives column 2 and row 1: right, in the middle.
    const int column = static_cast<int>(text.alignment) % 3;
    const int row = static_cast<int>(text.alignment) / 3;
    TextRaster::Key key{
        text.text, text.font, pixelSize,
        text.wrap ? std::max(1, static_cast<int>(std::lround(size.x * unitPixels))) : 0, column};
    // The box goes into the key only when the text may shrink. Otherwise these fields are left
    // alone, so resizing the box of an unwrapped text does not rasterise it again.
    if (text.minFontSize > 0 && text.minFontSize < text.fontSize) {
        key.fitWidth = static_cast<int>(std::lround(size.x * unitPixels));
        key.fitHeight = static_cast<int>(std::lround(size.y * unitPixels));
        key.minPixelSize =
            std::clamp(static_cast<int>(std::lround(text.minFontSize * unitPixels)), 1, pixelSize);
        key.rowAlign = row;
    }
    std::shared_ptr<TextRaster>& raster = text.rasterSlot();
    // A raster is replaced when its key differs or another renderer made its texture. One without
    // a texture is kept as well, so a text that failed is not tried again each frame, only once
    // its key changes.
    if (!raster || !(raster->key() == key) ||
        (raster->texture() && !raster->texture()->BelongsTo(token_))) {
        std::unique_ptr<TextureHandle> texture;
        TextRaster::Ink ink;
        SDL_Surface* surface = RasteriseFitting(key);
        if (surface) {
            ink = InkOf(surface);
            texture = MakeTexture(renderer_, surface, token_);
            SDL_FreeSurface(surface);
        }
        ++textRasterisations_;
        raster = std::make_shared<TextRaster>(std::move(key), std::move(texture), ink);
    }
    const TextureHandle* texture = raster->texture();
    if (!texture) return;
    // Back from pixels to layout units, so that an unscaled object maps each texel to about one
    // pixel. At 0.5 pixels per unit a texture 120 pixels wide is 240 units wide.
    const float w = static_cast<float>(texture->width()) / unitPixels;
    const float h = static_cast<float>(texture->height()) / unitPixels;
    const float left = -object.pivot.x * size.x, bottom = -object.pivot.y * size.y;
    const float x0 = column == 0 ? left : column == 1 ? left + (size.x - w) / 2 : left + size.x - w;
    // Local y runs upwards, so the top row starts at the rectangle's upper edge less the text's
    // height.
    const float y0 = row == 0 ? bottom + size.y - h : row == 1 ? bottom + (size.y - h) / 2 : bottom;
    const bool clipped = text.clip && (w > size.x || h > size.y);
    float boxL, boxT, boxR, boxB;
    PixelBounds({left, bottom, left + size.x, bottom + size.y}, toPixels, boxL, boxT, boxR, boxB);
    if (clipped) PushClip(boxL, boxT, boxR, boxB);
    // DrawQuad records one command or, when the colour fades to nothing, none. The count tells
    // which, so that a mark cannot point at some other draw.
    const std::size_t before = commands_.size();
    DrawQuad(texture, nullptr, {x0, y0, x0 + w, y0 + h}, toPixels, colour);
    if (commands_.size() > before && !clips_.empty())
        texts_.push_back({raster, commands_.size() - 1, clips_.back(), boxL, boxT, boxR, boxB});
    // Popped after the mark is stored, so that clips_.back() above is the clip the text was drawn
    // in.
    if (clipped) PopClip();
}

namespace {

// Whole-pixel edges, with r and b exclusive. Cut can give edges that cross, which Empty reports.
struct Box {
    int l, t, r, b;
    bool Empty() const { return r <= l || b <= t; }
    bool Contains(const Box& o) const { return l <= o.l && t <= o.t && r >= o.r && b >= o.b; }
    Box Cut(const Box& o) const {
        return {std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
    }
};

// Rounds outwards, so the box holds each pixel the rectangle touches: from 10.2 with a width of 5
// it reaches from 10 to 16.
Box BoxOf(float x, float y, float w, float h) {
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
            static_cast<int>(std::ceil(x + w)), static_cast<int>(std::ceil(y + h))};
}

void AppendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (const char ch : s) {
        // Bytes of UTF-8 letters are negative where char is signed and would pass for control
        // characters below; as unsigned they are copied as they are.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            // Six characters and the terminator, which the eight bytes hold.
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

// Works from the list of the last Render, also when that frame was skipped, since the list was
// recorded all the same. The marks' indices point into commands_, and both are cleared together.
std::vector<Renderer::TextDraw> Renderer::DrawnTexts() const {
    std::vector<TextDraw> out;
    for (const TextMark& mark : texts_) {
        const Command& c = commands_[mark.command];
        const Box clip{mark.clip.x, mark.clip.y, mark.clip.x + mark.clip.w,
                       mark.clip.y + mark.clip.h};
        // The copy stretches the texture over its box; the ink is the part of it with glyphs.
        const TextRaster::Ink& ink = mark.raster->ink();
        // Not null here: DrawText stores a mark only after it has found a texture.
        const TextureHandle* texture = mark.raster->texture();
        // Texture pixels to output pixels. A texture 200 wide drawn 100 wide gives 0.5, so ink
        // that starts at column 20 starts 10 pixels into the draw.
        const float kx = c.dw / static_cast<float>(texture->width()),
                    ky = c.dh / static_cast<float>(texture->height());
        const Box inked =
            BoxOf(c.dx + kx * static_cast<float>(ink.left), c.dy + ky * static_cast<float>(ink.top),
                  kx * static_cast<float>(ink.right - ink.left),
                  ky * static_cast<float>(ink.bottom - ink.top));
        const Box box = inked.Cut(clip);
        // A text with no ink inside its clip, such as a row scrolled out of view, is left out of
        // the result.
        if (box.Empty()) continue;
        TextDraw draw;
        // A pixel of slack: the ink's box is rounded outwards, the label's is not.
        const Box label = BoxOf(mark.boxL - 1, mark.boxT - 1, mark.boxR - mark.boxL + 2,
                                mark.boxB - mark.boxT + 2);
        // Tested with the ink before it is cut to the clip, so a text that its own clip trims is
        // still reported as overflowing.
        draw.overflows = !inked.Empty() && !label.Contains(inked);
        draw.text = mark.raster->key().text;
        draw.x = box.l, draw.y = box.t, draw.w = box.r - box.l, draw.h = box.b - box.t;
        draw.colour = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        // What is drawn later lies on top; each later piece is cut to the clip it was drawn in.
        std::optional<Box> later;
        for (std::size_t i = mark.command + 1; i < commands_.size() && !draw.covered; ++i) {
            const Command& d = commands_[i];
            if (d.kind == Command::Kind::Clip) {
                later = Box{d.sx, d.sy, d.sx + d.sw, d.sy + d.sh};
            } else if (d.kind == Command::Kind::Unclip) {
                later.reset();
            } else if ((d.kind == Command::Kind::Fill || d.kind == Command::Kind::Copy) &&
                       d.angle == 0) {
                Box piece = BoxOf(d.dx, d.dy, d.dw, d.dh);
                // Until the clip changes, later pieces share the text's own clip. The text's box
                // is already cut to that one, so leaving those pieces uncut gives the same answer.
                if (later) piece = piece.Cut(*later);
                // One piece has to cover the whole box; two that cover half each do not count.
                draw.covered = piece.Contains(box);
            }
        }
        out.push_back(std::move(draw));
    }
    return out;
}

// Writes one object with the output's size and an entry for each drawn text. The rectangle is x,
// y, width and height in output pixels, so it can be laid over a picture from Capture.
std::string Renderer::DrawnTextsJson() const {
    std::string out = "{\"width\":" + std::to_string(outputWidth()) +
                      ",\"height\":" + std::to_string(outputHeight()) + ",\"texts\":[";
    bool first = true;
    for (const TextDraw& t : DrawnTexts()) {
        if (!first) out += ',';
        first = false;
        out += "\n{\"text\":";
        AppendJsonString(out, t.text);
        char buf[160];
        // Only fields of bounded length go through the fixed buffer; the text itself, which can be
        // of any length, is appended to the string directly.
        std::snprintf(buf, sizeof buf,
                      ",\"rect\":[%d,%d,%d,%d],\"colour\":\"#%02x%02x%02x\",\"alpha\":%.3f,"
                      "\"covered\":%s}",
                      t.x, t.y, t.w, t.h, Channel(t.colour.r), Channel(t.colour.g),
                      Channel(t.colour.b), static_cast<double>(t.colour.a),
                      t.covered ? "true" : "false");
        out += buf;
    }
    out += "\n]}\n";
    return out;
}

// The one way from a local rectangle to a recorded draw. An upright map takes the short road with
// edges snapped to whole pixels; a turned or mirrored one becomes a textured copy with an angle.
void Renderer::DrawQuad(const TextureHandle* texture, const SDL_Rect* source, Quad quad,
                        const Affine2D& m, Colour colour) {
    // The signs rule out half turns and mirrored maps, which AxisAligned lets through and which
    // would otherwise show the picture the wrong way round.
    if (AxisAligned(m) && m.a > 0 && m.d < 0) {
        const SDL_FRect dst = SnappedRect(quad.x0, quad.y0, quad.x1, quad.y1, m);
        if (!texture) {
            Fill(dst.x, dst.y, dst.w, dst.h, colour, true);
        } else {
            Copy(*texture, source, dst.x, dst.y, dst.w, dst.h, colour, !texture->opaque());
        }
        return;
    }
    // Rotated or mirrored: SDL turns the rectangle about its centre, clockwise in pixels; the
    // corners it turns in are transparent, so these always blend.
    if (!texture) texture = WhiteTexture();
    if (!texture) return;
    const Vec2 centre = m.Apply({(quad.x0 + quad.x1) / 2, (quad.y0 + quad.y1) / 2});
    // The lengths of the mapped unit axes, which are the scale along each side whatever the angle.
    const double xLen = std::hypot(m.a, m.b), yLen = std::hypot(m.c, m.d);
    const float w = static_cast<float>(xLen * (quad.x1 - quad.x0));
    const float h = static_cast<float>(yLen * (quad.y1 - quad.y0));
    // The direction of the local x axis in pixels. With a = 0 and b = 1 it points down the output,
    // which is 90 degrees clockwise.
    const double angle = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979323846;
    // A y-up frame maps to y-down pixels with a negative determinant; a positive one is mirrored.
    Copy(*texture, source, centre.x - w / 2, centre.y - h / 2, w, h, colour, true, angle,
         m.Determinant() > 0);
}

// Builds the shape from plain bands and four quarters of a disc. The pieces meet without
// overlapping, so a translucent colour is not blended twice anywhere.
void Renderer::DrawRounded(Quad quad, float radius, const Affine2D& m, Colour colour) {
    const double unitPixels = std::hypot(m.a, m.b);
    const float w = quad.x1 - quad.x0, h = quad.y1 - quad.y0;
    const float maxRadius = std::min(w, h) / 2;
    // The radius is held to half the shorter side, where the corners meet. A 100 x 40 rectangle
    // with radius 30 gets 20, which at 0.5 pixels per unit is a corner of 10 pixels.
    const int pixels =
        std::clamp(static_cast<int>(std::lround(std::min(radius, maxRadius) * unitPixels)), 0,
                   MaxCornerRadius);
    const TextureHandle* corner = pixels > 0 ? CornerTexture(pixels) : nullptr;
    if (!corner) {
        DrawQuad(nullptr, nullptr, quad, m, colour);
        return;
    }
    // The quarters in the order top-left, top-right, bottom-left, bottom-right; the destination
    // arrays below have to keep the same order.
    const int sx[4] = {0, pixels, 0, pixels}, sy[4] = {0, 0, pixels, pixels};
    if (AxisAligned(m) && m.a > 0 && m.d < 0) {
        // Whole pixels from the snapped outline, so the corners are exactly the texture's size.
        const SDL_FRect o = SnappedRect(quad.x0, quad.y0, quad.x1, quad.y1, m);
        const float p = static_cast<float>(pixels);
        // The middle band takes the full height and the side bands what is left between the
        // corners. For a 100 x 40 pixel outline and p = 10 that is 80 x 40 and twice 10 x 20. A
        // band without size is dropped by Fill.
        Fill(o.x + p, o.y, o.w - 2 * p, o.h, colour, true);
        Fill(o.x, o.y + p, p, o.h - 2 * p, colour, true);
        Fill(o.x + o.w - p, o.y + p, p, o.h - 2 * p, colour, true);
        const float dx[4] = {o.x, o.x + o.w - p, o.x, o.x + o.w - p};
        const float dy[4] = {o.y, o.y, o.y + o.h - p, o.y + o.h - p};
        for (int i = 0; i < 4; ++i) {
            const SDL_Rect src{sx[i], sy[i], pixels, pixels};
            Copy(*corner, &src, dx[i], dy[i], p, p, colour, true);
        }
        return;
    }
    // Three opaque bands and four quarter-circle corners of the radius's texture.
    const float ru = static_cast<float>(pixels / unitPixels);
    // The same split in local units, because a turned shape cannot be snapped to pixels; DrawQuad
    // turns each piece about its own centre.
    const Quad bands[3] = {{quad.x0 + ru, quad.y0, quad.x1 - ru, quad.y1},
                           {quad.x0, quad.y0 + ru, quad.x0 + ru, quad.y1 - ru},
                           {quad.x1 - ru, quad.y0 + ru, quad.x1, quad.y1 - ru}};
    for (const Quad& band : bands) {
        if (band.x1 > band.x0 && band.y1 > band.y0) DrawQuad(nullptr, nullptr, band, m, colour);
    }
    // Texture rows run downwards: its top-left quarter is the local top-left corner.
    const Quad corners[4] = {{quad.x0, quad.y1 - ru, quad.x0 + ru, quad.y1},
                             {quad.x1 - ru, quad.y1 - ru, quad.x1, quad.y1},
                             {quad.x0, quad.y0, quad.x0 + ru, quad.y0 + ru},
                             {quad.x1 - ru, quad.y0, quad.x1, quad.y0 + ru}};
    for (int i = 0; i < 4; ++i) {
        const SDL_Rect src{sx[i], sy[i], pixels, pixels};
        DrawQuad(corner, &src, corners[i], m, colour);
    }
}

// Cuts the picture into a 3 x 3 grid. The corners keep their size, the edges stretch along one
// side and the centre along both.
void Renderer::DrawSliced(const Picture& picture, const TextureHandle& texture, Quad quad,
                          const Affine2D& m, Colour colour) {
    const auto& border = picture.border();  // left, right, top, bottom in picture pixels
    const int tw = picture.width(), th = picture.height();
    // One picture pixel is one layout unit; borders shrink together when the rectangle is smaller.
    float l = static_cast<float>(border[0]), r = static_cast<float>(border[1]);
    float t = static_cast<float>(border[2]), b = static_cast<float>(border[3]);
    const float w = quad.x1 - quad.x0, h = quad.y1 - quad.y0;
    if (l + r > w && l + r > 0) {
        // Borders of 40 and 40 in a width of 60 are both multiplied by 0.75 and become 30 each,
        // leaving no middle column. The source cuts below keep the full 40 pixels, so a squeezed
        // corner is shown smaller, not cropped.
        const float k = w / (l + r);
        l *= k, r *= k;
    }
    if (t + b > h && t + b > 0) {
        const float k = h / (t + b);
        t *= k, b *= k;
    }
    // Neighbouring pieces take their common edge from the same entry, so snapping rounds both to
    // the same pixel.
    const float xs[4] = {quad.x0, quad.x0 + l, quad.x1 - r, quad.x1};
    const float ys[4] = {quad.y1, quad.y1 - t, quad.y0 + b, quad.y0};  // top to bottom
    const int us[4] = {0, border[0], tw - border[1], tw};
    const int vs[4] = {0, border[2], th - border[3], th};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
            // ys runs from top to bottom like the picture's rows, so the later entry is the lower
            // edge, y0.
            const Quad piece{xs[col], ys[row + 1], xs[col + 1], ys[row]};
            // A border of 0 makes an empty row or column, which is skipped.
            if (src.w <= 0 || src.h <= 0 || piece.x1 <= piece.x0 || piece.y1 <= piece.y0) continue;
            DrawQuad(&texture, &src, piece, m, colour);
        }
    }
}

// The slot belongs to the picture's shared data, so copies of a picture find the same texture. A
// texture from another renderer is dropped and made again, for which surface() may have to read
// the file. If it fails, null is returned and the next draw tries again.
const TextureHandle* Renderer::TextureOf(const Picture& picture) {
    std::unique_ptr<TextureHandle>& slot = picture.textureSlot();
    if (!slot || !slot->BelongsTo(token_)) {
        slot.reset();
        if (SDL_Surface* pixels = picture.surface()) slot = MakeTexture(renderer_, pixels, token_);
        // Drawn from the texture from now on: a picture read from a file keeps no second copy.
        if (slot) picture.ReleasePixels();
    }
    return slot.get();
}

// Made on first need and kept until the renderer goes. The picture can be dropped right away,
// since the texture has its own pixels.
const TextureHandle* Renderer::WhiteTexture() {
    if (!white_) {
        const Picture white = Picture::Solid(1, 1, Colour::White());
        white_ = MakeTexture(renderer_, white.surface(), token_);
    }
    return white_.get();
}

// Kept by radius in pixels, so shapes with the same corner share one texture whatever their
// colour.
const TextureHandle* Renderer::CornerTexture(int radius) {
    auto it = corners_.find(radius);
    if (it != corners_.end()) return it->second.get();
    // A disc of the radius split into its four quarters, white with 4x4 supersampled coverage.
    const int size = radius * 2;
    // Filled with 255, so the colour is white throughout and the loop writes just the alpha.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 255);
    const double rad = radius;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Sixteen sample points in each pixel, at 0.125, 0.375, 0.625 and 0.875 along
                    // both sides.
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double dx = px - rad, dy = py - rad;
                    covered += dx * dx + dy * dy <= rad * rad ? 1 : 0;
                }
            }
            rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] =
                static_cast<std::uint8_t>(covered * 255 / 16);
        }
    }
    const auto disc = Picture::FromRgba(size, size, rgba);
    // Makes the entry even if no texture comes of it, so a radius that failed is not computed
    // again; DrawRounded then draws square corners.
    auto& slot = corners_[radius];
    if (disc) slot = MakeTexture(renderer_, disc->surface(), token_);
    return slot.get();
}

}  // namespace Platform
