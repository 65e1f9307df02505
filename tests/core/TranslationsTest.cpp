// The game's texts through gettext and the catalogues built from po/: found in each language,
// English where a text has no translation, plural forms by each language's rule, and a change of
// language that re-translates the labels on screen but not the ones the game wrote over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Translations.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "support/GameTest.h"

namespace {

using QuizCore::Translations;

class TranslationsTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        const char* build = std::getenv("MARLOWEN_BINARY_DIR");
        // Stops before the path is built, because making a path from a null pointer is undefined
        // behaviour.
        ASSERT_NE(build, nullptr);
        Translations::Bind(std::filesystem::path(build) / "locale");
    }
};

// Two kinds of row guard the fallback: an untranslated text and the unknown language "xx" both
// give the English back. The empty text has its own row because gettext keeps the catalogue's
// header under the empty key and would return that.
TEST_F(TranslationsTest, EachLanguageHasTheTextsAndEnglishIsTheSource) {
    const struct {
        const char* language;
        const char* english;
        const char* shown;
    } cases[] = {
        {"en", "Sound effects", "Sound effects"},
        {"fr", "Sound effects", "Effets sonores"},
        {"de", "Sound effects", "Soundeffekte"},
        {"es", "Settings", "Ajustes"},
        {"pt", "Yes", "Sim"},
        {"it", "Language", "Lingua"},
        {"ru", "Language", "\u042F\u0437\u044B\u043A"},
        // A text with a line break and a trailing blank comes back with both.
        {"fr", "Reveal the answer\nand go to next picture?",
         "R\u00E9v\u00E9ler la r\u00E9ponse\net passer \u00E0 l'image suivante ?"},
        {"de", "Day ", "Tag "},
        {"fr", "a text nobody translated", "a text nobody translated"},
        {"xx", "Settings", "Settings"},
        {"fr", "", ""},
    };
    for (const auto& c : cases) {
        // The language is set for every row, so the rows do not depend on their order and
        // switching within one process is tested too.
        Translations::Use(c.language);
        EXPECT_EQ(Translations::Get(c.english), c.shown) << c.language << ": " << c.english;
    }
}

// The Russian rows cover its three forms: 1 and 21 share one, 3 takes the second, and 11 takes the
// third although it ends in 1. A rule that looked at the last digit alone would get 11 wrong.
// German takes the plural for 0, where French does not.
TEST_F(TranslationsTest, CountsTakeTheFormOfTheirLanguage) {
    const struct {
        const char* language;
        int n;
        const char* shown;
    } cases[] = {
        {"en", 1, "1 video left today"},
        {"en", 2, "2 videos left today"},
        {"fr", 1, "Voir 1 pack dans d'autres langues"},
        {"fr", 0, "Voir 0 pack dans d'autres langues"},  // French counts 0 as one
        {"de", 0, "0 Pakete in anderen Sprachen zeigen"},
        {"ru", 1,
         "\u041F\u043E\u043A\u0430\u0437\u0430\u0442\u044C 1 \u043D\u0430\u0431\u043E\u0440 "
         "\u043D\u0430 \u0434\u0440\u0443\u0433\u0438\u0445 \u044F\u0437\u044B\u043A\u0430\u0445"},
        {"ru", 3,
         "\u041F\u043E\u043A\u0430\u0437\u0430\u0442\u044C 3 \u043D\u0430\u0431\u043E\u0440\u0430 "
         "\u043D\u0430 \u0434\u0440\u0443\u0433\u0438\u0445 \u044F\u0437\u044B\u043A\u0430\u0445"},
        {"ru", 11,
         "\u041F\u043E\u043A\u0430\u0437\u0430\u0442\u044C 11 "
         "\u043D\u0430\u0431\u043E\u0440\u043E\u0432 \u043D\u0430 "
         "\u0434\u0440\u0443\u0433\u0438\u0445 \u044F\u0437\u044B\u043A\u0430\u0445"},
        {"ru", 21,
         "\u041F\u043E\u043A\u0430\u0437\u0430\u0442\u044C 21 \u043D\u0430\u0431\u043E\u0440 "
         "\u043D\u0430 \u0434\u0440\u0443\u0433\u0438\u0445 \u044F\u0437\u044B\u043A\u0430\u0445"},
    };
    for (const auto& c : cases) {
        Translations::Use(c.language);
        // The English rows use the text about videos and all the others the one about packs, so a
        // new English row must expect the videos wording.
        const bool videos = std::string(c.language) == "en";
        EXPECT_EQ(videos ? Translations::Count("%d video left today", "%d videos left today", c.n)
                         : Translations::Count("Show %d pack in other languages",
                                               "Show %d packs in other languages", c.n),
                  c.shown)
            << c.language << " " << c.n;
    }
}

TEST_F(TranslationsTest, AChangeOfLanguageTranslatesTheLabelsOnScreenAgain) {
    Platform::Scene scene(loop());
    Platform::GameObject& root = scene.CreateObject("Screen");
    // Adds a child with a text and shows the English through Translations, which ties the label to
    // its source. The return type is written out because a deduced one would drop the reference,
    // and the checks need the label in the scene itself.
    auto label = [&root](const char* name, const char* english) -> Platform::Text& {
        Platform::Text& text = root.AddChild(name).AddComponent<Platform::Text>();
        Translations::Show(&text, english);
        return text;
    };
    // Set before the labels are made, so they start in French and the later change has something
    // to replace.
    Translations::Use("fr");
    Platform::Text& title = label("Title", "Settings");
    Platform::Text& hidden = label("Hidden", "Share");
    // Switched off after it got its text, so the change of language has to reach inactive objects
    // as well.
    hidden.gameObject().SetActive(false);
    Platform::Text& written = label("Score", "Score : ");
    written.text = "Score : 12";  // the game wrote its own text since
    // This text never goes through Show, so a change of language has no source for it and must
    // leave it alone.
    Platform::Text& composed = root.AddChild("Name").AddComponent<Platform::Text>();
    composed.text = "Ada";
    ASSERT_EQ(title.text, "R\u00E9glages");

    // Retranslate also switches the current language, so no call to Use comes before it.
    Translations::Retranslate(scene, "de");
    EXPECT_EQ(Translations::Language(), "de");
    EXPECT_EQ(title.text, "Einstellungen");
    EXPECT_EQ(hidden.text, "Teilen") << "a hidden label is ready when it shows";
    EXPECT_EQ(written.text, "Score : 12");
    EXPECT_EQ(composed.text, "Ada");
    // A second change, now from German, works only if the label is looked up by its English source
    // and not by the words it shows.
    Translations::Retranslate(scene, "en");
    EXPECT_EQ(title.text, "Settings");
}

}  // namespace
