/*
 * Checks the register_identity endpoint over HTTP: what a new device receives, how a known one is
 * recognised, and which input is refused. The tests post form fields to a server of their own,
 * then look at the JSON reply, the database behind it, or both. Refused fields still come back as
 * HTTP 200, with ResultCode 0 and a Message, so the status alone does not tell success from
 * failure.
 */
#include <gtest/gtest.h>

#include "TestKeys.h"
#include "TestServer.h"
#include "store/Database.h"

namespace {

class RegistrationTest : public ::testing::Test {
  protected:
    // googletest builds a new fixture for each test, so no two tests share this server. The exact
    // ids and user counts expected below rely on that.
    TestServer server;
};

TEST_F(RegistrationTest, NewDeviceGetsGuestWithStartingCoinsAndStarterPacks) {
    const auto reply =
        server.PostForm("Register/register_identity", GameBodies::Registration("device-a"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    // ordered_json keeps the keys as the reply wrote them, where plain nlohmann::json would sort
    // them, so the lists below can pin the order too.
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(KeysOf(json),
              (std::vector<std::string>{"ResultCode", "Message", "data", "credential"}));
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "User registered");
    const auto& data = json["data"];
    EXPECT_EQ(KeysOf(data),
              (std::vector<std::string>{"id", "name", "identity_id", "coins", "email", "first_name",
                                        "last_name", "username", "phone", "profile_picture",
                                        "registered_date", "score", "your_packages"}));
    // JSON comparison is strict about types: the id must be the string "1", while coins and score
    // must be numbers.
    EXPECT_EQ(data["id"], "1");
    EXPECT_EQ(data["identity_id"], "device-a");
    EXPECT_EQ(data["coins"], 100);
    EXPECT_EQ(data["score"], 0);
    // An exact date and time can only match if the test server runs on a set clock instead of the
    // real one.
    EXPECT_EQ(data["registered_date"], "2023-11-15T03:43:20");
    EXPECT_EQ(PackIds(data["your_packages"]), (std::vector<std::string>{"1", "2"}));
    for (const auto& pack : data["your_packages"]) {
        EXPECT_EQ(KeysOf(pack), PackageKeys());
        EXPECT_EQ(pack["is_unlocked"], 1);
        EXPECT_EQ(pack["total_attemping"], 0);
    }
}

TEST_F(RegistrationTest, SameDeviceGetsItsGuestBackWithProgress) {
    const auto id = server.Register("device-a");
    server.Answer(id, {{"1", "101", "CAT"}});
    // The same identity comes with a different push token. The one answer given before must show
    // up as one attempt in the first pack, and the new token must replace the stored one without
    // adding a second user row.
    const auto again = server.PostForm("Register/register_identity",
                                       GameBodies::Registration("device-a", "fcm:token-2"));
    EXPECT_EQ(again.json["Message"], "User found");
    EXPECT_EQ(again.json["data"]["id"], std::to_string(id));
    EXPECT_EQ(again.json["data"]["your_packages"][0]["total_attemping"], 1);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(server.Scalar("SELECT push_token = 'fcm:token-2' FROM users"), 1);
}

TEST_F(RegistrationTest, DevicesGetUsersOfTheirOwn) {
    EXPECT_EQ(server.Register("device-a"), 1);
    EXPECT_EQ(server.Register("device-b"), 2);
    // Asking for the first device again after the second shows that the match is by identity and
    // not by the latest user.
    EXPECT_EQ(server.Register("device-a"), 1);
}

TEST_F(RegistrationTest, StoresTheAddressTheConnectionCameFrom) {
    auto fields = GameBodies::Registration("device-a");
    // Relies on the address being the fourth field that Registration builds; if that order
    // changes, another field is overwritten here and the claimed_ip check fails.
    fields[3].second = "203.0.113.9";  // what a lookup behind NAT might report
    server.PostForm("Register/register_identity", fields);
    Database db(server.Db());
    auto query = db.Prepare("SELECT claimed_ip, peer_ip FROM users");
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.Text(0), "203.0.113.9");
    EXPECT_EQ(query.Text(1), "127.0.0.1");
}

TEST_F(RegistrationTest, RefusesBadFieldsWithoutChangingAnything) {
    const auto before = server.Snapshot();
    // With no fields at all, identity_id is the one reported missing. The long identity has 129
    // bytes, one past the limit of 128, and the line break at the end of the address must be
    // refused, not trimmed away.
    const struct {
        const char* name;
        GameBodies::Fields fields;
        const char* message;
    } cases[] = {
        {"no fields", {}, "missing field identity_id"},
        {"empty identity",
         {{"identity_id", ""}, {"token", "QWE789"}, {"device_type", "android"}, {"ip_address", ""}},
         "identity_id must not be empty"},
        {"quote in identity",
         {{"identity_id", "a'; DROP TABLE users; --"},
          {"token", "QWE789"},
          {"device_type", "android"},
          {"ip_address", "1.2.3.4"}},
         "identity_id may hold only letters, digits and ._:@+/=-"},
        {"no device type",
         {{"identity_id", "d"}, {"token", "QWE789"}, {"ip_address", "1.2.3.4"}},
         "missing field device_type"},
        {"identity twice",
         {{"identity_id", "d"},
          {"identity_id", "e"},
          {"token", "QWE789"},
          {"device_type", "android"},
          {"ip_address", ""}},
         "field identity_id given more than once"},
        {"control character in address",
         {{"identity_id", "d"},
          {"token", "QWE789"},
          {"device_type", "android"},
          {"ip_address", "1.2.3.4\n"}},
         "ip_address must be UTF-8 text without control characters"},
        {"long identity",
         {{"identity_id", std::string(129, 'a')},
          {"token", "QWE789"},
          {"device_type", "android"},
          {"ip_address", ""}},
         "identity_id is longer than 128 bytes"},
    };
    for (const auto& c : cases) {
        const auto reply = server.PostForm("Register/register_identity", c.fields);
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.name;
        EXPECT_EQ(reply.json["Message"], c.message) << c.name;
    }
    // One comparison after all the cases: it shows that some refused request left a trace, but not
    // which one.
    EXPECT_EQ(server.Snapshot(), before);
}

TEST_F(RegistrationTest, RegistrationIsAFormPost) {
    const auto reply = server.Get("/brennick_admin/api_v1_0/Register/register_identity");
    EXPECT_EQ(reply.status, 405);
    // The wrong method is refused with a real HTTP error status, yet the body keeps the ResultCode
    // and Message form.
    EXPECT_EQ(reply.json["ResultCode"], 0);
    EXPECT_EQ(reply.json["Message"], "this endpoint takes a POST");
}

}  // namespace
