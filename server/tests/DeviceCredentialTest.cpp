// Whose a request is: every request that names a user_id needs that user's device credential, a
// social login's user_id is the caller's own, an id_token serves one login, and a device whose
// guest was merged away finds its way back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Balancer.h"
#include "TestServer.h"
#include "game/Accounts.h"
#include "identity/IdentityProvider.h"
#include "identity/IdentityToken.h"
#include "store/Database.h"

namespace {

constexpr const char* Form = "application/x-www-form-urlencoded";
constexpr const char* Json = "application/json";

std::string RegistrationBody(const std::string& device) {
    return GameBodies::Form(GameBodies::Registration(device));
}

class DeviceCredentialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        victim = server.Register("victim-device");
        // The victim has played: coins, an answer, a paid pack.
        server.Unlock(victim, "3", 8);
        server.Answer(victim, {{"1", "101", "CAT"}});
        ASSERT_EQ(server
                      .PostJson("Rewards/update_reward_points",
                                GameBodies::Balance(std::to_string(victim), 140, 4))
                      .json["ResultCode"],
                  1);
        attacker = server.Register("attacker-device");
        // The attacker owns an account of its own, signed in from its own guest.
        ASSERT_EQ(Login(attacker, "id-attacker", server.Authorization(attacker)).json["ResultCode"],
                  1);
    }

    TestServer::Reply Login(std::int64_t userId, const std::string& socialId,
                            const std::string& authorization, std::string token = "") {
        if (token.empty()) token = server.IdentityToken(socialId);
        auto fields = GameBodies::SocialLogin(socialId, userId);
        fields.push_back({"id_token", token});
        return server.PostRawAs("Login/social_login", GameBodies::Form(fields), Form,
                                authorization);
    }
    std::string SignedToken(const std::string& socialId, std::int64_t issuedAt) const {
        std::ifstream in(server.Dir() / IdentityProvider::KeyFile, std::ios::binary);
        std::ostringstream key;
        key << in.rdbuf();
        return IdentityToken::Sign(
            {"facebook", socialId, "marlowen", issuedAt, issuedAt + 600, "future"}, key.str());
    }

    TestServer server;
    std::int64_t victim = 0;
    std::int64_t attacker = 0;
};

TEST_F(DeviceCredentialTest, TakeoverAttemptsAreRefusedAndChangeNothing) {
    // A token the attacker spends on a login of its own first.
    const std::string spent = server.IdentityToken("id-attacker");
    ASSERT_EQ(
        Login(attacker, "id-attacker", server.Authorization(attacker), spent).json["ResultCode"],
        1);
    const std::string victimId = std::to_string(victim);
    const std::string own = server.Authorization(attacker);
    const std::string wrong = "Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    const auto login = [&](std::int64_t user, const std::string& token) {
        auto fields = GameBodies::SocialLogin("id-attacker", user);
        fields.push_back({"id_token", token});
        return GameBodies::Form(fields);
    };
    const struct {
        const char* name;
        const char* endpoint;
        std::string body;
        const char* type;
        std::string authorization;
        int status;
        std::string message;
    } cases[] = {
        {"another guest's user_id with a valid token of one's own", "Login/social_login",
         login(victim, server.IdentityToken("id-attacker")), Form, own, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"the same, without a credential", "Login/social_login",
         login(victim, server.IdentityToken("id-attacker")), Form, "", 403,
         "user " + victimId + " needs its device credential; register again"},
        {"one's own user_id with a token used once already", "Login/social_login",
         login(attacker, spent), Form, own, 200, "id_token has been used already; sign in again"},
        {"a token issued in the future", "Login/social_login",
         login(attacker, SignedToken("id-attacker", TestServer::StartTime + 120)), Form, own, 200,
         "id_token is issued in the future"},
        {"a balance without a credential", "Rewards/update_reward_points",
         GameBodies::Balance(victimId, 9999, 99), Json, "", 403,
         "user " + victimId + " needs its device credential; register again"},
        {"a balance with a wrong credential", "Rewards/update_reward_points",
         GameBodies::Balance(victimId, 0, 0), Json, wrong, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"a balance with another user's credential", "Rewards/update_reward_points",
         GameBodies::Balance(victimId, 0, 0), Json, own, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an answer without a credential", "Packages/store_user_answer",
         GameBodies::AnswerReport(victim, {{"1", "102", "DOG"}}), Json, "", 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an answer with a wrong credential", "Packages/store_user_answer",
         GameBodies::AnswerReport(victim, {{"1", "102", "DOG"}}), Json, wrong, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an answer with another user's credential", "Packages/store_user_answer",
         GameBodies::AnswerReport(victim, {{"1", "102", "DOG"}}), Json, own, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an unlock without a credential", "Packages/unlock_package",
         GameBodies::UnlockReport(victim, "2", 8), Json, "", 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an unlock with a wrong credential", "Packages/unlock_package",
         GameBodies::UnlockReport(victim, "2", 8), Json, wrong, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"an unlock with another user's credential", "Packages/unlock_package",
         GameBodies::UnlockReport(victim, "2", 8), Json, own, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"the catalogue with another user's credential", "Packages/packages", "user_id=" + victimId,
         Form, own, 403, "user " + victimId + " needs its device credential; register again"},
        {"a question list without a credential", "Packages/get_package_questions",
         "user_id=" + victimId + "&package_id=3", Form, "", 403,
         "user " + victimId + " needs its device credential; register again"},
        {"the quiz of the day with another user's credential", "General/quiz_of_the_day",
         "user_id=" + victimId, Form, own, 403,
         "user " + victimId + " needs its device credential; register again"},
        {"a user that does not exist", "Packages/packages", "user_id=999", Form, own, 403,
         "user 999 needs its device credential; register again"},
        {"a credential in another scheme", "Packages/packages", "user_id=" + victimId, Form,
         server.Authorization(victim).replace(0, 6, "Basic"), 403,
         "user " + victimId + " needs its device credential; register again"},
    };
    const auto before = server.Snapshot();
    for (const auto& c : cases) {
        const auto reply = server.PostRawAs(c.endpoint, c.body, c.type, c.authorization);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
        EXPECT_EQ(server.Snapshot(), before) << c.name;
    }

    // The owner's own requests, with its credential, are taken.
    const std::string mine = server.Authorization(victim);
    const struct {
        const char* endpoint;
        std::string body;
        const char* type;
    } owned[] = {
        {"Rewards/update_reward_points", GameBodies::Balance(victimId, 135, 5), Json},
        {"Packages/store_user_answer", GameBodies::AnswerReport(victim, {{"1", "102", "DOG"}}),
         Json},
        {"Packages/unlock_package", GameBodies::UnlockReport(victim, "2", 8), Json},
        {"Packages/packages", "user_id=" + victimId, Form},
    };
    for (const auto& o : owned) {
        const auto reply = server.PostRawAs(o.endpoint, o.body, o.type, mine);
        EXPECT_EQ(reply.status, 200) << o.endpoint;
        EXPECT_EQ(reply.json["ResultCode"], 1) << o.endpoint << ": " << reply.body;
    }
    EXPECT_EQ(server.Scalar("SELECT coins FROM users WHERE id = ?1", victim), 135);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1", victim), 2);
    EXPECT_EQ(server.Scalar("SELECT merged_into IS NULL FROM users WHERE id = ?1", victim), 1);
    // The victim's own social login is still its own to make.
    EXPECT_EQ(Login(victim, "id-victim", mine).json["ResultCode"], 1);
}

TEST_F(DeviceCredentialTest, ALinkOrMergeAnswersTheAccountsCredential) {
    const struct {
        const char* name;
        const char* device;
        const char* socialId;
        bool sameUser;  // the guest became the account and keeps its credential
    } cases[] = {
        {"a new identity: the guest becomes the account", "device-new", "id-new", true},
        {"a known identity: the guest is merged", "device-known", "id-attacker", false},
    };
    for (const auto& c : cases) {
        const auto guest = server.Register(c.device);
        const auto reply = Login(guest, c.socialId, server.Authorization(guest));
        ASSERT_EQ(reply.json["ResultCode"], 1) << c.name << reply.body;
        const auto account = std::stoll(reply.json["data"]["id"].get<std::string>());
        EXPECT_EQ(account == guest, c.sameUser) << c.name;
        EXPECT_EQ(reply.json.contains("credential"), !c.sameUser) << c.name;
        // Whichever it is, the device's credential now serves the account.
        EXPECT_EQ(server.PostForm("Packages/packages", {{"user_id", std::to_string(account)}})
                      .json["ResultCode"],
                  1)
            << c.name;
    }
}

// The victim's way out: a device whose guest was merged away registers again instead of staying
// stuck on the refused id.
TEST_F(DeviceCredentialTest, ADeviceWhoseGuestWasMergedAwayRegistersItsWayOut) {
    // The device signed in and merged its guest into the account itself, and lost the reply (the
    // game was killed): it still holds the guest's id and credential.
    const std::string guestKey = server.Authorization(victim);
    ASSERT_EQ(Login(victim, "id-attacker", guestKey).json["ResultCode"], 1);
    const auto account = server.Scalar("SELECT merged_into FROM users WHERE id = ?1", victim);
    const auto refused =
        server.PostRawAs("Packages/packages", "user_id=" + std::to_string(victim), Form, guestKey);
    EXPECT_EQ(refused.status, 403);
    // Registering with the guest's credential adopts the account the device merged it into.
    const auto adopted = server.PostRawAs("Register/register_identity",
                                          RegistrationBody("victim-device"), Form, guestKey);
    ASSERT_EQ(adopted.json["ResultCode"], 1) << adopted.body;
    EXPECT_EQ(adopted.json["data"]["id"], std::to_string(account));
    ASSERT_TRUE(adopted.json["credential"].is_string());
    EXPECT_EQ(server
                  .PostRawAs("Packages/packages", "user_id=" + std::to_string(account), Form,
                             "Bearer " + adopted.json["credential"].get<std::string>())
                  .json["ResultCode"],
              1);

    // An older install whose guest was taken over before credentials existed has none: it is
    // not handed the account its guest went into (the taker's), but a fresh guest to play on.
    const auto old = server.Register("old-device");
    {
        Database db(server.Db());
        db.Prepare("DELETE FROM device_credentials WHERE user_id = ?1").Bind(1, old).Run();
        db.Prepare("UPDATE users SET merged_into = ?2 WHERE id = ?1")
            .Bind(1, old)
            .Bind(2, account)
            .Run();
    }
    const auto fresh =
        server.PostRawAs("Register/register_identity", RegistrationBody("old-device"), Form, "");
    ASSERT_EQ(fresh.json["ResultCode"], 1) << fresh.body;
    EXPECT_EQ(fresh.json["Message"], "User registered");
    EXPECT_NE(fresh.json["data"]["id"], std::to_string(account));
    EXPECT_NE(fresh.json["data"]["id"], std::to_string(old));
    EXPECT_TRUE(fresh.json["credential"].is_string());
}

TEST_F(DeviceCredentialTest, RegistrationHandsAGuestOnlyToTheDeviceThatCanShowItsCredential) {
    const auto registerAs = [&](const std::string& device, const std::string& authorization) {
        return server.PostRawAs("Register/register_identity", RegistrationBody(device), Form,
                                authorization);
    };
    const std::string victimKey = server.Authorization(victim);
    // The victim's own device gets its guest back, with no new credential.
    const auto back = registerAs("victim-device", victimKey);
    EXPECT_EQ(back.json["data"]["id"], std::to_string(victim));
    EXPECT_FALSE(back.json.contains("credential"));
    // Anyone else naming the victim's device gets a guest of its own.
    for (const std::string& authorization : {std::string(), server.Authorization(attacker)}) {
        const auto other = registerAs("victim-device", authorization);
        EXPECT_EQ(other.json["Message"], "User registered");
        EXPECT_NE(other.json["data"]["id"], std::to_string(victim));
    }
    // The victim's credential on another device's registration proves nothing there.
    EXPECT_NE(registerAs("attacker-device", victimKey).json["data"]["id"], std::to_string(victim));
}

TEST(OlderInstallTest, AGuestWithoutACredentialGetsOneThroughItsRegistrationSlowedPerAddress) {
    // Behind nginx, the balancer names the client itself.
    if (Balancer::Requested()) GTEST_SKIP() << "the test names its client addresses";
    TestServer server{TestServer::BehindProxy{}};
    const auto registerFrom = [&](const std::string& address, const std::string& device) {
        return server.PostPathFrom(address, "/brennick_admin/api_v1_0/Register/register_identity",
                                   GameBodies::Registration(device));
    };
    // Guests made before credentials existed.
    constexpr int Guests = Accounts::FreeAddressClaims + 3;
    for (int i = 0; i < Guests; ++i) {
        ASSERT_EQ(registerFrom("192.0.2.1", "old-" + std::to_string(i)).json["ResultCode"], 1);
    }
    {
        Database db(server.Db());
        db.Execute("DELETE FROM device_credentials");
    }
    // One address claims a credential for its device's guest, and for a few more; then it waits.
    int claimed = 0, held = 0;
    for (int i = 0; i < Guests - 1; ++i) {
        const auto reply = registerFrom("198.51.100.9", "old-" + std::to_string(i));
        if (reply.status == 429) {
            ++held;
            EXPECT_EQ(reply.json["ResultCode"], 0);
            continue;
        }
        ASSERT_EQ(reply.json["Message"], "User found") << reply.body;
        EXPECT_TRUE(reply.json["credential"].is_string());
        ++claimed;
    }
    EXPECT_EQ(claimed, Accounts::FreeAddressClaims + 1);
    EXPECT_EQ(held, Guests - 1 - claimed);
    // Another address is not slowed by it; and a claimed guest is not claimed twice.
    const auto last = registerFrom("203.0.113.4", "old-" + std::to_string(Guests - 1));
    EXPECT_EQ(last.json["Message"], "User found");
    const auto again = registerFrom("203.0.113.4", "old-0");
    EXPECT_EQ(again.json["Message"], "User registered");
}

}  // namespace
