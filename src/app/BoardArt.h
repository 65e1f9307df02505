#pragma once
// Pictures of the game screen that are cheaper to draw than to ship: the four reveal tiles over
// the question's picture, each a pastel card with a question mark, and the card shown in the
// picture frame after a skip. Each is made once per run and size (see ArtBook).
#include <vector>

#include "app/ArtBook.h"
#include "platform/render/Picture.h"
#include "platform/scene/Colour.h"

namespace App {

class BoardArt {
  public:
    BoardArt() = delete;

    // Reveal tile 0 to 3: square and opaque to its edges, so no part of the picture shows between
    // neighbouring tiles; the card look comes from a bevel drawn inside.
    static Platform::Picture RevealTile(int tile, int pixels = 256);
    // The picture frame's content after a skip: a soft lavender card with a big question mark.
    static Platform::Picture SkippedPicture(int pixels = 512);
    static Platform::Colour RevealColour(int tile);
    // White symbols on clear, tinted by their images: a play triangle in a ring, a double chevron.
    static Platform::Picture PlayIcon(int pixels = 128);
    static Platform::Picture SkipIcon(int pixels = 128);
    // A gold coin in its own colours (shown untinted): a rim, a face lit from the top left and a
    // star stamped in it.
    static Platform::Picture Coin(int pixels = 128);

    // The pictures above at the sizes the screens use, for the build to bake.
    static std::vector<ArtBook::Page> Pages();
};

}  // namespace App
