/*
 * Holds the deployment settings and moves them between memory, the JSON file, the environment and
 * the command line. Tables pair each JSON key with a member, and ToJson and FromJson both walk
 * them, so a key is written and read under the same name. The server address is handled apart,
 * because serverGiven decides whether the file names it. Sources are applied onto the same object,
 * so a later one overrides an earlier one, and changing the server also moves the page addresses
 * that shared its origin.
 */
#include "core/GameSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/loop/Log.h"
#include "platform/store/Files.h"

namespace QuizCore {

namespace {

using Field = std::string GameSettings::*;
// A text setting missing from this table is neither saved nor loaded. Order here is the order in
// the written file.
const std::pair<const char*, Field> Fields[] = {
    {"serverBaseUrl", &GameSettings::serverBaseUrl},
    {"probeUrl", &GameSettings::probeUrl},
    {"addressEchoUrl", &GameSettings::addressEchoUrl},
    {"storePackageId", &GameSettings::storePackageId},
    {"supportEmail", &GameSettings::supportEmail},
    {"shareText", &GameSettings::shareText},
    {"privacyPolicyUrl", &GameSettings::privacyPolicyUrl},
    {"termsOfUseUrl", &GameSettings::termsOfUseUrl},
    {"quizOfTheDayUrl", &GameSettings::quizOfTheDayUrl},
    {"storePageUrl", &GameSettings::storePageUrl},
    {"identityUrl", &GameSettings::identityUrl},
    {"deviceIdentifier", &GameSettings::deviceIdentifier},
    {"googleWebClientId", &GameSettings::googleWebClientId},
    {"facebookAppId", &GameSettings::facebookAppId},
    {"defaultProfilePicture", &GameSettings::defaultProfilePicture},
    {"adAppId", &GameSettings::adAppId},
    {"adBannerUnitId", &GameSettings::adBannerUnitId},
    {"adInterstitialUnitId", &GameSettings::adInterstitialUnitId},
    {"adRewardedUnitId", &GameSettings::adRewardedUnitId},
};

// Whole numbers, fractions and switches have their own tables because each kind is checked
// differently when read.
const std::pair<const char*, int GameSettings::*> IntFields[] = {
    {"videosPerDay", &GameSettings::videosPerDay},
};
const std::pair<const char*, double GameSettings::*> NumberFields[] = {
    {"adLoadSeconds", &GameSettings::adLoadSeconds},
};
const std::pair<const char*, bool GameSettings::*> BoolFields[] = {
    {"reducedMotion", &GameSettings::reducedMotion},
};

constexpr const char* OldDefaultServer = "http://127.0.0.1:8080/brennick_admin/api_v1_0/";

// "http://host:port/any/path" -> "http://host:port"
std::string Origin(const std::string& url) {
    // The search for the path's slash starts three characters on, past "://", or it would stop at
    // the scheme's own slashes. Text without a scheme has no origin and gives "".
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

}  // namespace

GameSettings& GameSettings::Current() {
    static GameSettings settings;
    return settings;
}

std::string GameSettings::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so the file follows the tables. The server address is
    // written first and may be blanked below, which keeps its place.
    for (const auto& [key, field] : Fields) j[key] = this->*field;
    // No server named: the file says so with an empty address, not with a local server's port
    // of one run.
    if (!serverGiven) j["serverBaseUrl"] = "";
    for (const auto& [key, field] : IntFields) j[key] = this->*field;
    for (const auto& [key, field] : NumberFields) j[key] = this->*field;
    for (const auto& [key, field] : BoolFields) j[key] = this->*field;
    return j.dump(2) + "\n";
}

bool GameSettings::FromJson(const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value. Both failures
    // return before any field is touched, so a damaged file leaves the values in force as they
    // were.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    for (const auto& [key, field] : Fields) {
        // The address also decides serverGiven, so it is read separately below.
        if (field == &GameSettings::serverBaseUrl) continue;
        auto it = j.find(key);
        if (it != j.end() && it->is_string()) this->*field = it->get<std::string>();
    }
    // Versions before the local server wrote the default address, where nothing answered once
    // the game was installed: that value is read as no server named, like an empty one.
    if (auto it = j.find("serverBaseUrl"); it != j.end() && it->is_string()) {
        const std::string url = it->get<std::string>();
        if (!url.empty() && url != OldDefaultServer) {
            serverBaseUrl = url;
            serverGiven = true;
        }
    }
    // A count or time that is not a plain non-negative number keeps its default.
    for (const auto& [key, field] : IntFields) {
        auto it = j.find(key);
        // The type is tested before the value is fetched, and the upper bound of 100000 keeps the
        // cast to int from overflowing. 20.0 is a floating-point number in JSON and is refused
        // here.
        if (it != j.end() && it->is_number_integer() && it->get<long long>() >= 0 &&
            it->get<long long>() <= 100000)
            this->*field = static_cast<int>(it->get<long long>());
    }
    for (const auto& [key, field] : NumberFields) {
        auto it = j.find(key);
        // Whole numbers are accepted too, so 2 reads as 2.0; anything outside 0 to 60 is ignored.
        if (it != j.end() && it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 60)
            this->*field = it->get<double>();
    }
    // Only true or false: a 1 or "yes" keeps the default rather than being guessed at.
    for (const auto& [key, field] : BoolFields) {
        auto it = j.find(key);
        if (it != j.end() && it->is_boolean()) this->*field = it->get<bool>();
    }
    return true;
}

std::filesystem::path GameSettings::DefaultPath() {
    // The XDG rules say a relative XDG_CONFIG_HOME is invalid and must be ignored.
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        // Reached when XDG_CONFIG_HOME is unset, empty or relative. The user database is asked
        // next if HOME gives nothing, and the last resort is relative to the working directory.
        base = std::filesystem::path(home) / ".config";
    } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
        base = std::filesystem::path(user->pw_dir) / ".config";
    } else {
        base = ".config";
    }
    return base / "marlowen" / "marlowen.json";
}

bool GameSettings::LoadOrCreate(const std::string& path) {
    if (auto text = Platform::Files::ReadAll(path)) {
        // A readable file is not rewritten, so unknown keys and the user's own layout survive a
        // start.
        if (FromJson(*text)) return true;
        Platform::Log::Error("Settings file " + path + " is damaged; kept as " + path +
                             ".broken and written again with defaults");
        std::error_code ec;
        // The damaged file must be moved aside before the write below, which would otherwise
        // replace it. The error code keeps a failed rename from throwing.
        std::filesystem::rename(path, path + ".broken", ec);
    }
    Platform::Files::MakeDirectories(std::filesystem::path(path).parent_path());
    return Platform::Files::WriteAtomic(path, ToJson());
}

bool GameSettings::LoadOrCreate(const std::string& path, const std::string& oldPath) {
    // Once path exists the old file is neither read nor touched.
    if (!Platform::Files::Exists(path) && !oldPath.empty() && Platform::Files::Exists(oldPath)) {
        // Taken over once: read here, written at the new place, and gone from the data
        // directory, where a sign-out would delete it with the other JSON files.
        const auto text = Platform::Files::ReadAll(oldPath);
        std::error_code ec;
        if (text && FromJson(*text)) {
            Platform::Log::Info("Settings moved from " + oldPath + " to " + path);
            std::filesystem::remove(oldPath, ec);
        } else {
            Platform::Log::Error("Settings file " + oldPath + " is damaged; kept as " + oldPath +
                                 ".broken, the defaults written to " + path);
            std::filesystem::rename(oldPath, oldPath + ".broken", ec);
        }
    }
    // After a successful takeover path still does not exist, so this call writes the values just
    // read from the old file. After a damaged one it writes the values in force.
    return LoadOrCreate(path);
}

void GameSettings::UseServer(const std::string& url) {
    // Taken before serverBaseUrl is overwritten, since the pages below are matched against the old
    // origin.
    const std::string oldOrigin = Origin(serverBaseUrl);
    serverBaseUrl = url;
    // The closing slash comes first so that a bare origin passes the next test whether or not it
    // was given with one.
    if (!serverBaseUrl.empty() && serverBaseUrl.back() != '/') serverBaseUrl += '/';
    // A bare origin ("http://host:8080") means the reference server's API under it.
    if (serverBaseUrl == Origin(serverBaseUrl) + "/") serverBaseUrl += "brennick_admin/api_v1_0/";
    const std::string newOrigin = Origin(serverBaseUrl);
    // Pages served by the reference server follow it to its new address.
    for (Field f : {&GameSettings::probeUrl, &GameSettings::addressEchoUrl,
                    &GameSettings::privacyPolicyUrl, &GameSettings::termsOfUseUrl,
                    &GameSettings::quizOfTheDayUrl, &GameSettings::defaultProfilePicture,
                    &GameSettings::storePageUrl, &GameSettings::identityUrl}) {
        std::string& page = this->*f;
        // Only pages that begin with the old origin move, and they keep their path: the default
        // quiz page stays /quiz.html on the new server. A page set to another host is left alone.
        if (!oldOrigin.empty() && page.rfind(oldOrigin, 0) == 0) {
            page = newOrigin + page.substr(oldOrigin.size());
        }
    }
}

void GameSettings::ApplyEnvironment() {
    if (const char* url = std::getenv(ServerVariable); url && *url) {
        // UseServer does not set serverGiven itself, so the game can pass in its own local
        // server's address without ToJson saving it. Callers acting on a named server set the
        // flag.
        UseServer(url);
        serverGiven = true;
    }
}

std::vector<std::string> GameSettings::ApplyCommandLine(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing --server with no value is not taken and goes back to the caller with the
        // rest. If the option is repeated, each address is applied in turn and the last one stays.
        if (args[i] == "--server" && i + 1 < args.size()) {
            UseServer(args[++i]);
            serverGiven = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

}  // namespace QuizCore
