/*
 * Checks where the settings come from and which source wins: a JSON file, then an environment
 * variable, then the command line. LoadOrCreate reads the file, takes it over from its old place
 * or writes the defaults, and many tests then read the file back from disk to see what was kept.
 * The fixture saves the environment variables it touches and restores them, so tests may change
 * them freely. The number and reduced motion tests work on JSON texts alone and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GameSettings.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

using QuizCore::GameSettings;

namespace {

class GameSettingsTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "HOME", GameSettings::ServerVariable}) {
            const char* value = std::getenv(name);
            // The value is copied, because a later setenv may invalidate the pointer from getenv.
            // An unset variable is stored as nullopt, apart from an empty one, so that TearDown
            // can bring back either state.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        GameTest::TearDown();
    }
    // Null unsets the variable while "" sets it empty, so a case table can ask for both.
    static void Env(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    // GoogleTest builds a new fixture object for each test, so files written here are not shared
    // between tests.
    Testing::TempDir config_;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(GameSettingsTest, TheFileLivesInTheConfigDirectoryNotWithThePlayersData) {
    const std::string home = config_.path().string();
    struct Case {
        const char* name;
        const char* xdg;
        std::string path;
    };
    // XDG_CONFIG_HOME counts only when it is an absolute path. Unset, empty or relative, it gives
    // way to .config under HOME.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", "/srv/conf", "/srv/conf/marlowen/marlowen.json"},
        {"no XDG_CONFIG_HOME", nullptr, home + "/.config/marlowen/marlowen.json"},
        {"empty XDG_CONFIG_HOME", "", home + "/.config/marlowen/marlowen.json"},
        {"relative XDG_CONFIG_HOME is ignored", "conf", home + "/.config/marlowen/marlowen.json"},
    };
    for (const Case& c : cases) {
        Env("HOME", home.c_str());
        Env("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(GameSettings::DefaultPath().string(), c.path) << c.name;
    }
}

TEST_F(GameSettingsTest, TheOldFileInTheDataDirectoryIsTakenOverOnce) {
    const auto path = config_.path() / "marlowen" / "marlowen.json";
    const auto old = dataDir() / "marlowen.json";
    ASSERT_TRUE(Platform::Files::WriteAtomic(
        old, R"({"serverBaseUrl":"https://quiz.example/brennick_admin/api_v1_0/"})"));
    GameSettings first;
    // The second argument is the old place, looked at because nothing exists at the new path yet.
    ASSERT_TRUE(first.LoadOrCreate(path.string(), old.string()));
    EXPECT_EQ(first.serverBaseUrl, "https://quiz.example/brennick_admin/api_v1_0/");
    EXPECT_FALSE(Platform::Files::Exists(old)) << "a sign-out would delete it there";
    const auto moved = Platform::Files::ReadAll(path);
    ASSERT_TRUE(moved);
    // The old text had no space after the colon and this one has, so the new file is written out
    // from the settings read, not copied byte for byte.
    EXPECT_NE(moved->find("\"serverBaseUrl\": \"https://quiz.example/brennick_admin/api_v1_0/\""),
              std::string::npos);

    // Once moved, an old file that turns up again is not read: the new place holds.
    ASSERT_TRUE(Platform::Files::WriteAtomic(
        old, R"({"serverBaseUrl":"https://stale.example/brennick_admin/api_v1_0/"})"));
    GameSettings second;
    ASSERT_TRUE(second.LoadOrCreate(path.string(), old.string()));
    EXPECT_EQ(second.serverBaseUrl, "https://quiz.example/brennick_admin/api_v1_0/");
}

TEST_F(GameSettingsTest, ADamagedOldFileIsKeptAsideAndTheDefaultsWritten) {
    const auto path = config_.path() / "marlowen" / "marlowen.json";
    const auto old = dataDir() / "marlowen.json";
    ASSERT_TRUE(Platform::Files::WriteAtomic(old, "{not json"));
    GameSettings s;
    ASSERT_TRUE(s.LoadOrCreate(path.string(), old.string()));
    EXPECT_EQ(s.serverBaseUrl, GameSettings{}.serverBaseUrl);
    // The damaged text is kept beside the old path, under its name plus ".broken", not in the
    // config directory.
    EXPECT_EQ(Platform::Files::ReadAll(old.string() + ".broken").value_or(""), "{not json");
    EXPECT_FALSE(Platform::Files::Exists(old));
    // A fresh object parses the new file, which shows that the defaults were written there and not
    // merely left in memory.
    EXPECT_TRUE(GameSettings{}.FromJson(Platform::Files::ReadAll(path).value_or("")));
}

TEST_F(GameSettingsTest, FirstStartWritesTheDefaultsAndReadsThemBack) {
    // The directory is made on the first start too.
    const auto path = (config_.path() / "marlowen" / "marlowen.json").string();
    GameSettings first;
    ASSERT_TRUE(first.LoadOrCreate(path));
    auto text = Platform::Files::ReadAll(path);
    ASSERT_TRUE(text);
    // No server named: the game's own local server, whose port is not the file's to keep.
    EXPECT_NE(text->find("\"serverBaseUrl\": \"\""), std::string::npos) << *text;
    EXPECT_FALSE(first.serverGiven);
    // The unknown key must not make the load fail, and the keys left out must not be blanked.
    ASSERT_TRUE(Platform::Files::WriteAtomic(
        path, R"({"serverBaseUrl":"https://quiz.example/brennick_admin/api_v1_0/","unknown":1})"));
    GameSettings second;
    ASSERT_TRUE(second.LoadOrCreate(path));
    EXPECT_EQ(second.serverBaseUrl, "https://quiz.example/brennick_admin/api_v1_0/");
    EXPECT_EQ(second.probeUrl, GameSettings{}.probeUrl) << "missing keys keep their defaults";
}

TEST_F(GameSettingsTest, DamagedFileIsKeptAsideAndReplaced) {
    const auto path = (config_.path() / "marlowen.json").string();
    ASSERT_TRUE(Platform::Files::WriteAtomic(path, "{not json"));
    GameSettings s;
    ASSERT_TRUE(s.LoadOrCreate(path));
    // The unreadable text survives under the new name, so a slip in a hand edit does not cost the
    // player the file, while the path itself holds valid JSON again.
    EXPECT_EQ(*Platform::Files::ReadAll(path + ".broken"), "{not json");
    EXPECT_TRUE(GameSettings{}.FromJson(*Platform::Files::ReadAll(path)));
}

TEST_F(GameSettingsTest, TheServerIsGivenByTheFileTheEnvironmentOrTheFlagElseTheGameStartsItsOwn) {
    struct Case {
        const char* name;
        const char* file;  // the settings file's text; null: no file yet
        const char* env;   // $MARLOWEN_SERVER; null: unset
        const char* flag;  // --server; null: none
        bool given;
        const char* base;  // when given
    } cases[] = {
        {"nothing anywhere", nullptr, nullptr, nullptr, false, ""},
        {"an empty address in the file", R"({"serverBaseUrl":""})", nullptr, nullptr, false, ""},
        {"the old default address in the file",
         R"({"serverBaseUrl":"http://127.0.0.1:8080/brennick_admin/api_v1_0/"})", nullptr, nullptr,
         false, ""},
        {"an empty variable", nullptr, "", nullptr, false, ""},
        {"the file", R"({"serverBaseUrl":"https://quiz.example/brennick_admin/api_v1_0/"})",
         nullptr, nullptr, true, "https://quiz.example/brennick_admin/api_v1_0/"},
        {"the variable over the file",
         R"({"serverBaseUrl":"https://quiz.example/brennick_admin/api_v1_0/"})",
         "http://127.0.0.1:9100", nullptr, true, "http://127.0.0.1:9100/brennick_admin/api_v1_0/"},
        {"the flag over the variable", nullptr, "http://127.0.0.1:9100", "http://127.0.0.1:9200",
         true, "http://127.0.0.1:9200/brennick_admin/api_v1_0/"},
    };
    const auto path = config_.path() / "server-cases" / "marlowen.json";
    for (const Case& c : cases) {
        std::error_code ec;
        // All cases share one path, so the file of the case before has to go; otherwise a case
        // with no file would load that one.
        std::filesystem::remove(path, ec);
        if (c.file) {
            Platform::Files::MakeDirectories(path.parent_path());
            ASSERT_TRUE(Platform::Files::WriteAtomic(path, c.file));
        }
        // Called for null too, which clears the variable a previous case set.
        Env(GameSettings::ServerVariable, c.env);
        GameSettings s;
        ASSERT_TRUE(s.LoadOrCreate(path.string())) << c.name;
        s.ApplyEnvironment();
        std::vector<std::string> args;
        if (c.flag) args = {"--server", c.flag};
        // Nothing is left over because the flag and its value are both consumed.
        EXPECT_TRUE(s.ApplyCommandLine(args).empty()) << c.name;
        EXPECT_EQ(s.serverGiven, c.given) << c.name;
        if (c.given) {
            EXPECT_EQ(s.serverBaseUrl, c.base) << c.name;
        }
        // What the file keeps: a named address as it was written, else the empty one.
        GameSettings reread;
        ASSERT_TRUE(reread.FromJson(Platform::Files::ReadAll(path).value_or(""))) << c.name;
        // The file is read again after the variable and the flag were applied, which shows that
        // neither is written into it. With the variable over the file, the quiz address is still
        // the one stored; with the flag alone, the file still names no server. Only the named
        // addresses in the table contain "quiz.", so the search picks out those cases.
        EXPECT_EQ(reread.serverGiven,
                  c.file != nullptr && std::string(c.file).find("quiz.") != std::string::npos)
            << c.name;
    }
}

TEST_F(GameSettingsTest, TheLocalServerTakesThePagesOfTheDefaultOriginWithIt) {
    GameSettings s;
    // Only an origin is passed in. The API address is built from it, and the probe page, the
    // identity page and the default picture, all still at their defaults here, move to the same
    // port.
    s.UseServer("http://127.0.0.1:41234");
    EXPECT_EQ(s.serverBaseUrl, "http://127.0.0.1:41234/brennick_admin/api_v1_0/");
    EXPECT_EQ(s.probeUrl, "http://127.0.0.1:41234/probe.html");
    EXPECT_EQ(s.identityUrl, "http://127.0.0.1:41234/identity/");
    EXPECT_EQ(s.defaultProfilePicture, "http://127.0.0.1:41234/content/profile.png");
    EXPECT_FALSE(s.serverGiven) << "a server the game started itself was not named";
}

TEST_F(GameSettingsTest, ServerOverride) {
    struct Case {
        const char* arg;
        const char* base;
        const char* probe;
    } cases[] = {
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/brennick_admin/api_v1_0/",
         "http://127.0.0.1:9000/probe.html"},
        {"http://10.0.2.2:8080/brennick_admin/api_v1_0",
         "http://10.0.2.2:8080/brennick_admin/api_v1_0/", "http://10.0.2.2:8080/probe.html"},
    };
    for (const Case& c : cases) {
        GameSettings s;
        // The flag and its value are taken out from the middle, and the other arguments come back
        // in their order for whoever parses them next.
        auto rest = s.ApplyCommandLine({"--headless", "--server", c.arg, "--x"});
        EXPECT_EQ(s.serverBaseUrl, c.base) << c.arg;
        EXPECT_EQ(s.probeUrl, c.probe) << c.arg;
        EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--x"})) << c.arg;
    }
}

}  // namespace

namespace {

TEST(GameSettingsNumbersTest, TheAdNetworksCountAndTimeAreReadOnlyAsPlainNumbersInRange) {
    struct Case {
        const char* json;
        int videosPerDay;
        double adLoadSeconds;
    };
    const GameSettings defaults;
    // Zero is valid for both numbers. Quoted numbers, negative ones, a count of 2.5 and a time of
    // 3600 seconds are refused, and 99999999999 does not fit a 32-bit int. A refused value leaves
    // its default in place.
    const Case cases[] = {
        {R"({"videosPerDay": 5, "adLoadSeconds": 0.25})", 5, 0.25},
        {R"({"videosPerDay": 0, "adLoadSeconds": 0})", 0, 0},
        {R"({"videosPerDay": "5", "adLoadSeconds": "1"})", defaults.videosPerDay,
         defaults.adLoadSeconds},
        {R"({"videosPerDay": -1, "adLoadSeconds": -0.5})", defaults.videosPerDay,
         defaults.adLoadSeconds},
        {R"({"videosPerDay": 2.5, "adLoadSeconds": 3600})", defaults.videosPerDay,
         defaults.adLoadSeconds},
        {R"({"videosPerDay": 99999999999})", defaults.videosPerDay, defaults.adLoadSeconds},
    };
    for (const Case& c : cases) {
        GameSettings settings;
        // FromJson still succeeds with a refused value, so one bad number does not make the whole
        // file count as damaged.
        ASSERT_TRUE(settings.FromJson(c.json)) << c.json;
        EXPECT_EQ(settings.videosPerDay, c.videosPerDay) << c.json;
        EXPECT_EQ(settings.adLoadSeconds, c.adLoadSeconds) << c.json;
    }
    // Written with the others, read back the same.
    GameSettings written;
    written.videosPerDay = 7;
    // One half is exact in binary, so it can be compared for equality after the trip through text;
    // 0.25 above is too.
    written.adLoadSeconds = 0.5;
    GameSettings read;
    ASSERT_TRUE(read.FromJson(written.ToJson()));
    EXPECT_EQ(read.videosPerDay, 7);
    EXPECT_EQ(read.adLoadSeconds, 0.5);
}

}  // namespace

namespace {

TEST(GameSettingsReducedMotionTest, ReadOnlyAsTrueOrFalseAndWrittenWithTheOthers) {
    // The default is false, and only a literal true changes it: 1, "true" and null are not
    // converted.
    const std::pair<const char*, bool> cases[] = {
        {R"({"reducedMotion": true})", true},  {R"({"reducedMotion": false})", false},
        {R"({"reducedMotion": 1})", false},    {R"({"reducedMotion": "true"})", false},
        {R"({"reducedMotion": null})", false}, {R"({})", false},
    };
    for (const auto& [json, want] : cases) {
        GameSettings settings;
        ASSERT_TRUE(settings.FromJson(json)) << json;
        EXPECT_EQ(settings.reducedMotion, want) << json;
    }
    GameSettings written;
    // The line breaks in the pattern pin the layout as well: two spaces of indent, and this key
    // last, with no comma before the closing brace. A key added after it in ToJson would fail
    // here.
    EXPECT_NE(written.ToJson().find("\n  \"reducedMotion\": false\n}"), std::string::npos)
        << written.ToJson();
    // The round trip uses true because false is the default and would come out the same if the key
    // were never read.
    written.reducedMotion = true;
    GameSettings read;
    ASSERT_TRUE(read.FromJson(written.ToJson()));
    EXPECT_TRUE(read.reducedMotion);
}

}  // namespace
