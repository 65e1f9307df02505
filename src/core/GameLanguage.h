#pragma once
// The languages the game speaks: its own texts are translated into them and the pack list
// offers new packs in the player's one first. A language is a lowercase ISO 639-1 code; English
// ("en") is the source of every text and the language of a pack that names none.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QuizCore {

class GameLanguage {
  public:
    GameLanguage() = delete;

    static constexpr const char* English = "en";

    struct Offered {
        const char* code;
        const char* name;  // in the language itself, as its speakers look for it in a list
    };
    // In the order the settings screen steps through them; English first.
    static const std::vector<Offered>& Languages();
    static bool IsOffered(std::string_view code);
    // The name of an offered language in itself; the code for any other.
    static std::string NameOf(std::string_view code);

    // A language code as a pack or a locale gives it, made the game's form: "fr_CA.UTF-8",
    // "FR" and "fr-CA" give "fr"; text that is no code of two or three letters gives "" .
    static std::string Code(std::string_view text);
    // A pack's language field: its code, English when it names none (older servers).
    static std::string OfPack(std::string_view field);

    // The system locale's language: the first offered entry of LANGUAGE (a ":" list), else the
    // first of LC_ALL, LC_MESSAGES and LANG that is set, as the C library reads them; English
    // when that is "C", "POSIX" or a language the game does not offer.
    static std::string FromEnvironment(const std::function<const char*(const char*)>& get);
    static std::string FromEnvironment();

    // The player's language: their choice in the settings, else the system locale's.
    static std::string Current();
    // Keeps the choice and translates the game's texts into it from now on.
    static void Choose(const std::string& code);
    // The offered language after `code` in Languages(), round to the first.
    static std::string Next(std::string_view code);
};

}  // namespace QuizCore
