// The caller's address behind a proxy: taken from X-Real-IP only when the connection comes from a
// proxy the operator named with --trusted-proxy, and then used for the address page, the stored
// registration address and the slowdown of failed sign-ins.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ChildServer.h"
#include "GameBodies.h"
#include "TestContent.h"
#include "TestDatabase.h"
#include "game/GameServer.h"
#include "identity/SignInThrottle.h"
#include "store/Database.h"
#include "support/TempDir.h"

namespace {

class TrustedProxyTest : public ::testing::Test {
  protected:
    TrustedProxyTest() { TestContent::Write(dir.path() / "content"); }

    ChildServer Start(const std::string& trusted) {
        return ChildServer(store.Target(), dir.path() / "content",
                           {"--data-dir", dir.path().string(), "--trusted-proxy=" + trusted});
    }
    static httplib::Headers From(const std::optional<std::string>& address) {
        if (!address) return {};
        return {{"X-Real-IP", *address}};
    }
    static httplib::Result Post(int port, const std::string& path,
                                const std::optional<std::string>& address,
                                const GameBodies::Fields& fields) {
        httplib::Client client("127.0.0.1", port);
        return client.Post(path, From(address), GameBodies::Form(fields),
                           "application/x-www-form-urlencoded");
    }
    static int SignIn(int port, const std::string& address, const std::string& email,
                      const std::string& password) {
        const auto reply = Post(port, "/identity/sign_in", address,
                                {{"kind", "facebook"}, {"email", email}, {"password", password}});
        return reply ? reply->status : 0;
    }
    std::optional<std::int64_t> Failures(const std::string& key) const {
        Database db(store.Target());
        auto row = db.Prepare("SELECT failures FROM identity_attempts WHERE attempt_key = ?1");
        row.Bind(1, key);
        if (!row.Step()) return std::nullopt;
        return row.Int(0);
    }

    Testing::TempDir dir;
    TestDatabase store{dir.path()};
};

TEST_F(TrustedProxyTest, OnlyATrustedPeerNamesTheClient) {
    // The tests connect from 127.0.0.1: trusted by the first server, not by the second.
    const ChildServer trusting = Start("::1,127.0.0.1");
    const ChildServer other = Start("10.0.0.1");
    const struct {
        std::optional<std::string> header;
        const char* trusted;  // the address the trusting server sees
    } cases[] = {
        {std::nullopt, "127.0.0.1"},
        {"203.0.113.9", "203.0.113.9"},
        {"2001:DB8:0:0::1", "2001:db8::1"},
        // A list (X-Forwarded-For's form), a name or a broken address names no one.
        {"203.0.113.9, 10.0.0.1", "127.0.0.1"},
        {"proxy.example", "127.0.0.1"},
        {"203.0.113.256", "127.0.0.1"},
        {"", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        const std::string label = c.header ? "\"" + *c.header + "\"" : "no header";
        for (const ChildServer* server : {&trusting, &other}) {
            httplib::Client client("127.0.0.1", server->Port());
            const auto page = client.Get(GameServer::AddressPath, From(c.header));
            ASSERT_TRUE(page) << label;
            const std::string seen = server == &trusting ? c.trusted : "127.0.0.1";
            EXPECT_EQ(page->body, "Current IP Address: " + seen + "\n") << label;
        }
    }
}

TEST_F(TrustedProxyTest, TheStoredAddressAndTheSlowdownAreTheClients) {
    const ChildServer server = Start("127.0.0.1");
    const auto registered =
        Post(server.Port(), std::string(GameServer::ApiBase) + "Register/register_identity",
             "198.51.100.7", GameBodies::Registration("proxied-device"));
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200) << registered->body;
    {
        Database db(store.Target());
        auto row = db.Prepare("SELECT peer_ip FROM users WHERE identity_id = 'proxied-device'");
        ASSERT_TRUE(row.Step());
        EXPECT_EQ(row.Text(0), "198.51.100.7");
    }

    ASSERT_EQ(Post(server.Port(), "/identity/sign_up", "198.51.100.2",
                   {{"kind", "facebook"},
                    {"name", "Ada"},
                    {"email", "ada@example.com"},
                    {"password", "correct horse"}})
                  ->status,
              200);
    // One player's guesses behind the proxy slow that player's pair, not the proxy's.
    for (int i = 0; i <= SignInThrottle::FreePairFailures; ++i) {
        EXPECT_EQ(SignIn(server.Port(), "198.51.100.1", "ada@example.com", "guess"), 401);
    }
    EXPECT_EQ(Failures("pair:ada@example.com 198.51.100.1"), SignInThrottle::FreePairFailures + 1);
    EXPECT_EQ(Failures("pair:ada@example.com 127.0.0.1"), std::nullopt);
    EXPECT_EQ(SignIn(server.Port(), "198.51.100.2", "ada@example.com", "correct horse"), 200);
    // The good sign-in ends its pair's count and takes its own attempt back from the account's.
    EXPECT_EQ(Failures("pair:ada@example.com 198.51.100.2"), std::nullopt);
    EXPECT_EQ(Failures("account:ada@example.com"), SignInThrottle::FreePairFailures + 1);
}

}  // namespace
