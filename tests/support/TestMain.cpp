// The main of every test program: puts the environment the tests rely on in place (the repo and
// build directories, SDL's headless drivers) whether they run under ctest or by hand. The user's
// data, settings and cache directories point into a directory of this run's own, so that no test
// can write into the real ones (the settings file in $XDG_CONFIG_HOME above all).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"

int main(int argc, char** argv) {
    setenv("MARLOWEN_SOURCE_DIR", MARLOWEN_SOURCE_DIR_DEFAULT, 0);
    setenv("MARLOWEN_BINARY_DIR", MARLOWEN_BINARY_DIR_DEFAULT, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Testing::TempDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        setenv(name, (home.path() / name).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
