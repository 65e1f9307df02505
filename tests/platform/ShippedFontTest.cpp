// The shipped fonts draw every letter of the scripts packs are written in, upper and lower case:
// a tile or slot never shows a missing-glyph box for a letter of a French, German, Polish, Greek
// or Russian answer.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/render/UnicodeCase.h"
#include "support/GameTest.h"

namespace {

class ShippedFontTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    }
    void TearDown() override {
        TTF_Quit();
        GameTest::TearDown();
    }
};

TEST_F(ShippedFontTest, EveryLetterOfThePacksScriptsHasAGlyphInBothWeights) {
    const struct {
        const char* script;
        char32_t first, last;
    } ranges[] = {
        {"Latin-1 Supplement", 0x00C0, 0x00FF},
        {"Latin Extended-A", 0x0100, 0x017F},
        {"Greek", 0x0386, 0x03CE},
        {"Cyrillic", 0x0400, 0x045F},
    };
    for (const char* name : {"DejaVuSans", "DejaVuSans-Bold"}) {
        const std::string path = (SourceDir() / "assets" / "fonts" / (std::string(name) + ".ttf"));
        TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
        ASSERT_NE(font, nullptr) << path << ": " << TTF_GetError();
        std::string missing;
        for (const auto& range : ranges) {
            for (char32_t cp = range.first; cp <= range.last; ++cp) {
                // Only letters: those the case table pairs, and the few caseless ones (ß, ĸ).
                const bool letter = Platform::UnicodeCase::Lower(cp) != cp ||
                                    Platform::UnicodeCase::Upper(cp) != cp || cp == 0x00DF;
                if (!letter) continue;
                if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)))
                    missing += std::string(range.script) + " U+" + std::to_string(cp) + " ";
            }
        }
        EXPECT_EQ(missing, "") << name;
        TTF_CloseFont(font);
    }
}

}  // namespace
