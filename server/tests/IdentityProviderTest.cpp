// The server as identity provider: password accounts, sign-up and sign-in with their signed
// tokens, slowed wrong passwords, refresh tokens, and the social login that accepts only a token
// the provider signed for the very social id sent.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

#include "Balancer.h"
#include "TestServer.h"
#include "game/GameServer.h"
#include "http/InputError.h"
#include "identity/IdentityProvider.h"
#include "identity/IdentityToken.h"
#include "identity/PasswordAccounts.h"
#include "identity/SignInThrottle.h"
#include "support/TempDir.h"

namespace {

using Fields = GameBodies::Fields;

// Reads the whole file in binary mode, so raw key bytes arrive unchanged. A file that can't be
// opened gives an empty string instead of an error, so callers that depend on the content check
// its size or use it in a way that fails.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh Ed25519 key pair made by libsodium, standing for a signer other than the server. Both
// halves are raw bytes, not base64, which is the form IdentityToken::Sign takes the secret in.
struct KeyPair {
    std::string publicKey, secretKey;
    KeyPair() {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        // The length is given explicitly because key bytes may contain zeros, at which a plain C
        // string copy would stop.
        publicKey.assign(reinterpret_cast<char*>(pk), sizeof pk);
        secretKey.assign(reinterpret_cast<char*>(sk), sizeof sk);
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own server, and
// accounts or failure counts from one test cannot reach another. The helpers return the raw reply
// and assert nothing, so the same call serves both the accepted and the refused cases.
class IdentityProviderTest : public ::testing::Test {
  protected:
    // The name is fixed to Ada and the defaults fit most tests. A test that signs up with the
    // e-mail alone must later sign in with "correct horse", the default here.
    TestServer::Reply SignUp(const std::string& email,
                             const std::string& password = "correct horse",
                             const std::string& kind = "facebook") {
        return server.PostPath(
            "/identity/sign_up",
            {{"kind", kind}, {"name", "Ada"}, {"email", email}, {"password", password}});
    }
    TestServer::Reply SignIn(const std::string& email, const std::string& password,
                             const std::string& kind = "facebook") {
        return server.PostPath("/identity/sign_in",
                               {{"kind", kind}, {"email", email}, {"password", password}});
    }
    // Takes the ordinary social login form and appends the token as one more field. An empty token
    // is still sent, as an empty field, and the server answers that as a missing one.
    TestServer::Reply SocialLogin(const std::string& socialId, std::int64_t userId,
                                  const std::string& token) {
        auto fields = GameBodies::SocialLogin(socialId, userId);
        fields.push_back({"id_token", token});
        return server.PostForm("Login/social_login", fields);
    }
    // The provider's own signing key, as it lies in the data directory.
    std::string SecretKey() const { return ReadBytes(server.Dir() / IdentityProvider::KeyFile); }

    TestServer server;
};

// Follows one account from sign-up through sign-in under both kinds, then looks at what was left
// in the store and on disk. The address is typed with capitals here and in other spellings later,
// to show that letter case makes no second account.
TEST_F(IdentityProviderTest, SignUpAndSignInAnswerTheSocialIdAndATokenSignedByTheServer) {
    const auto up = SignUp("Ada@Example.com");
    ASSERT_EQ(up.status, 200) << up.body;
    EXPECT_EQ(up.json["ResultCode"], 1);
    EXPECT_EQ(up.json["Message"], "Account created");
    const auto& data = up.json["data"];
    const std::string socialId = data["social_id"];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the id begins with the prefix and anything else is npos.
    EXPECT_EQ(socialId.rfind("id-", 0), 0u) << socialId;
    EXPECT_EQ(socialId.size(), 3u + 16u);
    EXPECT_EQ(data["name"], "Ada");
    EXPECT_EQ(data["email"], "ada@example.com");
    EXPECT_EQ(data["expires_in"], IdentityProvider::TokenSeconds);
    EXPECT_EQ(data["refresh_token"].get<std::string>().size(), 64u);

    // The public key is fetched over HTTP rather than read from the data directory, so the token
    // is checked with just what the server publishes to others.
    const auto keys = server.Get("/identity/keys");
    ASSERT_EQ(keys.status, 200);
    const auto key = IdentityToken::FromBase64(keys.json[0]["key"].get<std::string>());
    ASSERT_TRUE(key);
    // Verify yields the claims only if the signature fits the key, so the checks below read signed
    // content and not merely decoded text.
    const auto claims = IdentityToken::Verify(data["id_token"].get<std::string>(), *key);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->issuer, "facebook");
    EXPECT_EQ(claims->subject, socialId);
    EXPECT_EQ(claims->audience, "marlowen");
    // Exact equality is possible because the server reads the test's clock, which stays at
    // StartTime until SetClock moves it.
    EXPECT_EQ(claims->issuedAt, TestServer::StartTime);
    EXPECT_EQ(claims->expiresAt, TestServer::StartTime + 600);

    // The same account under either kind: the same person, the same social id.
    const auto in = SignIn("ada@example.com", "correct horse");
    ASSERT_EQ(in.status, 200) << in.body;
    EXPECT_EQ(in.json["Message"], "Signed in");
    EXPECT_EQ(in.json["data"]["social_id"], socialId);
    const auto google = SignIn("ADA@example.com", "correct horse", "google");
    EXPECT_EQ(google.json["data"]["social_id"], socialId);
    // The issuer follows the kind asked for at sign-in, not the one used at sign-up: one account
    // gets facebook tokens and google tokens, both signed with the same key and carrying the same
    // subject.
    const auto googleClaims =
        IdentityToken::Verify(google.json["data"]["id_token"].get<std::string>(), *key);
    ASSERT_TRUE(googleClaims);
    EXPECT_EQ(googleClaims->issuer, "google");

    // The password is kept only as an argon2id hash.
    EXPECT_EQ(server.Scalar("SELECT count(*) FROM identity_accounts WHERE password_hash LIKE "
                            "'$argon2id$%'"),
              1);
    // Looks for the plain text anywhere in the snapshot, so a copy kept in some other table than
    // the accounts would be noticed as well.
    EXPECT_EQ(server.Snapshot().find("correct horse"), std::string::npos);
    // Refresh tokens are stored hashed too.
    EXPECT_EQ(server.Snapshot().find(data["refresh_token"].get<std::string>()), std::string::npos);

    // The signing key was made at the first start, readable by the owner only.
    struct stat info {};
    ASSERT_EQ(::stat((server.Dir() / IdentityProvider::KeyFile).c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps the permission bits alone: a regular
    // file with mode 0100600 becomes 0600, read and write for the owner and nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // An Ed25519 secret key in libsodium's form is 64 bytes: the 32-byte seed followed by the
    // 32-byte public key. The file holds these raw, with no encoding or line end.
    EXPECT_EQ(info.st_size, 64);
}

// One good sign-up comes first so that the "taken" case has something to collide with. The
// snapshot is taken after it, and the final comparison therefore covers just the refused requests.
TEST_F(IdentityProviderTest, BadSignUpsAreRefusedAndStoreNothing) {
    ASSERT_EQ(SignUp("taken@example.com").status, 200);
    const auto before = server.Snapshot();
    // Each case is valid but for a single field, so the expected message can come from that field
    // alone. The taken address differs from the stored one in both letter case and kind, which
    // shows that neither makes it a new account. A conflict answers 409, malformed input 400.
    const struct {
        const char* name;
        Fields fields;
        int status;
        std::string message;
    } cases[] = {
        {"taken",
         {{"kind", "google"},
          {"name", "B"},
          {"email", "TAKEN@example.com"},
          {"password", "longenough"}},
         409,
         "an account with this e-mail address exists"},
        {"short password",
         {{"kind", "facebook"}, {"name", "B"}, {"email", "b@example.com"}, {"password", "short"}},
         400,
         "password must be at least 8 characters"},
        {"kind",
         {{"kind", "twitter"},
          {"name", "B"},
          {"email", "b@example.com"},
          {"password", "longenough"}},
         400,
         "kind must be facebook or google"},
        {"email",
         {{"kind", "facebook"}, {"name", "B"}, {"email", "nobody"}, {"password", "longenough"}},
         400,
         "email must be an e-mail address"},
        {"no name",
         {{"kind", "facebook"},
          {"name", ""},
          {"email", "b@example.com"},
          {"password", "longenough"}},
         400,
         "name must not be empty"},
    };
    for (const auto& c : cases) {
        const auto reply = server.PostPath("/identity/sign_up", c.fields);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    // Compared once after all cases: a row left behind by any one of them makes the snapshots
    // differ, though not which case it was.
    EXPECT_EQ(server.Snapshot(), before);
}

// The clock is moved by hand, so the delays are exact. With the free failures used up, one more at
// second 0 holds the pair until second 1, and a failure at second 1 holds it for two seconds,
// until second 3.
TEST_F(IdentityProviderTest, WrongPasswordsSlowTheNextSignInOfThatAccountFromThatAddress) {
    ASSERT_EQ(SignUp("ada@example.com").status, 200);
    // These failures are free: each is answered as a wrong password, with no delay after it.
    for (int i = 0; i < SignInThrottle::FreePairFailures; ++i) {
        const auto wrong = SignIn("ada@example.com", "wrong horse");
        EXPECT_EQ(wrong.status, 401);
        EXPECT_EQ(wrong.json["Message"], "wrong e-mail address or password");
    }
    // One more failure and even the right password waits out the delay.
    EXPECT_EQ(SignIn("ada@example.com", "wrong horse").status, 401);
    // While the delay runs the answer is 429 even for the right password, so a caller cannot learn
    // during the wait whether a guess was correct.
    auto early = SignIn("ada@example.com", "correct horse");
    EXPECT_EQ(early.status, 429);
    EXPECT_EQ(early.json["Message"], "too many failed sign-ins; try again in 1 s");
    server.SetClock(TestServer::StartTime + 1);
    // The first delay has just run out at this second, so the try is looked at again and answered
    // 401, not 429. Being wrong, it starts the next and longer delay.
    EXPECT_EQ(SignIn("ada@example.com", "wrong horse").status, 401);
    // Each failure doubles the wait.
    server.SetClock(TestServer::StartTime + 2);
    // The two-second delay began at second 1 and ends at second 3. At second 2 one second is left,
    // which is the number the message must name.
    EXPECT_EQ(SignIn("ada@example.com", "correct horse").json["Message"],
              "too many failed sign-ins; try again in 1 s");
    server.SetClock(TestServer::StartTime + 3);
    const auto good = SignIn("ada@example.com", "correct horse");
    EXPECT_EQ(good.status, 200) << good.body;
    // A good sign-in clears the pair's count.
    EXPECT_EQ(SignIn("ada@example.com", "correct horse").status, 200);
    // An unknown address fails like a wrong password.
    EXPECT_EQ(SignIn("nobody@example.com", "correct horse").status, 401);
}

// Who is slowed by whose failures, at one instant (no delay has run out): a stranger who knows
// the player's e-mail slows only itself, players behind one address (NAT) do not slow each other,
// and only guessers spread over many addresses reach the account's own bound.
TEST(SignInLockoutTest, FailuresSlowThePairThatMadeThemAndTheAccountOnlyPastItsBound) {
    // Behind nginx, the balancer names the client itself.
    if (Balancer::Requested()) GTEST_SKIP() << "the test names its client addresses";
    // Started as if behind a proxy, so that the address PostPathFrom names counts as the caller's.
    // Without that, all these requests would come from one loopback address and share their
    // counts.
    TestServer server{TestServer::BehindProxy{}};
    const auto signIn = [&](const std::string& from, const std::string& email,
                            const std::string& password) {
        return server
            .PostPathFrom(from, "/identity/sign_in",
                          {{"kind", "facebook"}, {"email", email}, {"password", password}})
            .status;
    };
    // Both accounts are made from an address that no later sign-in uses, so the address itself
    // plays no part in the cases below.
    for (const char* email : {"ada@example.com", "bob@example.com"}) {
        ASSERT_EQ(server
                      .PostPathFrom("198.51.100.50", "/identity/sign_up",
                                    {{"kind", "facebook"},
                                     {"name", "Player"},
                                     {"email", email},
                                     {"password", "correct horse"}})
                      .status,
                  200);
    }
    // A stranger tries Ada's password from its own address until it is slowed, and goes on.
    const std::string stranger = "203.0.113.66";
    int strangerFailures = 0, strangerHeld = 0;
    // All forty tries fall in the same second, so a delay once begun never ends within the loop.
    // With n free failures, n + 1 tries are answered 401 and the remaining 39 - n are held.
    for (int i = 0; i < 40; ++i) {
        const int status = signIn(stranger, "ada@example.com", "guess " + std::to_string(i));
        strangerFailures += status == 401;
        strangerHeld += status == 429;
    }
    EXPECT_EQ(strangerFailures, SignInThrottle::FreePairFailures + 1);
    // Together with the line above this accounts for every try: had any been answered with a
    // status other than 401 or 429, the two counts would not add up to forty.
    EXPECT_EQ(strangerHeld, 40 - strangerFailures);
    // Bob mistypes many times from the address Ada's household shares with him.
    const std::string household = "198.51.100.7";
    // The replies are ignored on purpose. What matters is that twenty tries take Bob's pair with
    // this address past its bound, which the table below checks from both sides.
    for (int i = 0; i < 20; ++i) signIn(household, "bob@example.com", "typo");

    // Each case signs in with the right password, so the status depends only on who failed before
    // and from where. Ada and Bob use the same household address and get different answers,
    // because the count belongs to address and e-mail together.
    const struct {
        const char* name;
        std::string from;
        const char* email;
        int status;
    } cases[] = {
        {"the owner from her own address", household, "ada@example.com", 200},
        {"the owner from another address", "192.0.2.10", "ada@example.com", 200},
        {"the stranger, even with the right password", stranger, "ada@example.com", 429},
        {"Bob from the address he failed from", household, "bob@example.com", 429},
        {"Bob from elsewhere", "192.0.2.11", "bob@example.com", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signIn(c.from, c.email, "correct horse"), c.status) << c.name;
    }

    // Guessers on many addresses, each under its pair's bound, together pass the account's.
    bool held = false;
    // Each address makes just its free failures and then stops, so no pair ever begins a delay of
    // its own. The first 429 must therefore come from the account's count. The limit of 100
    // addresses ends the loop if that never happens.
    for (int i = 0; !held && i < 100; ++i) {
        const std::string from = "10.9.0." + std::to_string(i);
        for (int k = 0; !held && k < SignInThrottle::FreePairFailures; ++k) {
            const int status = signIn(from, "bob@example.com", "guess");
            held = status == 429;
            if (!held) {
                ASSERT_EQ(status, 401) << from;
            }
        }
    }
    EXPECT_TRUE(held);
    // The failure that goes one past the account's bound is still looked at and counted; the try
    // after it is held and adds nothing. That leaves the bound plus one, read straight from the
    // stored row.
    EXPECT_EQ(server.Scalar("SELECT failures FROM identity_attempts "
                            "WHERE attempt_key = 'account:bob@example.com'"),
              SignInThrottle::FreeAccountFailures + 1);
    // From an address that has never failed, the right password is held too: past its bound the
    // account is slowed for everyone, its owner included.
    EXPECT_EQ(signIn("192.0.2.12", "bob@example.com", "correct horse"), 429);
    // Bob's bound is his alone. Ada still gets in from a new address at the same second, although
    // a stranger failed on her account earlier.
    EXPECT_EQ(signIn("192.0.2.13", "ada@example.com", "correct horse"), 200);
}

// Unlike sign-ins, sign-ups that succeed are what is counted here, by address alone and with a new
// e-mail each time. The limit is on how many accounts one address can make in quick succession.
TEST(SignUpFloodTest, SignUpsFromOneAddressAreSlowedOthersAreNot) {
    // Behind nginx, the balancer names the client itself.
    if (Balancer::Requested()) GTEST_SKIP() << "the test names its client addresses";
    TestServer server{TestServer::BehindProxy{}};
    // The number goes into the e-mail, so each call asks for a new account and cannot be refused
    // as already taken.
    const auto signUp = [&](const std::string& from, int n) {
        return server.PostPathFrom(from, "/identity/sign_up",
                                   {{"kind", "google"},
                                    {"name", "Player"},
                                    {"email", "p" + std::to_string(n) + "@example.com"},
                                    {"password", "correct horse"}});
    };
    // The free ones, and one more that starts the count of delays.
    for (int i = 0; i <= SignInThrottle::FreeAddressSignUps; ++i) {
        EXPECT_EQ(signUp("203.0.113.5", i).status, 200) << i;
    }
    // The numbers from 100 on keep these addresses apart from those the loop used. This sign-up is
    // refused, so p100 never becomes an account.
    const auto held = signUp("203.0.113.5", 100);
    EXPECT_EQ(held.status, 429);
    EXPECT_EQ(held.json["Message"], "too many sign-ups; try again in 1 s");
    EXPECT_EQ(signUp("203.0.113.6", 101).status, 200);
    server.SetClock(TestServer::StartTime + 1);
    EXPECT_EQ(signUp("203.0.113.5", 102).status, 200);
    // The loop made the free number plus one, the other address made one, and the first address
    // made one more after its wait: free + 1 + 1 + 1. The held sign-up is missing from the sum.
    EXPECT_EQ(server.Scalar("SELECT count(*) FROM identity_accounts"),
              SignInThrottle::FreeAddressSignUps + 3);
}

// The sign-in sheet reads the identity pages' envelope: a body over the limit must come in it,
// naming the limit that applied, or the sheet can only call the server unreachable.
TEST_F(IdentityProviderTest, ABodyOverTheLimitIsRefusedInTheEnvelopeWithItsLimit) {
    // The limit depends on the type of the body, not on the path: the sign-in page refuses a form
    // above 8192 bytes and JSON above 1048576 (1024 * 1024). Each body is only somewhat or well
    // over its own limit, and the last case shows that a game endpoint answers in the same way.
    const struct {
        const char* path;
        std::string body;
        const char* type;
        const char* message;
    } cases[] = {
        {"/identity/sign_in", "kind=facebook&email=" + std::string(9000, 'a'),
         "application/x-www-form-urlencoded", "request body larger than 8192 bytes"},
        {"/identity/sign_up", "kind=facebook&name=" + std::string(40000, 'a'),
         "application/x-www-form-urlencoded", "request body larger than 8192 bytes"},
        {"/identity/sign_in", std::string(1100000, ' '), "application/json",
         "request body larger than 1048576 bytes"},
        {"/brennick_admin/api_v1_0/Login/social_login", "user_id=" + std::string(9000, '1'),
         "application/x-www-form-urlencoded", "request body larger than 8192 bytes"},
    };
    for (const auto& c : cases) {
        // Uses a plain client because the case sets its own content type and reads the reply's
        // headers. A new one for each case keeps a refused body from affecting the connection of
        // the next.
        httplib::Client client("127.0.0.1", server.Port());
        const auto reply = client.Post(c.path, c.body, c.type);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, 413) << c.path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json") << c.path;
        const auto json = nlohmann::json::parse(reply->body, nullptr, false);
        // The default of -1 matters: a reply without a ResultCode must not pass for the 0 that
        // means refused.
        EXPECT_EQ(json.value("ResultCode", -1), 0) << reply->body;
        EXPECT_EQ(json.value("Message", ""), c.message) << c.path;
    }
}

// A caller naming its own address in X-Real-IP is not believed: the header counts only from a
// trusted proxy, and nginx in front writes it itself.
TEST_F(IdentityProviderTest, AnAddressTheCallerNamesItselfIsIgnored) {
    // The requests really come from the loopback address, whatever their header claims. The test
    // looks at both places where the caller's address matters: the stored user row and the count
    // of failed sign-ins.
    httplib::Client client("127.0.0.1", server.Port());
    const auto registered = client.Post(
        std::string(GameServer::ApiBase) + "Register/register_identity",
        {{"X-Real-IP", "10.0.0.7"}}, GameBodies::Form(GameBodies::Registration("forging-device")),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200) << registered->body;
    const auto id =
        std::stoll(nlohmann::json::parse(registered->body)["data"]["id"].get<std::string>());
    EXPECT_EQ(
        server.Scalar("SELECT count(*) FROM users WHERE id = ?1 AND peer_ip = '127.0.0.1'", id), 1);

    ASSERT_EQ(SignUp("ada@example.com").status, 200);
    // Each wrong try claims a different address. If the header were believed, each would be the
    // first failure of a new pair and no delay would ever begin.
    for (int i = 0; i <= SignInThrottle::FreePairFailures; ++i) {
        const auto wrong = client.Post(
            "/identity/sign_in", {{"X-Real-IP", "10.0.1." + std::to_string(i)}},
            GameBodies::Form(
                {{"kind", "facebook"}, {"email", "ada@example.com"}, {"password", "password"}}),
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->status, 401);
    }
    // One more invented address, now with the right password. The 429 shows that all the failures
    // above were counted for one and the same caller.
    const auto held = client.Post(
        "/identity/sign_in", {{"X-Real-IP", "10.0.2.1"}},
        GameBodies::Form(
            {{"kind", "facebook"}, {"email", "ada@example.com"}, {"password", "correct horse"}}),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 429) << held->body;
}

// The count of failures lives in the store: behind several servers a guesser gets no more tries
// than against one, whichever server each try reaches and however many are sent at once.
TEST(SignInAttemptsTest, ServersOnOneStoreSlowTheSameGuesser) {
    TestServer first;
    // Shares the first server's store but keeps a clock of its own, which is why both clocks are
    // moved further down.
    TestServer second(TestServer::SameStoreAs{first});
    const auto signIn = [](const TestServer& server, const std::string& email,
                           const std::string& password) {
        return server.PostPath("/identity/sign_in",
                               {{"kind", "facebook"}, {"email", email}, {"password", password}});
    };
    ASSERT_EQ(first
                  .PostPath("/identity/sign_up", {{"kind", "facebook"},
                                                  {"name", "Ada"},
                                                  {"email", "ada@example.com"},
                                                  {"password", "correct horse"}})
                  .status,
              200);
    for (int i = 0; i <= SignInThrottle::FreePairFailures; ++i) {
        EXPECT_EQ(signIn(first, "ada@example.com", "wrong horse").status, 401);
    }
    // The second server has seen no failure itself; it can hold this try only because it reads the
    // count the first one stored.
    const auto held = signIn(second, "ada@example.com", "correct horse");
    EXPECT_EQ(held.status, 429) << held.body;
    EXPECT_EQ(held.json["Message"], "too many failed sign-ins; try again in 1 s");
    first.SetClock(TestServer::StartTime + 1);
    second.SetClock(TestServer::StartTime + 1);
    EXPECT_EQ(signIn(second, "ada@example.com", "correct horse").status, 200);
    // The good sign-in on the second cleared the count the first made.
    EXPECT_EQ(signIn(first, "ada@example.com", "correct horse").status, 200);

    // Sent together to both servers, at one second: as many are looked at as the pair may fail,
    // the others wait for them.
    constexpr int Tries = 8;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The elements are read after the joins.
    std::vector<int> statuses(Tries);
    std::vector<std::thread> tries;
    // Holds every thread until the last has arrived, so that the requests overlap instead of
    // following one another as the threads are started.
    std::latch start(Tries);
    for (int i = 0; i < Tries; ++i) {
        tries.emplace_back([&, i] {
            start.arrive_and_wait();
            // Even numbers go to the first server and odd ones to the second, four each. Nobody
            // has signed up as Bob here, so this also shows that failures for an unknown address
            // are counted like any other.
            statuses[i] = signIn(i % 2 ? second : first, "bob@example.com", "password").status;
        });
    }
    for (auto& t : tries) t.join();
    constexpr int Looked = SignInThrottle::FreePairFailures + 1;
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), Looked);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), Tries - Looked);
    // The stored count must equal the number of 401 replies. If two servers read the same old
    // value and both wrote it back plus one, it would come out lower.
    EXPECT_EQ(first.Scalar("SELECT failures FROM identity_attempts "
                           "WHERE attempt_key = 'account:bob@example.com'"),
              Looked);
}

// Servers started together on an empty data directory: one key is made and every one signs
// with it, and nothing half-written is left beside it.
TEST(IdentitySigningKeyTest, ServersStartingTogetherOnAnEmptyDirectoryShareOneKey) {
    constexpr int Servers = 8;
    // Whether the starts really collide is a matter of timing, so the race is run ten times, each
    // on a new empty directory.
    for (int round = 0; round < 10; ++round) {
        Testing::TempDir dir;
        std::latch start(Servers);
        std::vector<std::string> keys(Servers), errors(Servers);
        std::vector<std::thread> servers;
        for (int i = 0; i < Servers; ++i) {
            servers.emplace_back([&, i] {
                start.arrive_and_wait();
                // An exception that left a thread's function would end the whole test program. Its
                // text is kept instead and reported after the joins, with the round it happened
                // in.
                try {
                    keys[i] =
                        IdentityProvider(dir.path(), [] { return std::int64_t{0}; }).PublicKey();
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        }
        for (auto& server : servers) server.join();
        for (int i = 0; i < Servers; ++i) {
            EXPECT_EQ(errors[i], "") << "round " << round;
            EXPECT_EQ(keys[i], keys[0]) << "round " << round << ", server " << i;
        }
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        const std::string secret = ReadBytes(dir.path() / IdentityProvider::KeyFile);
        // Must hold before the next step, which reads a full secret key's length from this buffer
        // whatever its real size.
        ASSERT_EQ(secret.size(), IdentityToken::SecretKeyBytes);
        // Derives the public key from the secret one on disk. Agreement among the servers is not
        // enough: the key they share must also be the one a later start will find.
        crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secret.data()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(pk), sizeof pk), keys[0]);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        // The key file must be the only entry, so a temporary file left by a server that lost the
        // race fails the test.
        EXPECT_EQ(names, std::vector<std::string>{IdentityProvider::KeyFile}) << "round " << round;
    }
}

// Follows three tokens: the first is used up by a refresh, the second is ended by signing out, and
// the third runs out of time. Each refresh hands out a new token in place of the one it took.
TEST_F(IdentityProviderTest, ARefreshTokenSignsInOnceAndEndsWithSignOutOrItsTime) {
    const auto up = SignUp("ada@example.com");
    const std::string first = up.json["data"]["refresh_token"];
    const auto again =
        server.PostPath("/identity/refresh", {{"kind", "facebook"}, {"refresh_token", first}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json["data"]["social_id"], up.json["data"]["social_id"]);
    const std::string second = again.json["data"]["refresh_token"];
    EXPECT_NE(second, first);
    // The first token was spent by the refresh above, so sending it again is refused although its
    // time has not run out.
    EXPECT_EQ(server.PostPath("/identity/refresh", {{"kind", "facebook"}, {"refresh_token", first}})
                  .status,
              401);
    // Another kind's sign-in does not take this one's token.
    EXPECT_EQ(server.PostPath("/identity/refresh", {{"kind", "google"}, {"refresh_token", second}})
                  .status,
              401);
    EXPECT_EQ(server.PostPath("/identity/sign_out", {{"refresh_token", second}}).status, 200);
    EXPECT_EQ(
        server.PostPath("/identity/refresh", {{"kind", "facebook"}, {"refresh_token", second}})
            .status,
        401);

    const std::string third =
        SignIn("ada@example.com", "correct horse").json["data"]["refresh_token"];
    // The third token was issued at StartTime, so this is the exact second its time ends. It is
    // already refused then: the last second it works is the one before.
    server.SetClock(TestServer::StartTime + PasswordAccounts::RefreshSeconds);
    EXPECT_EQ(server.PostPath("/identity/refresh", {{"kind", "facebook"}, {"refresh_token", third}})
                  .status,
              401);
}

// The tokens are signed here with the server's own key, so every case but those about the
// signature itself has a valid one and is refused for a single wrong claim. That ties each message
// to its check.
TEST_F(IdentityProviderTest, TheSocialLoginRefusesEveryTokenThatIsNotTheProvidersForThatId) {
    const auto guest = server.Register("device-a");
    const std::string socialId = SignUp("ada@example.com").json["data"]["social_id"];
    const std::string key = SecretKey();
    const auto sign = [](IdentityToken::Claims claims, const std::string& secret) {
        return IdentityToken::Sign(claims, secret);
    };
    const std::int64_t now = TestServer::StartTime;
    // In order: issuer, subject, audience, issued at and expires at, with the last field left
    // empty. The other claims are copies of this with one field changed.
    const IdentityToken::Claims good{"facebook", socialId, "marlowen", now, now + 600, ""};
    std::string forged = sign(good, key);
    // Choosing B where the letter is already A makes sure the token really changes. The very last
    // character is avoided because in base64 it can carry unused bits, so that changing it may
    // leave the decoded bytes the same.
    forged[forged.size() - 5] = forged[forged.size() - 5] == 'A' ? 'B' : 'A';
    auto late = good;
    // Expires at the current second, not before it, to pin the boundary: a token is no longer
    // accepted once the clock reaches its expiry.
    late.expiresAt = now;
    auto otherAudience = good;
    otherAudience.audience = "another-game";
    auto otherSubject = good;
    otherSubject.subject = "id-0000000000000001";
    auto unknownIssuer = good;
    unknownIssuer.issuer = "myspace";
    const struct {
        const char* name;
        std::string token;
        std::string message;
    } cases[] = {
        {"missing", "", "id_token is missing"},
        {"not a token", "abc", "id_token is not an identity token"},
        {"forged", forged, "id_token is not signed by its issuer"},
        {"another key", sign(good, KeyPair().secretKey), "id_token is not signed by its issuer"},
        {"expired", sign(late, key), "id_token has expired"},
        {"other audience", sign(otherAudience, key), "id_token is for another audience"},
        {"other subject", sign(otherSubject, key), "id_token is for another social_id"},
        {"unknown issuer", sign(unknownIssuer, key), "id_token is from an unknown issuer"},
    };
    const auto before = server.Snapshot();
    for (const auto& c : cases) {
        const auto reply = SocialLogin(socialId, guest, c.token);
        // The game's endpoints report a refusal in the body, with ResultCode 0 under HTTP status
        // 200, whereas the identity pages answer with a 4xx status.
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    EXPECT_EQ(server.Snapshot(), before);
    // A token minutes old is still good; ten minutes on it is not.
    server.SetClock(now + 599);
    // The unaltered claims are accepted here, which also proves that the refusals above came from
    // the changed field and not from how the test builds its tokens.
    EXPECT_EQ(SocialLogin(socialId, guest, sign(good, key)).json["ResultCode"], 1);
    server.SetClock(now + 600);
    EXPECT_EQ(SocialLogin(socialId, guest, sign(good, key)).json["Message"],
              "id_token has expired");
}

TEST_F(IdentityProviderTest, AGuestMergesIntoTheAccountAndTheDeviceStartsAFreshGuestAfter) {
    // The first device plays as a guest, then signs up: its guest becomes the account.
    const auto first = server.Register("device-a");
    // Gives the guest 130 coins and a score of 4, values a new guest would not have by chance, so
    // that the replies below show whose balance survived.
    server.PostJson("Rewards/update_reward_points",
                    GameBodies::Balance(std::to_string(first), 130, 4));
    const auto up = SignUp("ada@example.com");
    const std::string socialId = up.json["data"]["social_id"];
    const auto linked = SocialLogin(socialId, first, up.json["data"]["id_token"]);
    ASSERT_EQ(linked.json["ResultCode"], 1) << linked.body;
    // The guest keeps its id when it becomes the account, so its coins stay where they are and
    // nothing is moved.
    EXPECT_EQ(linked.json["data"]["id"], std::to_string(first));
    EXPECT_EQ(linked.json["data"]["coins"], 130);
    // Signed out there, the device registers as a fresh guest.
    const auto fresh = server.Register("device-a");
    EXPECT_NE(fresh, first);

    // A second device signs in: its guest merges into the account, which keeps its coins and score.
    const auto second = server.Register("device-b");
    const auto in = SignIn("ada@example.com", "correct horse");
    const auto merged = SocialLogin(socialId, second, in.json["data"]["id_token"]);
    ASSERT_EQ(merged.json["ResultCode"], 1) << merged.body;
    // This time the account already has a user, so the reply names the first device's id and not
    // that of the guest who signed in.
    EXPECT_EQ(merged.json["data"]["id"], std::to_string(first));
    EXPECT_EQ(merged.json["data"]["coins"], 130);
    EXPECT_EQ(merged.json["data"]["score"], 4);
    // The merged guest is not handed out again: the device that owned it gets a new id at its next
    // registration.
    EXPECT_NE(server.Register("device-b"), second);
}

TEST_F(IdentityProviderTest, TheSettingsPagesAreServed) {
    for (const char* path : {"/privacy.html", "/terms.html", "/quiz.html", "/store.html"}) {
        const auto page = server.Get(path);
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8") << path;
        EXPECT_NE(page.body.find("<title>"), std::string::npos) << path;
    }
}

TEST(IdentityProvidersFileTest, AConfiguredProviderTakesTheLocalOnesPlaceForItsIssuer) {
    Testing::TempDir dir;
    const KeyPair other;
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the provider is built and reads it.
    std::ofstream(dir.path() / IdentityProvider::ProvidersFile)
        << R"([{"issuer":"google","audience":"client-42","key":")"
        << IdentityToken::Base64(other.publicKey) << "\"}]";
    std::int64_t now = 1700000000;  // a clock the provider reads
    // Captures the time by value, so this provider's clock stands still and the 60-second token
    // below cannot expire during the test.
    IdentityProvider provider(dir.path(), [now] { return now; });
    const std::string fromOther =
        IdentityToken::Sign({"google", "g-1", "client-42", now, now + 60, ""}, other.secretKey);
    EXPECT_NO_THROW(provider.Check(fromOther, "g-1"));
    // The local key no longer speaks for that issuer, but still for the other kind.
    EXPECT_THROW(provider.Check(provider.IssueToken("google", "g-1"), "g-1"), InputError);
    EXPECT_NO_THROW(provider.Check(provider.IssueToken("facebook", "fb-1"), "fb-1"));

    // The key made at the first start is the one found at the next.
    IdentityProvider again(dir.path(), [now] { return now; });
    EXPECT_EQ(again.PublicKey(), provider.PublicKey());
    // A token issued before the restart is accepted after it, since both providers read the same
    // key from the directory.
    EXPECT_NO_THROW(again.Check(provider.IssueToken("facebook", "fb-1"), "fb-1"));
}

TEST(IdentityProvidersFileTest, ABrokenProvidersFileOrKeyStopsTheStart) {
    // Covers a file that is not JSON, entries that cannot be used, and a key file of five bytes
    // where 64 are needed. A damaged key stops the start too; it is not silently replaced by a new
    // one.
    const std::pair<const char*, const char*> files[] = {
        {IdentityProvider::ProvidersFile, "{not a list"},
        {IdentityProvider::ProvidersFile,
         R"([{"issuer":"google","audience":"a","key":"c2hvcnQ="}])"},
        {IdentityProvider::ProvidersFile, R"([{"issuer":"google"}])"},
        {IdentityProvider::KeyFile, "short"},
    };
    for (const auto& [name, text] : files) {
        // A new directory for each case, so that just the one broken file is present and the
        // exception can have no other cause.
        Testing::TempDir dir;
        std::ofstream(dir.path() / name) << text;
        EXPECT_THROW(IdentityProvider(dir.path(), [] { return std::int64_t{0}; }),
                     std::runtime_error)
            << name << ": " << text;
    }
}

}  // namespace
