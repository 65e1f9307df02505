#include "platform/render/SystemFont.h"

#include <fontconfig/fontconfig.h>

namespace Platform {

std::optional<std::filesystem::path> SystemFont::Find(const std::string& name) {
    // A configuration of its own, let go at the end: the lookup is rare (a missing shipped font)
    // and leaves no global fontconfig state behind.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    const bool bold = name.find("Bold") != std::string::npos;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        FcConfigDestroy(config);
        return std::nullopt;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // SDL_ttf opens TrueType and OpenType outlines, not bitmap fonts.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::optional<std::filesystem::path> found;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        found = std::filesystem::path(reinterpret_cast<const char*>(file));
    if (match) FcPatternDestroy(match);
    FcConfigDestroy(config);
    return found;
}

}  // namespace Platform
