/*
 * Checks how command-line arguments become server options, without starting a server. Parse
 * returns an optional-like result and takes a string for the error: on success the tests read the
 * fields, and on failure they compare the exact message a user would see. The default key
 * directory is not filled in by Parse but worked out from the database setting by DatabaseTarget.
 */
#include <gtest/gtest.h>

#include "DatabaseTarget.h"
#include "ServerOptions.h"

namespace {

TEST(ServerOptionsTest, DefaultsServeLoopbackOnPort8080) {
    std::string error;
    const auto options = ServerOptions::Parse({}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->address, "127.0.0.1");
    EXPECT_EQ(options->port, 8080);
    EXPECT_EQ(options->db, "var/marlowen.db");
    EXPECT_EQ(options->content, "content/build");
    EXPECT_EQ(options->publicUrl, "");
}

TEST(ServerOptionsTest, ReadsEveryFlagInBothForms) {
    std::string error;
    // Mixes "--flag value" with "--flag=value" in one call, so a parser that took the wrong number
    // of arguments for one form would misread the flags after it. Port 0 is accepted as a value.
    const auto options =
        ServerOptions::Parse({"--port", "0", "--db=/tmp/x.db", "--content", "c",
                              "--public-url=http://h:1", "--address", "127.0.0.2", "--threads", "3",
                              "--videos-per-day=4", "--days-ahead", "2", "--data-dir", "keys"},
                             error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->db, "/tmp/x.db");
    EXPECT_EQ(options->content, "c");
    EXPECT_EQ(options->publicUrl, "http://h:1");
    EXPECT_EQ(options->address, "127.0.0.2");
    EXPECT_EQ(options->threads, 3);
    EXPECT_EQ(options->videosPerDay, 4);
    EXPECT_EQ(options->daysAhead, 2);
    EXPECT_EQ(options->dataDir, "keys");
}

TEST(ServerOptionsTest, APostgresqlUrlIsKeptWholeWithTheKeysInVarUnlessGiven) {
    // The second column is the directory derived from the first: a PostgreSQL URL of either scheme
    // gives "var", a file path gives its parent, and a bare file name gives ".".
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
        // Parse leaves the directory empty when the flag is not given, so a caller can tell a
        // chosen directory from the derived one.
        EXPECT_TRUE(options->dataDir.empty());
        EXPECT_EQ(DatabaseTarget::DefaultDataDir(options->db), c.dataDir) << c.db;
    }
}

TEST(ServerOptionsTest, TrustedProxiesAreAddressesKeptInTheirUsualSpelling) {
    std::string error;
    // Values add up across commas and repeated flags, in the order given. The last address is
    // rewritten to lower case with its zeros shortened, so 2001:DB8:0::7 is kept as 2001:db8::7.
    const auto options = ServerOptions::Parse(
        {"--trusted-proxy", "127.0.0.1,::1", "--trusted-proxy=2001:DB8:0::7"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->trustedProxies,
              (std::vector<std::string>{"127.0.0.1", "::1", "2001:db8::7"}));
    ASSERT_TRUE(ServerOptions::Parse({}, error));
    EXPECT_TRUE(ServerOptions::Parse({}, error)->trustedProxies.empty());
}

TEST(ServerOptionsTest, RefusesBadFlags) {
    // The numbers sit just outside their ranges, such as 65536 for a limit of 65535 and 3651 for
    // 3650. A flag with no value and a flag with an empty one get different messages. In the
    // address lists the text between commas is not trimmed, so " ::1" is refused, and a bare
    // --verbose is reported as unknown, not as lacking a value.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--port", "65536"}, "--port must be a number from 0 to 65535"},
        {{"--port", "80x"}, "--port must be a number from 0 to 65535"},
        {{"--port"}, "--port needs a value"},
        {{"--public-url", "ftp://x"}, "--public-url must start with http:// or https://"},
        {{"--threads", "0"}, "--threads must be a number from 1 to 256"},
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
        std::string error;
        // The expected message labels the row here, since the cases have no names of their own.
        EXPECT_FALSE(ServerOptions::Parse(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
