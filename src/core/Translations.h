#pragma once
// The game's own texts in the player's language, through gettext: English texts are the keys
// (msgids) and the default, the catalogues are po/<language>.po compiled to
// <locale dir>/<language>/LC_MESSAGES/marlowen.mo. A text without a translation shows in English.
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {
class Scene;
class Text;
}  // namespace Platform

namespace QuizCore {

class Translations {
  public:
    Translations() = delete;

    static constexpr const char* Domain = "marlowen";

    // Where the compiled catalogues are; until it is called every text stays English.
    static void Bind(const std::filesystem::path& localeDir);
    // The language texts are looked up in from now on ("en": the English source).
    static void Use(const std::string& language);
    // Use, and every label of the scene that shows its source text's translation (hidden ones
    // too) shows it in the new language; a label the game has written over since is left as is.
    static void Retranslate(Platform::Scene& scene, const std::string& language);
    static const std::string& Language();
    // An environment variable as the system set it: LANGUAGE as it was before Use changed it.
    static const char* SystemVariable(const char* name);

    // The text in the current language; "" stays "" (gettext would give its catalogue header).
    static std::string Get(std::string_view english);
    // The form of a text about `n` things that the language uses for n, with "%d" replaced by
    // n: English has one and many, Russian three forms.
    static std::string Count(std::string_view one, std::string_view many, int n);
    // Shows the game's own text on a label, translated, and keeps the English so that a change
    // of language translates it again. A null label is left alone.
    static void Show(Platform::Text* label, std::string_view english);
};

// The short form every player-facing text goes through.
inline std::string Tr(std::string_view english) {
    return Translations::Get(english);
}

}  // namespace QuizCore
