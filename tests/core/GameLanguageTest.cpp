// Which language the game speaks: the system locale's by default, the player's choice once made,
// and a pack's from its field (English for a catalogue from before packs had one).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/GameLanguage.h"
#include "core/PrefKeys.h"
#include "core/Translations.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"

namespace {

using QuizCore::GameLanguage;

// Code reads the part before the first "_", "-", "." or "@" and lowercases it: "pt-BR" gives "pt".
// In these cases it must be two or three ASCII letters, so "C" is too short, "english" too long
// and "f1" has a digit. Anything refused comes back as an empty text, not as English.
TEST(GameLanguageTest, ALocaleOrAPackFieldGivesTheCodeOrNothing) {
    const struct {
        const char* text;
        const char* code;
    } cases[] = {
        {"fr", "fr"},          {"FR", "fr"},
        {"fr_CA.UTF-8", "fr"}, {"pt-BR", "pt"},
        {"de_DE@euro", "de"},  {"ru.KOI8-R", "ru"},
        {"fil", "fil"},        {"C", ""},
        {"POSIX", ""},         {"", ""},
        {"english", ""},       {"f1", ""},
        {"../../etc", ""},     {"\xC3\xA9n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GameLanguage::Code(c.text), c.code) << c.text;
    // OfPack turns the empty result of Code into English, but does not check the code against the
    // languages the game offers.
    EXPECT_EQ(GameLanguage::OfPack(""), "en") << "a pack that names no language is English";
    EXPECT_EQ(GameLanguage::OfPack("42"), "en");
    EXPECT_EQ(GameLanguage::OfPack("el"), "el")
        << "a pack may be in a language the game's texts are not";
}

TEST(GameLanguageTest, TheSystemLocaleDecidesInTheUsualOrder) {
    using Env = std::map<std::string, std::string>;
    // The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG. LANGUAGE is a list split at colons: in
    // "nl:pt_BR:fr" the game lacks nl, so pt_BR gives "pt" and fr is not reached. The list may run
    // out and pass the search on to the next variable, but LC_ALL set to "C" ends it with English
    // although LANG names French.
    const struct {
        const char* why;
        Env env;
        const char* language;
    } cases[] = {
        {"nothing set", {}, "en"},
        {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de"},
        {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
        {"LC_ALL over both",
         {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "it_IT.UTF-8"}},
         "it"},
        {"LANGUAGE over all", {{"LC_ALL", "it_IT.UTF-8"}, {"LANGUAGE", "ru"}}, "ru"},
        {"LANGUAGE's first offered entry",
         {{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "nl:pt_BR:fr"}},
         "pt"},
        {"LANGUAGE with nothing offered falls back",
         {{"LANGUAGE", "nl:sv"}, {"LANG", "fr_FR"}},
         "fr"},
        {"an empty variable is not set", {{"LC_ALL", ""}, {"LANG", "es_MX.UTF-8"}}, "es"},
        {"the C locale is English", {{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
        {"a language the game does not speak", {{"LANG", "ja_JP.UTF-8"}}, "en"},
    };
    for (const auto& c : cases) {
        const Env& env = c.env;
        // The lookup answers as getenv does, with null for a name that is not there, so the
        // process's own environment plays no part. An empty variable arrives as "" and not as
        // null; FromEnvironment itself has to pass over it.
        const std::string got = GameLanguage::FromEnvironment([&env](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, c.language) << c.why;
    }
}

class GameLanguageChoiceTest : public Testing::GameTest {};

TEST_F(GameLanguageChoiceTest, TheChoiceIsKeptAndOutlivesTheSystemLocale) {
    // An empty preference means no choice has been made, so the next line reads the system's
    // language. It must be read before Choose, since it is the value expected again further down,
    // whatever machine runs the test.
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "");
    const std::string system = GameLanguage::Current();
    GameLanguage::Choose("ru");
    EXPECT_EQ(Platform::Prefs::GetString(QuizCore::PrefKeys::Language), "ru");
    EXPECT_EQ(GameLanguage::Current(), "ru");
    EXPECT_EQ(QuizCore::Translations::Language(), "ru");
    // Choosing set LANGUAGE for gettext; the system's language is still read as it was.
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "");
    EXPECT_EQ(GameLanguage::Current(), system);
    // A code that is not offered counts as no choice and is not passed on to the texts.
    Platform::Prefs::SetString(QuizCore::PrefKeys::Language, "xx");
    EXPECT_EQ(GameLanguage::Current(), system) << "a stored language the game lacks";
}

TEST(GameLanguageTest, TheSettingsStepThroughEveryLanguageAndRoundAgain) {
    std::string code = GameLanguage::English;
    std::string seen;
    // One step for each offered language: the walk starts at English, notes each code before
    // moving on, and must stand at English again after the last, so none is skipped or met twice.
    for (std::size_t i = 0; i < GameLanguage::Languages().size(); ++i) {
        seen += code + " ";
        code = GameLanguage::Next(code);
    }
    EXPECT_EQ(seen, "en fr de es pt it ru ");
    EXPECT_EQ(code, "en");
    // From an unknown code the next step is English, so a bad stored value cannot trap the
    // settings button.
    EXPECT_EQ(GameLanguage::Next("xx"), "en");
    EXPECT_EQ(GameLanguage::NameOf("ru"), "\u0420\u0443\u0441\u0441\u043A\u0438\u0439");
}

}  // namespace
