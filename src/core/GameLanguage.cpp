/*
 * Settles which language the game uses and brings language codes into one form. Current takes the
 * stored preference if it is offered and otherwise reads the environment; Choose writes that same
 * preference and switches Translations with it. The membership test, the names and the stepping
 * order all read the one table in Languages, so they cannot disagree.
 */
#include "core/GameLanguage.h"

#include "core/PrefKeys.h"
#include "core/Translations.h"
#include "platform/store/Prefs.h"

namespace QuizCore {

const std::vector<GameLanguage::Offered>& GameLanguage::Languages() {
    static const std::vector<Offered> languages{
        {"en", "English"},
        {"fr", "Fran\u00E7ais"},
        {"de", "Deutsch"},
        {"es", "Espa\u00F1ol"},
        {"pt", "Portugu\u00EAs"},
        {"it", "Italiano"},
        {"ru", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
    };
    return languages;
}

bool GameLanguage::IsOffered(std::string_view code) {
    for (const Offered& language : Languages()) {
        if (code == language.code) return true;
    }
    return false;
}

std::string GameLanguage::NameOf(std::string_view code) {
    for (const Offered& language : Languages()) {
        if (code == language.code) return language.name;
    }
    return std::string(code);
}

std::string GameLanguage::Code(std::string_view text) {
    std::string code;
    for (const char c : text) {
        // Region, encoding and variant are cut off at the first of these marks; any other
        // non-letter makes the whole text invalid.
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        if (c >= 'A' && c <= 'Z')
            code.push_back(static_cast<char>(c + 32));
        else if (c >= 'a' && c <= 'z')
            code.push_back(c);
        else
            return "";
    }
    // The length test turns "C" (one letter) and "POSIX" (five) into "", which no offered language
    // matches.
    return code.size() == 2 || code.size() == 3 ? code : "";
}

std::string GameLanguage::OfPack(std::string_view field) {
    const std::string code = Code(field);
    return code.empty() ? English : code;
}

std::string GameLanguage::FromEnvironment(const std::function<const char*(const char*)>& get) {
    // An unset variable and an empty one look the same to the code below.
    auto set = [&get](const char* name) {
        const char* value = get(name);
        return value && *value ? std::string_view(value) : std::string_view();
    };
    // LANGUAGE is a list of preferences, the first one the game speaks wins; then the locale
    // that decides the messages: the first of these that is set, as setlocale reads them.
    for (std::string_view list = set("LANGUAGE"); !list.empty();) {
        const std::size_t colon = list.find(':');
        const std::string code = Code(list.substr(0, colon));
        if (IsOffered(code)) return code;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable set decides even if its language is not offered: LC_ALL=C with
        // LANG=fr_FR gives English, not French.
        locale = set(name);
        if (!locale.empty()) break;
    }
    const std::string code = Code(locale);
    return IsOffered(code) ? code : English;
}

std::string GameLanguage::FromEnvironment() {
    return FromEnvironment([](const char* name) { return Translations::SystemVariable(name); });
}

std::string GameLanguage::Current() {
    const std::string chosen = Platform::Prefs::GetString(PrefKeys::Language);
    // A stored code that is missing or not offered counts as no choice.
    if (IsOffered(chosen)) return chosen;
    return FromEnvironment();
}

void GameLanguage::Choose(const std::string& code) {
    // The preference only receives an offered code, and the texts switch to the same one.
    const std::string language = IsOffered(code) ? code : English;
    Platform::Prefs::SetString(PrefKeys::Language, language);
    Translations::Use(language);
}

std::string GameLanguage::Next(std::string_view code) {
    const auto& languages = Languages();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        // With seven languages, "ru" at index 6 gives (6 + 1) % 7 = 0, so "en" follows it.
        if (code == languages[i].code) return languages[(i + 1) % languages.size()].code;
    }
    return languages.front().code;
}

}  // namespace QuizCore
