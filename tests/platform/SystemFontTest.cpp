/*
 * Has a font cache look for fonts in an empty directory, so that a face of the system has to stand
 * in, and checks the weight of that face and how often the log mentions it. The second case asks
 * the system lookup directly, with no cache between. Both need a machine that offers a regular and
 * a bold face.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/loop/Log.h"
#include "platform/render/FontCache.h"
#include "platform/render/SystemFont.h"
#include "support/GameTest.h"

namespace Platform {
namespace {

// fonts-dejavu-core (a dependency of the package) gives fontconfig something to offer.
TEST(SystemFontTest, AMissingShippedFontIsReplacedByTheSystemsOfItsWeightAndSaidOnce) {
    Testing::TempDir empty;
    FontCache fonts(empty.path());
    LogCapture capture;
    TTF_Font* regular = fonts.Get("DejaVuSans", 24);
    ASSERT_NE(regular, nullptr) << "no system face stood in";
    EXPECT_NE(fonts.Get("DejaVuSans", 32), nullptr);
    TTF_Font* bold = fonts.Get("DejaVuSans-Bold", 24);
    ASSERT_NE(bold, nullptr);
    // The style name may be null, and a std::string must not be built from null, so an empty one
    // takes its place.
    const std::string boldName = TTF_FontFaceStyleName(bold) ? TTF_FontFaceStyleName(bold) : "";
    EXPECT_NE(boldName.find("Bold"), std::string::npos) << boldName;
    const std::string regularName =
        TTF_FontFaceStyleName(regular) ? TTF_FontFaceStyleName(regular) : "";
    EXPECT_EQ(regularName.find("Bold"), std::string::npos) << regularName;
    int said = 0;
    for (const auto& line : capture.Lines())
        if (line.text.find("using the system's") != std::string::npos) ++said;
    EXPECT_EQ(said, 2) << "once for each missing name, not per size";
}

TEST(SystemFontTest, ABoldNameAsksForABoldFace) {
    const auto regular = SystemFont::Find("Anything");
    const auto bold = SystemFont::Find("Anything-Bold");
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(*regular, *bold);
}

}  // namespace
}  // namespace Platform
