#pragma once
// Pictures the screens need that are cheaper to draw than to ship: the spinner's ring, and the
// shared art of assets/art decoded once per run (a picture shown on several screens is one
// picture).
#include <string>
#include <vector>

#include "app/ArtBook.h"
#include "platform/render/Picture.h"

namespace App {

class UiArt {
  public:
    // A white ring whose opacity fades round from a bright head to a clear tail; tinted by the
    // image colour and turned by the spinner.
    // Made once per run and size (see ArtBook).
    static Platform::Picture SpinnerRing(int pixels);
    // The spinner rings at the sizes the screens use, for the build to bake.
    static std::vector<ArtBook::Page> Pages();
    // assets/art/<name>.png (the same picture on every call), or an empty picture (which draws
    // nothing) when it is missing.
    static Platform::Picture Art(const std::string& name);
};

}  // namespace App
