#pragma once
// Pictures the screens need that are cheaper to draw than to ship: the spinner's ring, and the
// shared art of assets/art loaded once per run.
#include <string>

#include "platform/Picture.h"

namespace App {

class UiArt {
  public:
    // A white ring whose opacity fades round from a bright head to a clear tail; tinted by the
    // image colour and turned by the spinner.
    static Platform::Picture SpinnerRing(int pixels);
    // assets/art/<name>.png, or an empty picture (which draws nothing) when it is missing.
    static Platform::Picture Art(const std::string& name);
};

}  // namespace App
