#pragma once
// The system's stand-in for a font the game ships but cannot find (a packager who left the fonts
// out, a damaged install): asked of fontconfig, a sans-serif face of the same weight.
#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

class SystemFont {
  public:
    // name: a shipped font's file name without ".ttf" ("DejaVuSans-Bold"); a name with "Bold" in
    // it asks for a bold face. None when fontconfig has no font file to offer.
    static std::optional<std::filesystem::path> Find(const std::string& name);
};

}  // namespace Platform
