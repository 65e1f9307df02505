#pragma once
// The values that belong to a deployment rather than to the game: server addresses, store and
// support details, identity-provider and ad configuration. Read from marlowen.json in the user's
// configuration directory (written with the defaults on first start) and overridable on the
// command line.
#include <filesystem>
#include <string>
#include <vector>

namespace QuizCore {

struct GameSettings {
    // Where the reference server's pages live until a server is known: the origin of the
    // defaults below.
    static constexpr const char* DefaultOrigin = "http://127.0.0.1:8080";
    // The environment variable that names a server, as --server does.
    static constexpr const char* ServerVariable = "MARLOWEN_SERVER";

    std::string serverBaseUrl = "http://127.0.0.1:8080/brennick_admin/api_v1_0/";
    // True once a server was named (the settings file, $MARLOWEN_SERVER or --server); false: the
    // game starts its own local server and takes its address through UseServer. The file keeps
    // an empty serverBaseUrl for that.
    bool serverGiven = false;
    std::string probeUrl = "http://127.0.0.1:8080/probe.html";
    std::string addressEchoUrl = "http://127.0.0.1:8080/ip";
    std::string storePackageId = "com.marlowen.picturequiz";
    std::string supportEmail = "support@marlowen.example";
    std::string shareText = "Guess the picture with me in Marlowen!";
    std::string privacyPolicyUrl = "http://127.0.0.1:8080/privacy.html";
    std::string termsOfUseUrl = "http://127.0.0.1:8080/terms.html";
    std::string quizOfTheDayUrl = "http://127.0.0.1:8080/quiz.html";
    // The game's page in the store (the settings screen's rate button).
    std::string storePageUrl = "http://127.0.0.1:8080/store.html";
    // The identity provider of both sign-in kinds; the reference server is the local one.
    std::string identityUrl = "http://127.0.0.1:8080/identity/";
    // This installation's device identifier when set (a second device on one machine); empty:
    // the one derived from the machine.
    std::string deviceIdentifier;
    std::string googleWebClientId = "local-web-client";
    std::string facebookAppId = "local-facebook-app";
    std::string defaultProfilePicture = "http://127.0.0.1:8080/content/profile.png";
    std::string adAppId = "house-ads";
    std::string adBannerUnitId = "house-banner";
    std::string adInterstitialUnitId = "house-interstitial";
    std::string adRewardedUnitId = "house-rewarded";
    // Rewarded videos the ad network fills in one day; the reference server's coin ledger
    // allows the same number of video rewards a day (its --videos-per-day).
    int videosPerDay = 20;
    // Seconds the ad network takes to load an ad.
    double adLoadSeconds = 1.0;
    // Slides, flights and pulses shown as fades, until the player turns the settings screen's
    // switch (which then decides, from the preference store).
    bool reducedMotion = false;

    // The settings in force; set once at start-up by the app.
    static GameSettings& Current();

    // $XDG_CONFIG_HOME/marlowen/marlowen.json, else ~/.config/marlowen/marlowen.json: never the
    // data directory, whose JSON files a sign-out deletes.
    static std::filesystem::path DefaultPath();
    // Reads path; missing keys keep their defaults, unknown keys are ignored. A missing file is
    // created (with its directory) with the values in force; a damaged one is kept aside as
    // <path>.broken and replaced. Returns false only when the file could not be read or written.
    bool LoadOrCreate(const std::string& path);
    // The same, but while path does not exist yet the settings of an older version at oldPath
    // are read first and moved to path (a damaged old file is kept aside as <oldPath>.broken).
    bool LoadOrCreate(const std::string& path, const std::string& oldPath);
    std::string ToJson() const;
    bool FromJson(const std::string& text);

    // Makes url the server: the API base address, or a bare origin under which the reference
    // server's API path is assumed; pages on the old server's origin follow it to the new one.
    void UseServer(const std::string& url);
    // Applies $MARLOWEN_SERVER when it is set and not empty (a server named, as --server).
    void ApplyEnvironment();
    // Applies --server URL (UseServer, and the server counts as given). Returns the arguments
    // it did not take, in order.
    std::vector<std::string> ApplyCommandLine(const std::vector<std::string>& args);
};

}  // namespace QuizCore
