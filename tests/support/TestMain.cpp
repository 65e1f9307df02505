// The main of every test program: puts the environment the tests rely on in place (the repo and
// build directories, SDL's headless drivers) whether they run under ctest or by hand.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("MARLOWEN_SOURCE_DIR", MARLOWEN_SOURCE_DIR_DEFAULT, 0);
    setenv("MARLOWEN_BINARY_DIR", MARLOWEN_BINARY_DIR_DEFAULT, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
