/*
 * Checks how ServerOptions::Parse turns command-line flags and environment variables into
 * settings. On failure its result tests false and the reason is left in the error string, which
 * the tests compare word for word. An optional third argument looks variables up, so the tests can
 * pass a lambda and leave the process environment alone. Flags win over variables, variables over
 * defaults, and STATE_DIRECTORY moves the default paths.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/ServerOptions.h"
#include "store/DatabaseTarget.h"

namespace {

TEST(ServerOptionsTest, DefaultsServeLoopbackOnPort8080) {
    std::string error;
    const auto options = ServerOptions::Parse({}, error);
    // ASSERT ends the test here on failure, because the lines below read through the result and it
    // must not be empty.
    ASSERT_TRUE(options);
    EXPECT_EQ(options->address, "127.0.0.1");
    EXPECT_EQ(options->port, 8080);
    EXPECT_EQ(options->db, "var/marlowen.db");
    EXPECT_EQ(options->content, "content/build");
    EXPECT_EQ(options->publicUrl, "");
}

TEST(ServerOptionsTest, ReadsEveryFlagInBothForms) {
    std::string error;
    // Mixes both spellings in one call: the value as the next argument, and the value after an
    // equals sign. Port 0 must be kept as given and not be mistaken for a missing value, which
    // would bring back 8080.
    const auto options =
        ServerOptions::Parse({"--port", "0", "--db=/tmp/x.db", "--content", "c",
                              "--public-url=http://h:1", "--address", "127.0.0.2", "--threads", "3",
                              "--videos-per-day=4", "--days-ahead", "2", "--data-dir", "keys"},
                             error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->db, "/tmp/x.db");
    EXPECT_EQ(options->content, "c");
    // Records that the content path was asked for; a path that merely follows from the state
    // directory leaves it false, as the service test below shows.
    EXPECT_TRUE(options->contentGiven);
    EXPECT_EQ(options->publicUrl, "http://h:1");
    EXPECT_EQ(options->address, "127.0.0.2");
    EXPECT_EQ(options->threads, 3);
    EXPECT_EQ(options->videosPerDay, 4);
    EXPECT_EQ(options->daysAhead, 2);
    EXPECT_EQ(options->dataDir, "keys");
}

TEST(ServerOptionsTest, APostgresqlUrlIsKeptWholeWithTheKeysInVarUnlessGiven) {
    // A database URL, with either scheme, names no local directory, so the keys go to var. A file
    // path gives its parent, /srv/marlowen for /srv/marlowen/store.db, and a bare file name gives
    // the working directory.
    const struct {
        const char* db;
        const char* dataDir;
    } cases[] = {
        {"postgresql://marlowen:pw@db.example:5432/marlowen?sslmode=require", "var"},
        {"postgres:///marlowen?host=/run/postgresql", "var"},
        {"/srv/marlowen/store.db", "/srv/marlowen"},
        {"store.db", "."},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto options = ServerOptions::Parse({"--db", c.db}, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->db, c.db);
        // Parse leaves the directory empty when neither a flag nor the state directory names it;
        // the default is then worked out from the database setting by DefaultDataDir.
        EXPECT_TRUE(options->dataDir.empty());
        EXPECT_EQ(DatabaseTarget::DefaultDataDir(options->db), c.dataDir) << c.db;
    }
}

TEST(ServerOptionsTest, TrustedProxiesAreAddressesKeptInTheirUsualSpelling) {
    std::string error;
    // Comma lists and repeated flags add up to one list, in the order given. 2001:DB8:0::7 comes
    // out as 2001:db8::7, in lower case with its zeros folded, so different spellings of that
    // address end up as the same text.
    const auto options = ServerOptions::Parse(
        {"--trusted-proxy", "127.0.0.1,::1", "--trusted-proxy=2001:DB8:0::7"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->trustedProxies,
              (std::vector<std::string>{"127.0.0.1", "::1", "2001:db8::7"}));
    ASSERT_TRUE(ServerOptions::Parse({}, error));
    EXPECT_TRUE(ServerOptions::Parse({}, error)->trustedProxies.empty());
}

TEST(ServerOptionsTest, RefusesBadFlags) {
    // Many values lie just outside their range: 65536 for a port, 0 and 65 for the two thread
    // counts, 3651 for the days. 80x starts with a valid number, so the whole value has to be read
    // to refuse it. In a proxy list, an empty entry or a space after a comma is an error and is
    // not skipped, and a network range is not an address.
    const struct {
        // An unknown flag is reported as unknown even when its value is missing too, so the name
        // is judged before the value.
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--port", "65536"}, "--port must be a number from 0 to 65535"},
        {{"--port", "80x"}, "--port must be a number from 0 to 65535"},
        {{"--port"}, "--port needs a value"},
        {{"--public-url", "ftp://x"}, "--public-url must start with http:// or https://"},
        {{"--threads", "0"}, "--threads must be a number from 1 to 256"},
        {{"--io-threads", "65"}, "--io-threads must be a number from 1 to 64"},
        {{"--db", ""}, "--db must not be empty"},
        {{"--data-dir="}, "--data-dir must not be empty"},
        {{"--videos-per-day", "-1"}, "--videos-per-day must be a number from 0 to 1000"},
        {{"--days-ahead", "3651"}, "--days-ahead must be a number from 0 to 3650"},
        {{"--trusted-proxy", "nginx.local"},
         "--trusted-proxy takes IP addresses separated by commas, not \"nginx.local\""},
        {{"--trusted-proxy", "127.0.0.1,,::1"},
         "--trusted-proxy takes IP addresses separated by commas, not \"\""},
        {{"--trusted-proxy", "127.0.0.1, ::1"},
         "--trusted-proxy takes IP addresses separated by commas, not \" ::1\""},
        {{"--trusted-proxy="}, "--trusted-proxy takes IP addresses separated by commas, not \"\""},
        {{"--trusted-proxy", "10.0.0.0/8"},
         "--trusted-proxy takes IP addresses separated by commas, not \"10.0.0.0/8\""},
        {{"--verbose", "1"}, "unknown option --verbose"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a message left by the case before cannot satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(ServerOptions::Parse(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Run as a service, the settings come from the unit's environment: one variable per flag, and
// systemd's state directory instead of the working directory.
TEST(ServerOptionsTest, VariablesStandForFlagsAndFlagsWin) {
    // systemd separates several state directories with colons; the first, /var/lib/marlowen, is
    // the one expected below. PORT has no MARLOWEN_ prefix and must be ignored: reading it would
    // give port 1 instead of 8081.
    const std::map<std::string, std::string> environment = {
        {"MARLOWEN_DB", "postgresql:///marlowen?host=/run/postgresql"},
        {"MARLOWEN_PORT", "8081"},
        {"MARLOWEN_PUBLIC_URL", "https://game.example.com"},
        {"MARLOWEN_TRUSTED_PROXY", "127.0.0.1,::1"},
        {"MARLOWEN_DAYS_AHEAD", "3"},
        {"MARLOWEN_LOG", "/var/log/marlowen/server.log"},
        {"MARLOWEN_MAX_CONNECTIONS_PER_ADDRESS", "16"},
        {"MARLOWEN_REQUEST_SECONDS", "5"},
        {"MARLOWEN_IO_THREADS", "8"},
        {"STATE_DIRECTORY", "/var/lib/marlowen:/var/lib/other"},
        {"PORT", "1"},  // not the server's
    };
    // Answers like getenv, with nullptr for a variable that is not set. The returned pointers stay
    // valid because the map is const and outlives every call.
    const auto lookup = [&environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    std::string error;
    auto options = ServerOptions::Parse({}, error, lookup);
    ASSERT_TRUE(options) << error;
    // The variable wins over the state directory, which would otherwise place a database file
    // there. The data directory and the content path have no variable of their own here, so they
    // do follow the state directory.
    EXPECT_EQ(options->db, "postgresql:///marlowen?host=/run/postgresql");
    EXPECT_EQ(options->port, 8081);
    EXPECT_EQ(options->publicUrl, "https://game.example.com");
    EXPECT_EQ(options->trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(options->daysAhead, 3);
    EXPECT_EQ(options->logFile, "/var/log/marlowen/server.log");
    EXPECT_EQ(options->maxConnectionsPerAddress, 16);
    EXPECT_EQ(options->requestSeconds, 5);
    EXPECT_EQ(options->ioThreads, 8);
    EXPECT_EQ(options->dataDir, "/var/lib/marlowen");
    EXPECT_EQ(options->content, "/var/lib/marlowen/content");
    EXPECT_FALSE(options->contentGiven) << "so a packaged server falls back to its own content";

    options = ServerOptions::Parse(
        {"--port", "9000", "--trusted-proxy", "10.0.0.2", "--trusted-proxy=10.0.0.3"}, error,
        lookup);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->trustedProxies, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));

    const auto bad = [](const char* name) -> const char* {
        // Wrapped in std::string because == on two C strings would compare their addresses, not
        // their text.
        return std::string(name) == "MARLOWEN_PORT" ? "eighty" : nullptr;
    };
    EXPECT_FALSE(ServerOptions::Parse({}, error, bad));
    // The message names the flag even though the bad value came from the variable, since both go
    // by the same check.
    EXPECT_EQ(error, "--port must be a number from 0 to 65535");
}

TEST(ServerOptionsTest, AServiceKeepsItsStateInItsStateDirectory) {
    const auto state = [](const char* name) -> const char* {
        return std::string(name) == "STATE_DIRECTORY" ? "/var/lib/marlowen" : nullptr;
    };
    std::string error;
    const auto options = ServerOptions::Parse({}, error, state);
    ASSERT_TRUE(options) << error;
    // The state directory takes the place of the var part of the default, so var/marlowen.db
    // becomes /var/lib/marlowen/marlowen.db with no var inside it.
    EXPECT_EQ(options->db, "/var/lib/marlowen/marlowen.db");
    EXPECT_EQ(options->dataDir, "/var/lib/marlowen");
    EXPECT_EQ(options->content, "/var/lib/marlowen/content");
    // Without it, relative to the working directory as before.
    const auto plain = ServerOptions::Parse({}, error, [](const char*) { return nullptr; });
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->db, "var/marlowen.db");
    EXPECT_TRUE(plain->dataDir.empty());
}

TEST(ServerOptionsTest, EveryFlagHasItsVariable) {
    // The cases show the naming rule: the leading dashes give way to MARLOWEN_, letters become
    // capitals and inner dashes become underscores, so --public-url turns into
    // MARLOWEN_PUBLIC_URL.
    const struct {
        const char* flag;
        const char* variable;
    } cases[] = {
        {"--db", "MARLOWEN_DB"},
        {"--public-url", "MARLOWEN_PUBLIC_URL"},
        {"--max-connections-per-address", "MARLOWEN_MAX_CONNECTIONS_PER_ADDRESS"},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerOptions::VariableOf(c.flag), c.variable);
    // The usage names every flag the parser takes.
    for (const char* flag : {"--log", "--max-connections-per-address", "--request-seconds",
                             "--days-ahead", "--data-dir"}) {
        // Looks only for the flags listed in this loop, so a new flag is not covered until it is
        // added there.
        EXPECT_NE(ServerOptions::Usage().find(flag), std::string::npos) << flag;
    }
}

}  // namespace
