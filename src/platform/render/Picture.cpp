/*
 * Turns PNG or JPEG bytes, raw RGBA or a colour into an RGBA32 surface in a shared Data block, and
 * encodes it back to bytes or a file. Readers of the pixels go through surface(), which reads the
 * source file again if ReleasePixels has let them go. Load is what records that source, so
 * pictures made in other ways keep their pixels for life. The texture slot sits in the same block,
 * so all copies of a picture share one texture.
 */
#include "platform/render/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/loop/Log.h"
#include "platform/render/TextureHandle.h"
#include "platform/store/Files.h"

namespace Platform {

struct Picture::Data {
    SDL_Surface* surface = nullptr;
    std::unique_ptr<TextureHandle> texture;
    // A picture read from a file can give up its pixels once its texture holds them, and read them
    // again if they are wanted after all.
    std::filesystem::path source;
    // Kept apart from the surface, so that the size is still known while the pixels are let go,
    // and a file read again can be checked against it.
    int width = 0, height = 0;

    explicit Data(SDL_Surface* s) : surface(s), width(s->w), height(s->h) {}
    // The surface may be null here after ReleasePixels; SDL_FreeSurface accepts that.
    ~Data() {
        texture.reset();
        SDL_FreeSurface(surface);
    }
    // Both members are owned, so a copied block would free the same surface twice.
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
};

namespace {

// SDL_RWops that appends whatever is written to a string, for encoding into memory.
struct StringSink {
    // The string must outlive the stream, which holds just its address. The write position is
    // stored in the data2 pointer itself, so the stream needs no allocation beyond the SDL_RWops.
    static SDL_RWops* Open(std::string& out) {
        SDL_RWops* rw = SDL_AllocRW();
        if (!rw) return nullptr;
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &out;
        rw->hidden.unknown.data2 = nullptr;
        rw->size = [](SDL_RWops* ops) -> Sint64 { return static_cast<Sint64>(Out(ops).size()); };
        rw->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
            const auto size = static_cast<Sint64>(Out(ops).size());
            Sint64 at = Position(ops);
            if (whence == RW_SEEK_SET) at = offset;
            if (whence == RW_SEEK_CUR) at += offset;
            if (whence == RW_SEEK_END) at = size + offset;
            // Seeking past the end is allowed; the string grows at the next write, not here.
            if (at < 0) return SDL_SetError("seek before start");
            SetPosition(ops, at);
            return at;
        };
        rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
            std::string& s = Out(ops);
            const auto at = static_cast<std::size_t>(Position(ops));
            const std::size_t bytes = size * count;
            // Grows the string only as far as the write reaches, so going back to patch earlier
            // bytes keeps the rest. With 10 bytes held, writing 4 at position 8 makes 12.
            if (s.size() < at + bytes) s.resize(at + bytes);
            std::memcpy(s.data() + at, data, bytes);
            SetPosition(ops, static_cast<Sint64>(at + bytes));
            return count;
        };
        rw->close = [](SDL_RWops* ops) -> int {
            SDL_FreeRW(ops);
            return 0;
        };
        return rw;
    }
    static std::string& Out(SDL_RWops* ops) {
        return *static_cast<std::string*>(ops->hidden.unknown.data1);
    }
    static Sint64 Position(SDL_RWops* ops) {
        return static_cast<Sint64>(reinterpret_cast<std::intptr_t>(ops->hidden.unknown.data2));
    }
    static void SetPosition(SDL_RWops* ops, Sint64 at) {
        ops->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(at));
    }
};

void InitImageCodecs() {
    static const bool done = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)done;
}

}  // namespace

std::optional<Picture> Picture::FromSurface(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    SDL_Surface* rgba = surface;
    // RGBA32 means the bytes R, G, B, A in memory order on any machine, which PixelAt and the
    // renderer's alpha scan rely on. The given surface is freed even when the conversion fails.
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return std::nullopt;
    }
    return Picture(std::make_shared<Data>(rgba));
}

std::optional<Picture> Picture::Decode(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    InitImageCodecs();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    // Both tests put the stream back where it was, so the loader below starts at the first byte.
    if (!IMG_isPNG(rw) && !IMG_isJPG(rw)) {
        SDL_RWclose(rw);
        return std::nullopt;
    }
    // The 1 makes SDL_image close the stream whether or not decoding works; a null result becomes
    // nullopt in FromSurface.
    return FromSurface(IMG_Load_RW(rw, 1));
}

std::optional<Picture> Picture::Load(const std::filesystem::path& path) {
    const auto bytes = Files::ReadAll(path);
    if (!bytes) return std::nullopt;
    auto picture = Decode(*bytes);
    // The path is what allows ReleasePixels to drop the surface later.
    if (picture) picture->data_->source = path;
    return picture;
}

void Picture::ReleasePixels() const {
    if (!data_ || data_->source.empty() || !data_->surface) return;
    SDL_FreeSurface(data_->surface);
    data_->surface = nullptr;
}

bool Picture::HoldsPixels() const {
    return data_ && data_->surface;
}

Picture Picture::Solid(int width, int height, Colour colour) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    const auto channel = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, channel(colour.r), channel(colour.g), channel(colour.b),
                             channel(colour.a)));
    return Picture(std::make_shared<Data>(s));
}

std::optional<Picture> Picture::FromRgba(int width, int height,
                                         const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return std::nullopt;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return std::nullopt;
    for (int y = 0; y < height; ++y) {
        // Copied row by row, because SDL may pad the surface's rows: its pitch can be larger than
        // width * 4.
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, rgba.data() + y * width * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return Picture(std::make_shared<Data>(s));
}

std::string Picture::EncodeJpeg(int quality) const {
    std::string out;
    if (!surface()) return out;
    InitImageCodecs();
    SDL_RWops* rw = StringSink::Open(out);
    if (!rw) return {};
    // The 1 closes the sink on failure too, so no path here has to free it.
    const int rc = IMG_SaveJPG_RW(data_->surface, rw, 1, std::clamp(quality, 1, 100));
    if (rc != 0) {
        Log::Error(std::string("JPEG encoding failed: ") + SDL_GetError());
        return {};
    }
    return out;
}

std::string Picture::EncodePng() const {
    std::string out;
    if (!surface()) return out;
    InitImageCodecs();
    SDL_RWops* rw = StringSink::Open(out);
    if (!rw) return {};
    if (IMG_SavePNG_RW(data_->surface, rw, 1) != 0) {
        Log::Error(std::string("PNG encoding failed: ") + SDL_GetError());
        return {};
    }
    return out;
}

bool Picture::SavePng(const std::filesystem::path& path) const {
    const std::string bytes = EncodePng();
    // An empty string means that encoding failed, and then an existing file at the path is left
    // alone.
    return !bytes.empty() && Files::WriteAtomic(path, bytes);
}

int Picture::width() const {
    return data_ ? data_->width : 0;
}

int Picture::height() const {
    return data_ ? data_->height : 0;
}

std::array<std::uint8_t, 4> Picture::PixelAt(int x, int y) const {
    if (!data_ || x < 0 || y < 0 || x >= width() || y >= height() || !surface())
        return {0, 0, 0, 0};
    const auto* p =
        static_cast<const Uint8*>(data_->surface->pixels) + y * data_->surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

SDL_Surface* Picture::surface() const {
    if (!data_) return nullptr;
    if (!data_->surface && !data_->source.empty()) {
        // Read again only if the file still holds a picture of the same size.
        const auto bytes = Files::ReadAll(data_->source);
        // The stream reads straight from bytes, which therefore has to stay alive until the load
        // below is done.
        SDL_RWops* rw =
            bytes ? SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())) : nullptr;
        SDL_Surface* read = rw ? IMG_Load_RW(rw, 1) : nullptr;
        if (read && read->format->format != SDL_PIXELFORMAT_RGBA32) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(read);
            read = rgba;
        }
        if (read && (read->w != data_->width || read->h != data_->height)) {
            SDL_FreeSurface(read);
            read = nullptr;
        }
        if (!read) {
            // Once: a picture drawn every frame must not read and report its file every frame.
            Log::Error("picture " + data_->source.string() + " cannot be read again");
            data_->source.clear();
        }
        // Stored for later calls. After a failure both surface and source are empty, so the next
        // call returns null without touching the disk.
        data_->surface = read;
    }
    return data_->surface;
}

// Follows data_ unchecked, so the picture must not be empty; DrawImage tests that before it asks
// for a texture.
std::unique_ptr<TextureHandle>& Picture::textureSlot() const {
    return data_->texture;
}

}  // namespace Platform
