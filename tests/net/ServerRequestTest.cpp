// The request conventions every exchange shares: the endpoint table, the bytes of the three ways
// of sending, the ASCII rule, and the reply checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ReadError.h"
#include "net/APIConstant.h"
#include "net/NetTest.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"

using namespace NetTesting;
using Platform::HttpHeader;
using Platform::HttpMethod;

namespace {

// Checks the pieces that the separate exchanges are built from: APIConstant::Url makes the
// address, ServerRequest turns a call into method, headers and body, and ServerReply parses the
// answer and judges it. Tests that send or change settings use this fixture, whose transport
// records each request and whose TearDown restores the settings. The others work on plain values
// and need no game. A reply passes through Parse before it is judged, and both Parse and IsSuccess
// can throw a ReadError.
class ServerRequestTest : public NetTest {};

TEST(APIConstantTest, EveryEndpointIsBaseUrlAndItsPath) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {APIConstant::registerDeviceUrl, "Register/register_identity"},
        {APIConstant::getPacksUrl, "Packages/get_packages"},
        {APIConstant::getTotalPacksUrl, "Packages/packages"},
        {APIConstant::getPacksQuestionsUrl, "Packages/get_package_questions"},
        {APIConstant::unlockPackageUrl, "Packages/unlock_package"},
        {APIConstant::updateRewardsPointsUrl, "Rewards/update_reward_points"},
        {APIConstant::storeUserAnswerUrl, "Packages/store_user_answer"},
        {APIConstant::quizOfTheDayUrl, "General/quiz_of_the_day"},
        {APIConstant::quizDayAnswerUrl, "General/quiz_answer_store"},
        {APIConstant::socialLoginUrl, "Login/social_login"},
        {APIConstant::inAppCoinsUrl, "Purchases/buy_coins"},
        {APIConstant::dailyRewadUrl, "Rewards/get_reward_points"},
    };
    for (const Case& c : cases) {
        // Converted to std::string because comparing two char pointers would compare addresses and
        // not text.
        EXPECT_EQ(std::string(c.path), c.expected);
        // Compared with baseUrl and not with a fixed host, since this test runs without the
        // fixture that sets one.
        EXPECT_EQ(APIConstant::Url(c.path), APIConstant::baseUrl + c.expected) << c.expected;
    }
}

TEST_F(ServerRequestTest, BaseUrlFollowsTheSettingInForce) {
    EXPECT_EQ(APIConstant::Url(APIConstant::getTotalPacksUrl), Base + "Packages/packages");
    // The option gives only scheme, host and port; the API path is added to it. Url picks up the
    // new setting at its next call, and the fixture's TearDown puts the old one back.
    QuizCore::GameSettings::Current().ApplyCommandLine({"--server", "http://10.0.0.5:9000"});
    EXPECT_EQ(APIConstant::Url(APIConstant::getTotalPacksUrl),
              "http://10.0.0.5:9000/brennick_admin/api_v1_0/Packages/packages");
}

TEST_F(ServerRequestTest, TheThreeWaysSendExactlyTheseBytes) {
    ServerRequest::FormPost(Base + "Register/register_identity",
                            Platform::HttpForm()
                                .AddField("identity_id", "dev 1")
                                .AddField("token", "QWE789")
                                .AddField("device_type", "android"));
    ServerRequest::JsonUtf8(Base + "Packages/store_user_answer", "{\"a\":\"Café\"}");
    ServerRequest::JsonAscii(Base + "Rewards/update_reward_points", "{\"a\":\"Café\"}");
    ServerRequest::Get(Base + "Purchases/buy_coins");
    loop().Step();

    // Requests are recorded in the order they were made, so the indexes 0 to 3 follow the four
    // calls above.
    const auto& sent = net->Requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].method, HttpMethod::Post);
    EXPECT_EQ(sent[0].body, "identity_id=dev+1&token=QWE789&device_type=android");
    EXPECT_EQ(sent[0].headers,
              (std::vector<HttpHeader>{{"Content-Type", "application/x-www-form-urlencoded"}}));
    // The accented letter is the two bytes C3 A9 in UTF-8 and goes out as they are.
    EXPECT_EQ(sent[1].body, "{\"a\":\"Caf\xC3\xA9\"}");
    EXPECT_EQ(sent[1].headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
    // The same letter through JsonAscii becomes one question mark, not one for each of its two
    // bytes. The content type is the same for both ways, so only the body tells them apart.
    EXPECT_EQ(sent[2].body, "{\"a\":\"Caf?\"}");
    EXPECT_EQ(sent[2].headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(sent[3].method, HttpMethod::Get);
    EXPECT_EQ(sent[3].url, Base + "Purchases/buy_coins");
    EXPECT_EQ(sent[3].body, "");
    // A Get carries neither a body nor a content type.
    EXPECT_TRUE(sent[3].headers.empty());
}

TEST(ServerRequestAsciiTest, EveryCharacterOutsideAsciiBecomesOneQuestionMark) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A valid sequence counts as one character whatever its length, so E2 9C 93 gives a single
    // "?". Bytes that form no valid character count one by one: the cut-off E2 9C gives two, and
    // the encoded surrogate ED A0 80 gives three.
    const std::vector<Case> cases = {
        {"plain ASCII kept", "{\"user_id\" : 57,\"coins\" : 120}",
         "{\"user_id\" : 57,\"coins\" : 120}"},
        {"control characters are ASCII", std::string("a\tb\x7f", 4), std::string("a\tb\x7f", 4)},
        {"two-byte letter", "Caf\xC3\xA9", "Caf?"},
        {"three-byte sign", "\xE2\x9C\x93!", "?!"},
        {"four-byte emoji", "\xF0\x9F\x90\xB1 cat", "? cat"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"truncated sequence at the end", "ok\xE2\x9C", "ok??"},
        {"overlong form is two bytes of nothing", "\xC0\xAF", "??"},
        {"surrogate encoded as UTF-8", "\xED\xA0\x80", "???"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerRequest::ToAscii(c.in), c.out) << c.name;
}

TEST(ServerReplyTest, ResultCodeOneAsNumberOrDigitTextIsSuccess) {
    struct Case {
        const char* reply;
        bool success;
    };
    // Text is read as an integer with blanks around it ignored, so " 1 " equals 1. Other integers
    // such as 2 or -1 are read without a fault but are no success.
    const std::vector<Case> cases = {
        {R"({"ResultCode":1})", true},     {R"({"ResultCode":"1"})", true},
        {R"({"ResultCode":" 1 "})", true}, {R"({"ResultCode":"0"})", false},
        {R"({"ResultCode":0})", false},    {R"({"ResultCode":2})", false},
        {R"({"ResultCode":"-1"})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerReply::IsSuccess(ServerReply::Parse(c.reply)), c.success) << c.reply;
    }
}

TEST(ServerReplyTest, AReplyThatBreaksTheReadingRulesIsAFault) {
    // These are valid JSON, yet none gives an integer result code: it is missing, not a number, a
    // fraction, null, or the reply is no object. They must throw, because returning false would
    // pass a broken reply off as a refusal.
    for (const char* reply : {R"({"Message":"x"})", R"({"ResultCode":"yes"})",
                              R"({"ResultCode":1.5})", R"({"ResultCode":null})", "[1]"}) {
        EXPECT_THROW(ServerReply::IsSuccess(ServerReply::Parse(reply)), QuizCore::ReadError)
            << reply;
    }
    // Text that is not JSON at all already fails in Parse, before any result code is looked for.
    EXPECT_THROW(ServerReply::Parse("<html>busy</html>"), QuizCore::ReadError);
}

TEST(ServerReplyTest, RefusalLineCarriesTheMessage) {
    // The server's message follows the prefix unchanged, with no full stop added as on the sign-in
    // sheet.
    EXPECT_EQ(ServerReply::RefusalLine(
                  ServerReply::Parse(R"({"ResultCode":"0","Message":"Unknown user"})")),
              "Error : Unknown user");
}

}  // namespace
