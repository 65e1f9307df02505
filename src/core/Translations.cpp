#include "core/Translations.h"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"

namespace QuizCore {

namespace {

struct State {
    bool bound = false;
    std::string language = "en";
};

// LANGUAGE as the game found it: Use sets the variable, and the player's system language must
// still be read from what the system said.
struct Found {
    bool taken = false;
    bool set = false;
    std::string value;
};

Found& FoundLanguage() {
    static Found found;
    if (!found.taken) {
        found.taken = true;
        if (const char* value = std::getenv("LANGUAGE")) {
            found.set = true;
            found.value = value;
        }
    }
    return found;
}

void RestoreLanguage() {
    const Found& found = FoundLanguage();
    if (found.set)
        setenv("LANGUAGE", found.value.c_str(), 1);
    else
        unsetenv("LANGUAGE");
}

State& Current() {
    static State state;
    return state;
}

// Each test starts in English with no catalogue bound, as a fresh game does before its set-up.
const Platform::StaticState::Reset reset{[] {
    Current() = State{};
    RestoreLanguage();
}};

}  // namespace

void Translations::Bind(const std::filesystem::path& localeDir) {
    // gettext heeds LANGUAGE only under a locale other than "C"; C.UTF-8 is always there on a
    // glibc system and changes nothing else the game relies on (it sets messages only).
    if (!setlocale(LC_MESSAGES, "C.UTF-8") && !setlocale(LC_MESSAGES, "C.utf8"))
        Platform::Log::Error("no C.UTF-8 locale: the game's texts stay in English");
    bindtextdomain(Domain, localeDir.c_str());
    // The catalogues are UTF-8 and the labels want UTF-8, whatever LC_CTYPE says.
    bind_textdomain_codeset(Domain, "UTF-8");
    Current().bound = true;
    Use(Current().language);
}

void Translations::Use(const std::string& language) {
    FoundLanguage();
    Current().language = language;
    // gettext's one way to pick a language at run time whatever locales are installed. The
    // game reads the player's system language before it binds, so this never hides it.
    setenv("LANGUAGE", language.c_str(), 1);
    // gettext caches what it found per language; a change of the text domain is its signal to
    // look again.
    textdomain(Domain);
}

void Translations::Retranslate(Platform::Scene& scene, const std::string& language) {
    std::vector<Platform::Text*> labels;
    for (std::size_t i = 0; i < scene.rootCount(); ++i) {
        for (Platform::Text* label :
             scene.GetRoot(i).GetComponentsInChildren<Platform::Text>(true)) {
            if (!label->sourceText.empty() && label->text == Get(label->sourceText))
                labels.push_back(label);
        }
    }
    Use(language);
    for (Platform::Text* label : labels) label->text = Get(label->sourceText);
}

const char* Translations::SystemVariable(const char* name) {
    if (std::string_view(name) != "LANGUAGE") return std::getenv(name);
    const Found& found = FoundLanguage();
    return found.set ? found.value.c_str() : nullptr;
}

const std::string& Translations::Language() {
    return Current().language;
}

std::string Translations::Get(std::string_view english) {
    if (english.empty() || !Current().bound || Current().language == "en")
        return std::string(english);
    const std::string key(english);
    return dgettext(Domain, key.c_str());
}

std::string Translations::Count(std::string_view one, std::string_view many, int n) {
    std::string form;
    if (!Current().bound || Current().language == "en") {
        form = std::string(n == 1 ? one : many);
    } else {
        const std::string o(one), m(many);
        form = dngettext(Domain, o.c_str(), m.c_str(), static_cast<unsigned long>(n < 0 ? -n : n));
    }
    const std::size_t at = form.find("%d");
    if (at != std::string::npos) form.replace(at, 2, std::to_string(n));
    return form;
}

void Translations::Show(Platform::Text* label, std::string_view english) {
    if (!label) return;
    label->sourceText = std::string(english);
    label->text = Get(english);
}

}  // namespace QuizCore
