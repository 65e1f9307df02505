#pragma once
// The game's drawn pictures, made once per run and shared by every screen that shows them. The
// build draws the ones the screens use ahead of time into PNGs (the baked art: the build tree's
// art/ folder, and art/drawn/ in the installed assets), which load in a fraction of the time the
// drawing takes; a picture with no baked file is drawn, to the same pixels, the first time it is
// asked for.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Picture.h"

namespace App {

class ArtBook {
  public:
    ArtBook() = delete;

    // One picture the build bakes: its file name (without .png) and how it is drawn.
    struct Page {
        std::string name;
        std::function<Platform::Picture()> draw;
    };

    // The picture called `name`: the same one on every call (reset by StaticState), read from the
    // baked art when a file of that name decodes, otherwise drawn.
    static Platform::Picture Get(const std::string& name,
                                 const std::function<Platform::Picture()>& draw);
    // Every page the screens use, at the sizes they use it.
    static std::vector<Page> Pages();

    // Where baked files are looked for, in order: <assets>/art/drawn, then the build tree's.
    static std::vector<std::filesystem::path> BakedDirs();
    // How many pictures were drawn rather than read since the last reset.
    static int drawnCount();
};

}  // namespace App
