// Run by the build: draws every page of the art book and writes it as <DIR>/<name>.png, so that
// the game reads its drawn pictures instead of drawing them at start. Then writes <DIR>/baked, the
// list of names, which the build waits for.
//
// usage: marlowen-bake-art DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/ArtBook.h"
#include "platform/store/Files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: marlowen-bake-art DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    if (!Platform::Files::MakeDirectories(dir)) {
        std::fprintf(stderr, "marlowen-bake-art: cannot make %s\n", dir.c_str());
        return 1;
    }
    std::string names;
    for (const App::ArtBook::Page& page : App::ArtBook::Pages()) {
        const auto path = dir / (page.name + ".png");
        if (!page.draw().SavePng(path)) {
            std::fprintf(stderr, "marlowen-bake-art: cannot write %s\n", path.c_str());
            return 1;
        }
        names += page.name + "\n";
    }
    if (!Platform::Files::WriteAtomic(dir / "baked", names)) {
        std::fprintf(stderr, "marlowen-bake-art: cannot write %s\n", (dir / "baked").c_str());
        return 1;
    }
    return 0;
}
