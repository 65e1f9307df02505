#pragma once
// Open fonts by file name and pixel size. Fonts are files <dir>/<name>.ttf; a missing one is
// replaced by the system's sans-serif face of its weight (SystemFont), and reported once; with
// no such face either it draws nothing.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace Platform {

class FontCache {
  public:
    explicit FontCache(std::filesystem::path directory);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    TTF_Font* Get(const std::string& name, int pixelSize);
    std::size_t openCount() const { return fonts_.size(); }

  private:
    std::filesystem::path directory_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> missing_;
    std::set<std::string> fallbackLogged_;  // names told once that a system face stands in
    bool ready_ = false;
};

}  // namespace Platform
