/*
 * Looks for a picture by name in a process-wide book, then among the baked PNG files, and calls
 * the drawing function last. Whichever way it came, the result goes into the book, so files and
 * drawing are tried once per name until a reset empties it and zeroes the count.
 */
#include "app/ArtBook.h"

#include <map>

#include "app/BoardArt.h"
#include "app/UiArt.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

namespace App {

using Platform::Picture;

namespace {

struct Book {
    std::map<std::string, Picture, std::less<>> pictures;
    int drawn = 0;
};

Book& TheBook() {
    static Book book;
    return book;
}

const Platform::StaticState::Reset registered{[] { TheBook() = Book{}; }};

}  // namespace

std::vector<std::filesystem::path> ArtBook::BakedDirs() {
    std::vector<std::filesystem::path> dirs{Platform::Files::AssetsDir() / "art" / "drawn"};
#ifdef MARLOWEN_BAKED_ART_DIR
    dirs.emplace_back(MARLOWEN_BAKED_ART_DIR);
#endif
    return dirs;
}

// The name alone is the key: `draw` is ignored once the name is held, so another size needs
// another name, as in "coin-128".
Picture ArtBook::Get(const std::string& name, const std::function<Picture()>& draw) {
    Book& book = TheBook();
    if (auto it = book.pictures.find(name); it != book.pictures.end()) return it->second;
    Picture picture;
    for (const auto& dir : BakedDirs()) {
        std::error_code ec;
        const auto path = dir / (name + ".png");
        // With the error code, a missing folder is skipped instead of throwing.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (auto baked = Picture::Load(path)) {
            picture = *baked;
            break;
        }
    }
    if (!picture) {
        picture = draw();
        ++book.drawn;
    }
    book.pictures.emplace(name, picture);
    return picture;
}

int ArtBook::drawnCount() {
    return TheBook().drawn;
}

std::vector<ArtBook::Page> ArtBook::Pages() {
    std::vector<Page> pages = BoardArt::Pages();
    for (Page& page : UiArt::Pages()) pages.push_back(std::move(page));
    return pages;
}

}  // namespace App
