/*
 * Opens each font once per name and size and owns it until the cache is destroyed, so callers must
 * not close what they get. Failures are remembered by name, which keeps a bad font from being
 * tried and logged on every draw.
 */
#include "platform/render/FontCache.h"

#include <SDL_ttf.h>

#include "platform/loop/Log.h"
#include "platform/render/SystemFont.h"

namespace Platform {

FontCache::FontCache(std::filesystem::path directory) : directory_(std::move(directory)) {
    ready_ = TTF_Init() == 0;
    if (!ready_) Log::Error(std::string("fonts unavailable: ") + TTF_GetError());
}

FontCache::~FontCache() {
    // Fonts must be closed while SDL_ttf is still running.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

TTF_Font* FontCache::Get(const std::string& name, int pixelSize) {
    if (!ready_ || missing_.count(name)) return nullptr;
    const auto key = std::make_pair(name, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::filesystem::path file = directory_ / (name + ".ttf");
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), pixelSize);
    if (!font) {
        // Copied now, since opening the fallback may overwrite SDL_ttf's error text.
        const std::string reason = TTF_GetError();
        // Texts drawn in a system face beat a game with no words on it.
        if (const auto fallback = SystemFont::Find(name)) {
            font = TTF_OpenFont(fallback->string().c_str(), pixelSize);
            if (font && fallbackLogged_.insert(name).second)
                Log::Error("font " + file.string() + " cannot be opened (" + reason +
                           "); using the system's " + fallback->string());
        }
    }
    if (!font) {
        // Holds for the name at every size, though sizes already open are refused too from then
        // on.
        missing_.insert(name);
        Log::Error("font " + file.string() + " cannot be opened: " + TTF_GetError());
        return nullptr;
    }
    fonts_.emplace(key, font);
    return font;
}

}  // namespace Platform
