/*
 * Signs test devices in with a social identity and checks what becomes of the guest that was
 * playing: it turns into the account, is merged into one that exists, or stays as it was when the
 * login is refused. The tests register a device to get a guest id, may give that guest progress,
 * post the login form and read the reply. Some go on with further requests, SQL counts or a store
 * snapshot to see the effect beyond the reply.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"
#include "store/Database.h"

namespace {

// gtest builds the fixture anew for each test, so the tests can reuse device names and social ids
// and still count rows from the start.
class SocialLoginTest : public ::testing::Test {
  protected:
    // Adds an id_token issued for the same social id that the form names, so the two agree. A test
    // that needs other form fields builds the form itself.
    TestServer::Reply Login(const std::string& socialId, std::int64_t userId) {
        auto fields = GameBodies::SocialLogin(socialId, userId);
        fields.push_back({"id_token", server.IdentityToken(socialId)});
        return server.PostForm("Login/social_login", fields);
    }

    TestServer server;
};

TEST_F(SocialLoginTest, FirstLoginTurnsTheGuestIntoTheAccount) {
    const auto guest = server.Register("device-a");
    // The literal "1" has to be the id of the guest registered above, since the 140 coins and the
    // score of 3 are expected from that guest's account below.
    server.PostJson("Rewards/update_reward_points", GameBodies::Balance("1", 140, 3));
    const auto reply = Login("fb-1001", guest);
    ASSERT_EQ(reply.status, 200);
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "Account linked");
    const auto& data = json["data"];
    // The id stays the guest's, sent as a string: the user itself becomes the account and keeps
    // its device and balance.
    EXPECT_EQ(data["id"], std::to_string(guest));
    EXPECT_EQ(data["identity_id"], "device-a");
    EXPECT_EQ(data["coins"], 140);
    EXPECT_EQ(data["score"], 3);
    EXPECT_EQ(data["username"], "Ada Lovelace");
    EXPECT_EQ(data["email"], "ada@example.com");
}

TEST_F(SocialLoginTest, RegistrationAfterALoginCreatesAFreshGuest) {
    const auto guest = server.Register("device-a");
    Login("fb-1001", guest);
    // The device's guest is an account by now, so the same device name must yield a new user.
    // Registering once more returns that new user again, not a third one.
    const auto fresh = server.Register("device-a");
    EXPECT_NE(fresh, guest);
    EXPECT_EQ(server.Register("device-a"), fresh);
    // Signing in again from the fresh guest lands in the same account.
    const auto again = Login("fb-1001", fresh);
    // "Logged in" in place of "Account linked" tells that the identity already had an account.
    EXPECT_EQ(again.json["Message"], "Logged in");
    EXPECT_EQ(again.json["data"]["id"], std::to_string(guest));
}

TEST_F(SocialLoginTest, GuestMergedIntoAnExistingAccountBringsItsProgress) {
    const auto account = server.Register("device-a");
    // Question 101 of pack 1 is answered here and again by the guest below, to show that a shared
    // answer counts once after the merge.
    server.Answer(account, {{"1", "101", "CAT"}});
    server.PostJson("Rewards/update_reward_points", GameBodies::Balance("1", 150, 1));
    Login("fb-1001", account);

    // A second device, because the guest has to be a user apart from the account. The test unlocks
    // pack 3 for this guest only.
    const auto guest = server.Register("device-b");
    server.Unlock(guest, "3", 8);
    server.Answer(guest, {{"1", "101", "CAT"}, {"1", "102", "DOG"}, {"3", "301", "MOON"}});
    server.PostJson("Rewards/update_reward_points",
                    GameBodies::Balance(std::to_string(guest), 120, 3));

    const auto reply = Login("fb-1001", guest);
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(reply.json["data"]["id"], std::to_string(account));
    EXPECT_EQ(reply.json["data"]["coins"], 150);  // the larger balance
    // Coins and score are settled separately: the account had 150 and 1, the guest 120 and 3, so
    // 150 comes from one and 3 from the other, with nothing added up.
    EXPECT_EQ(reply.json["data"]["score"], 3);

    const auto catalogue = server.Catalogue(account);
    EXPECT_EQ(PackIds(catalogue["your_packages"]), (std::vector<std::string>{"1", "2", "3"}));
    // Pack 1 got 101 from both users and 102 from the guest: three answers sent, two distinct. The
    // indexes rely on the pack order checked above.
    EXPECT_EQ(catalogue["your_packages"][0]["total_attemping"], 2);  // CAT once, DOG
    EXPECT_EQ(catalogue["your_packages"][2]["total_attemping"], 1);

    const auto merged = server.PostForm("Packages/packages", {{"user_id", std::to_string(guest)}});
    // A merged guest's id is refused with HTTP 403, unlike the malformed logins further down,
    // which get 200 with ResultCode 0.
    EXPECT_EQ(merged.status, 403);
    EXPECT_EQ(merged.json["ResultCode"], 0);
    EXPECT_EQ(merged.json["Message"],
              "user " + std::to_string(guest) + " has been merged into an account; register again");
    // The device took the account's credential from the reply; signed out, it registers with it
    // and gets a fresh guest.
    ASSERT_TRUE(reply.json["credential"].is_string()) << reply.body;
    const auto fresh = server.PostRawAs("Register/register_identity",
                                        GameBodies::Form(GameBodies::Registration("device-b")),
                                        "application/x-www-form-urlencoded",
                                        "Bearer " + reply.json["credential"].get<std::string>());
    EXPECT_EQ(fresh.json["Message"], "User registered");
    EXPECT_NE(fresh.json["data"]["id"], std::to_string(guest));
    EXPECT_NE(fresh.json["data"]["id"], std::to_string(account));
}

TEST_F(SocialLoginTest, AnAccountSigningInWithAnotherIdentityGetsASecondAccount) {
    const auto first = server.Register("device-a");
    Login("fb-1001", first);
    // The user is already the account of fb-1001, so another identity does not replace that link
    // but gets a user of its own, starting at 100 coins.
    const auto reply = Login("g-2002", first);
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_NE(reply.json["data"]["id"], std::to_string(first));
    EXPECT_EQ(reply.json["data"]["coins"], 100);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users WHERE social_id IS NOT NULL"), 2);
}

TEST_F(SocialLoginTest, StoresFreeTextVerbatim) {
    const auto guest = server.Register("device-a");
    // Quotes, a statement separator and letters outside ASCII would break an SQL statement built
    // by pasting the text in; here they must come back unchanged.
    const std::string name = "Zo\u00eb O'Brien \u5c71\u7530\"; DROP TABLE users; --";
    const std::string email = "x'@example.com";
    auto fields = GameBodies::SocialLogin("fb-1", guest, name, email);
    fields.push_back({"id_token", server.IdentityToken("fb-1")});
    const auto reply = server.PostForm("Login/social_login", fields);
    EXPECT_EQ(reply.json["ResultCode"], 1);
    EXPECT_EQ(reply.json["data"]["username"], name);
    EXPECT_EQ(reply.json["data"]["email"], email);
    // Also shows that the users table is still there and that the login added no second user.
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(SocialLoginTest, RefusesBadLoginsWithoutChangingAnything) {
    const auto guest = server.Register("device-a");
    // Taken after the registration, so that the comparison at the end covers just the refused
    // logins.
    const auto before = server.Snapshot();
    // Replaces the value of a field the form already has; a name the form lacks would change
    // nothing.
    auto with = [&](const char* field, const std::string& value) {
        auto fields = GameBodies::SocialLogin("fb-1", guest);
        for (auto& [name, v] : fields) {
            if (name == field) v = value;
        }
        return fields;
    };
    auto without = [&](const char* field) {
        auto fields = GameBodies::SocialLogin("fb-1", guest);
        std::erase_if(fields, [&](const auto& f) { return f.first == field; });
        return fields;
    };
    // These forms carry no id_token, and the expected messages still name the field at fault. In
    // the last case \xC3 opens a two-byte UTF-8 sequence that "(" cannot continue.
    const struct {
        const char* name;
        GameBodies::Fields fields;
        const char* message;
    } cases[] = {
        {"user before registration", with("user_id", "0"),
         "user_id must be between 1 and 2147483647"},
        {"user id not a number", with("user_id", "1 OR 1=1"), "user_id must be a whole number"},
        {"no social id", without("social_id"), "missing field social_id"},
        {"empty social id", with("social_id", ""), "social_id must not be empty"},
        {"quote in social id", with("social_id", "1' OR '1'='1"),
         "social_id may hold only letters, digits and ._:@+/=-"},
        {"no type", without("type"), "missing field type"},
        {"no user", without("user_id"), "missing field user_id"},
        {"broken UTF-8 name", with("username", "\xC3("),
         "username must be UTF-8 text without control characters"},
    };
    for (const auto& c : cases) {
        const auto reply = server.PostForm("Login/social_login", c.fields);
        // The refusal is told by ResultCode in a 200 reply, so the HTTP status alone would not
        // show it.
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    EXPECT_EQ(server.Snapshot(), before);
}

}  // namespace
