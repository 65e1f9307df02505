// The sign-in controllers: Facebook's start-up, login and profile query (retried every 2 s while
// offline), Google's sign-in outcomes and status lines, and the server exchange that replaces the
// local user with the account's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/PrefKeys.h"
#include "core/SaveFile.h"
#include "net/AccountFixture.h"
#include "net/UserController.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"

namespace {

using AccountTesting::FakeFacebook;
using AccountTesting::FakeGoogle;
using AccountTesting::LoginReply;
using AccountTesting::SocialLoginUrl;
using NetTesting::Reply;
using Platform::Files;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using QuizCore::UserSocialData;

// The SDK fakes record the calls made on them and leave the answer to the test, which fires
// initDone, login, graph or Finish itself. That lets a test check the state between two stages,
// such as the overlay after the login but before the profile.
class SocialSignInTest : public AccountTesting::AccountTest {
  protected:
    // The outcomes an action was given, in order.
    std::function<void(bool)> Record(std::vector<bool>& into) {
        // Captures the vector by reference, so the vector must outlive the action. Comparing the
        // whole vector checks the number of calls as well as the value: {true} matches one answer
        // of true, not two and not none.
        return [&into](bool ok) { into.push_back(ok); };
    }
    bool Busy() const { return loading->loadingOject->activeSelf(); }
};

TEST_F(SocialSignInTest, FacebookStartsAnSdkThatIsNotUpAndOnlyThenActivatesTheApp) {
    // The fixture's SDK was up: the app was activated at once.
    EXPECT_EQ(fb.calls, (std::vector<std::string>{"ActivateApp"}));
    fb.calls.clear();
    // With the SDK reported as down, the next OnLogin has to take the start-up path instead of
    // asking for a login.
    fb.initialized = false;
    std::vector<bool> outcomes;
    facebook->OnLogin(Record(outcomes));
    // The tap only starts the SDK.
    EXPECT_EQ(fb.calls, (std::vector<std::string>{"Init"}));
    // The flag goes up before the callback, so the controller finds the SDK running when it is
    // told the start is done.
    fb.initialized = true;
    fb.initDone();
    EXPECT_EQ(fb.calls, (std::vector<std::string>{"Init", "ActivateApp"}));
    // The tap that started the SDK gets no answer and is not carried on into a login: the calls
    // above hold no LogIn.
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(SocialSignInTest, FacebookLoginQueriesTheProfileAndKeepsTheOverlayForTheExchange) {
    std::vector<bool> outcomes;
    facebook->OnLogin(Record(outcomes));
    // Looks at the last call because the fixture's ActivateApp still stands first in the list.
    EXPECT_EQ(fb.calls.back(), "LogIn public_profile email");
    fb.loggedIn = true;
    // An empty result is neither cancelled nor failed. Together with the logged-in flag set above
    // it is what lets the profile query go out.
    fb.login({});
    EXPECT_TRUE(Busy());
    EXPECT_EQ(fb.calls.back(), "Graph GET /me?fields=id,name,email");
    // The three parts are the error text, the profile's fields and the token. An empty error text
    // means the query succeeded, and the token ends up in SocialLoginController::idToken.
    fb.graph({"", {{"id", "1001"}, {"name", "Ada Lovelace"}}, "fb-token"});
    // True means here that the profile is in, not that the server has accepted the user. That is
    // why the overlay is still up and loginSucess still false below.
    EXPECT_EQ(outcomes, (std::vector<bool>{true}));
    EXPECT_EQ(UserSocialData::socialID, "1001");
    EXPECT_EQ(UserSocialData::userName, "Ada Lovelace");
    // No e-mail in the profile: sent as "".
    EXPECT_EQ(UserSocialData::email, "");
    EXPECT_EQ(facebook->message->text, "Ada Lovelace\t");
    EXPECT_EQ(QuizController::SocialLoginController::idToken, "fb-token");
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(facebook->loginSucess);
}

TEST_F(SocialSignInTest, FacebookFailuresHideTheOverlayAndAnswerFalseOnce) {
    const struct {
        const char* name;
        bool loggedIn;
        // Holds the cancelled flag, then the error text.
        FakeFacebook::LoginResult login;
        // Null marks the cases that must end at the login, before any profile query.
        const char* graphError;
    } cases[] = {
        {"declined", false, {true, ""}, nullptr},
        // A sign-in remembered from an earlier, failed exchange makes the SDK say logged in.
        {"cancelled while a sign-in is remembered", true, {true, ""}, nullptr},
        {"failed while a sign-in is remembered", true, {false, "no network"}, nullptr},
        {"profile error", true, {}, "(#200) denied"},
    };
    // The cases share one controller, so each failure must also leave it able to take the next
    // login.
    for (const auto& c : cases) {
        std::vector<bool> outcomes;
        fb.calls.clear();
        facebook->OnLogin(Record(outcomes));
        // Set only after OnLogin, which therefore runs with the flag the case before left. In the
        // third case the SDK already says logged in, and a LogIn is still expected.
        fb.loggedIn = c.loggedIn;
        fb.login(c.login);
        if (c.graphError) {
            fb.graph({c.graphError, {}, ""});
        } else {
            // Compares the whole list, so a profile query would show up as a second entry. The
            // remembered sign-in must not outweigh a cancelled or failed result.
            EXPECT_EQ(fb.calls, (std::vector<std::string>{"LogIn public_profile email"}))
                << c.name << ": no profile query";
        }
        EXPECT_EQ(outcomes, (std::vector<bool>{false})) << c.name;
        EXPECT_FALSE(Busy()) << c.name;
        // The test never sets this id, so "10" is the value from before the logins, and no failure
        // may overwrite it.
        EXPECT_EQ(UserSocialData::socialID, "10") << c.name;
    }
}

TEST_F(SocialSignInTest, TheProfileQueryWaitsTwoSecondsAtATimeWhileOffline) {
    // Being offline holds back only the profile query; the login itself still goes to the SDK.
    NetworkController::isDisconnect = true;
    std::vector<bool> outcomes;
    facebook->OnLogin(Record(outcomes));
    fb.loggedIn = true;
    // Taken just before the login result, because the waiting starts when that result arrives.
    const auto start = loop().FrameCount();
    fb.login({});
    const auto queries = [this] {
        return std::count(fb.calls.begin(), fb.calls.end(), "Graph GET /me?fields=id,name,email");
    };
    EXPECT_EQ(queries(), 0);
    Run(5.0);  // checks at 2 s and 4 s, still offline
    EXPECT_EQ(queries(), 0);
    EXPECT_TRUE(Busy());
    // Changing the flag at 5 s wakes nothing; only the next check notices it. The limit of 400
    // frames makes a missed check fail the test instead of looping for ever.
    NetworkController::isDisconnect = false;
    while (queries() == 0 && loop().FrameCount() < start + 400) loop().Step();
    // At 60 frames a second, 6 s is 360 frames. A query sent as soon as the flag changed would
    // have come near frame 300.
    EXPECT_EQ(loop().FrameCount() - start, 360);  // the check at 6 s
}

TEST_F(SocialSignInTest, FacebookLogoutLogsOutOnlyALoggedInUserAndAnswersAtOnce) {
    for (bool loggedIn : {true, false}) {
        fb.calls.clear();
        fb.loggedIn = loggedIn;
        std::vector<bool> outcomes;
        facebook->OnLogout(Record(outcomes));
        // Read without stepping the loop, so the answer must come from within OnLogout, and it is
        // true even when nobody was logged in.
        EXPECT_EQ(outcomes, (std::vector<bool>{true}));
        EXPECT_EQ(fb.calls.size(), loggedIn ? 1u : 0u);
        EXPECT_FALSE(facebook->OnLogoutSuccess);
    }
}

TEST_F(SocialSignInTest, GoogleOutcomesWriteTheirStatusLines) {
    // This result and the next are both Failed; hasInnerFailure decides the status line. With it
    // the line shows the status code and the inner message, without it the failure text.
    FakeGoogle::Result failed;
    failed.status = FakeGoogle::Result::Status::Failed;
    failed.statusCode = "NETWORK_ERROR";
    failed.hasInnerFailure = true;
    failed.innerMessage = "no route";
    FakeGoogle::Result odd;
    odd.status = FakeGoogle::Result::Status::Failed;
    odd.failureText = "broken";
    FakeGoogle::Result cancelled;
    cancelled.status = FakeGoogle::Result::Status::Cancelled;
    const struct {
        const char* name;
        bool silently;
        FakeGoogle::Result result;
        bool outcome;
        std::string status;
    } cases[] = {
        {"failed", false, failed, false, "\nCalling SignIn\nGot Error: NETWORK_ERROR no route"},
        {"unexpected", true, odd, false,
         "\nCalling SignIn Silently\nGot Unexpected Exception?!?broken"},
        {"cancelled", false, cancelled, false, "\nCalling SignIn\nCanceled"},
        {"signed in", false, FakeGoogle::SignedIn("g-7", "Grace", "grace@example.com"), true,
         "\nCalling SignIn\nWelcome: Grace!\nuser id: g-7!\nEmail: grace@example.com!"},
    };
    for (const auto& c : cases) {
        // The status text is compared whole, so lines left by the case before would spoil the
        // match.
        googleManager->messages.clear();
        std::vector<bool> outcomes;
        if (c.silently) {
            googleManager->OnSignInSilently(Record(outcomes));
        } else {
            googleManager->OnSignIn(Record(outcomes));
        }
        // Checked before the result is delivered, since the request needs its configuration when
        // it is made.
        EXPECT_EQ(google.configuration.WebClientId, "client-7") << c.name;
        EXPECT_TRUE(google.configuration.RequestIdToken) << c.name;
        EXPECT_TRUE(google.configuration.RequestEmail) << c.name;
        EXPECT_FALSE(google.configuration.UseGameSignIn) << c.name;
        google.Finish(c.result);
        EXPECT_EQ(outcomes, (std::vector<bool>{c.outcome})) << c.name;
        EXPECT_EQ(googleManager->statusText->text, c.status) << c.name;
    }
    // Only the last case signs in, so these values come from it.
    EXPECT_EQ(UserSocialData::socialID, "g-7");
    EXPECT_EQ(UserSocialData::email, "grace@example.com");
}

TEST_F(SocialSignInTest, ASixthStatusLineDropsTheFirst) {
    for (int i = 1; i <= 6; ++i) googleManager->AddStatusText("line " + std::to_string(i));
    EXPECT_EQ(googleManager->statusText->text, "\nline 2\nline 3\nline 4\nline 5\nline 6");
    googleManager->OnDisconnect();
    EXPECT_EQ(googleManager->statusText->text,
              "\nline 3\nline 4\nline 5\nline 6\nCalling Disconnect");
    EXPECT_EQ(google.calls.back(), "Disconnect");
}

TEST_F(SocialSignInTest, TheFormCarriesTheSixFieldsInOrderAndTheTokenLast) {
    // Sets the statics a finished sign-in would have filled; SocialLogin builds its form from
    // them.
    UserSocialData::socialID = "1001";
    UserSocialData::userName = "Ada Lovelace";
    UserSocialData::email = "ada@example.com";
    QuizController::SocialLoginController::idToken = "a.b+c";
    net->On(SocialLoginUrl, Reply::Ok(LoginReply("57", 10, 2)));
    social->SocialLogin([](bool) {});
    const auto sent = net->RequestsTo(SocialLoginUrl);
    ASSERT_EQ(sent.size(), 1u);
    // One string checks order and encoding together: the space becomes +, @ becomes %40 and the
    // token's + becomes %2B. Sent bare, that + would be decoded as a space and the token would no
    // longer match.
    EXPECT_EQ(sent[0].body,
              "social_id=1001&type=android&username=Ada+Lovelace&email=ada%40example.com"
              "&user_id=57&profile_picture=http%3A%2F%2Fserver.test%2Fcontent%2Fprofile.png"
              "&id_token=a.b%2Bc");
    EXPECT_TRUE(Busy());
    // The token never reaches the log.
    for (const auto& line : log_->Lines()) EXPECT_EQ(line.text.find("a.b+c"), std::string::npos);
}

TEST_F(SocialSignInTest, AnAcceptedLoginReplacesTheUserAndDeletesEveryJsonFile) {
    Files::WriteAtomic(dataDir() / "user.json", "{}");
    Files::WriteAtomic(dataDir() / "StoreData.json", "{\"answers\":[]}");
    Files::WriteAtomic(dataDir() / "animals.json", "[]");
    Files::WriteAtomic(dataDir() / "notes.txt", "kept");
    // Says that answers are queued. The login deletes the queue file but leaves this flag at 1, as
    // checked below.
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    std::vector<int> coinsHeard, scoreHeard;
    QuizController::GameplayController::coinsUpdate.Add([&](int c) { coinsHeard.push_back(c); });
    QuizController::GameplayController::scoreUpdate.Add([&](int s) { scoreHeard.push_back(s); });
    // The reply gives id 900, 340 coins and a score of 12, the values expected in the preferences,
    // the statics and the listeners.
    net->On(SocialLoginUrl, Reply::Ok(LoginReply("900", 340, 12)));
    std::vector<bool> outcomes;
    social->SocialLogin(Record(outcomes));
    Run(0.1);
    EXPECT_EQ(outcomes, (std::vector<bool>{true}));
    EXPECT_FALSE(Files::Exists(dataDir() / "StoreData.json"));
    EXPECT_FALSE(Files::Exists(dataDir() / "animals.json"));
    EXPECT_TRUE(Files::Exists(dataDir() / "notes.txt"));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    EXPECT_EQ(Prefs::GetString(PrefKeys::UserID), "900");
    EXPECT_EQ(UserData::id, "900");
    EXPECT_EQ(UserData::identity_id, "device-x");
    EXPECT_EQ(UserData::coins, 340);
    EXPECT_EQ(UserData::score, 12);
    // A single entry shows that the new total was announced once.
    EXPECT_EQ(coinsHeard, (std::vector<int>{340}));
    EXPECT_EQ(scoreHeard, (std::vector<int>{12}));
    // The file existed before the login, so its presence alone proves little; the account's id in
    // it shows it was written anew. The quotes around 900 in the search also require the id to be
    // a string.
    const auto user = Files::ReadAll(dataDir() / "user.json");
    ASSERT_TRUE(user);
    EXPECT_NE(user->find("\"id\":\"900\""), std::string::npos) << *user;
    // The overlay stays for the catalogue fetch that follows.
    EXPECT_TRUE(Busy());
}

TEST_F(SocialSignInTest, TheNameAndAddressAreTheAccountsWhereItHasThemElseTheSignInsOwn) {
    const struct {
        const char* name;
        const char* data;  // what the reply's data holds beside id, identity, coins and score
        std::string wantName, wantEmail;
    } cases[] = {
        {"the account's", R"(,"name":"Ada King","email":"ada@king.example")", "Ada King",
         "ada@king.example"},
        {"empty on the server", R"(,"name":"","email":"")", "Ada Lovelace", "ada@example.com"},
        {"not sent", "", "Ada Lovelace", "ada@example.com"},
        {"a name only", R"(,"name":"Ada King","email":"")", "Ada King", "ada@example.com"},
    };
    // One reply a sign-in, in the order of the cases.
    for (const auto& c : cases) {
        net->On(SocialLoginUrl,
                Reply::Ok(std::string(R"({"ResultCode":1,"Message":"Account linked","data":{)") +
                          R"("id":"900","identity_id":"d","coins":5,"score":1)" + c.data + "}}"));
    }
    for (const auto& c : cases) {
        // Puts back the sign-in's own values and empties the user's, so a name or address left by
        // the case before cannot satisfy this one.
        UserSocialData::userName = "Ada Lovelace";
        UserSocialData::email = "ada@example.com";
        UserData::name.clear();
        UserData::email.clear();
        std::vector<bool> outcomes;
        social->SocialLogin(Record(outcomes));
        Run(0.1);
        ASSERT_EQ(outcomes, (std::vector<bool>{true})) << c.name;
        EXPECT_EQ(UserData::name, c.wantName) << c.name;
        EXPECT_EQ(UserData::email, c.wantEmail) << c.name;
        // user.json keeps neither: the file's name and e-mail are always written empty.
        const auto user = nlohmann::json::parse(Files::ReadAll(dataDir() / "user.json").value());
        EXPECT_EQ(user["data"]["name"], "") << c.name;
        EXPECT_EQ(user["data"]["email"], "") << c.name;
    }
}

TEST_F(SocialSignInTest, TheNextStartCopesWithTheAnswerQueueThatWentWithTheFiles) {
    Files::WriteAtomic(dataDir() / "StoreData.json", "{\"answers\":[]}");
    // After the login this flag points at a file that no longer exists, the state the next start
    // has to cope with.
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    net->On(SocialLoginUrl, Reply::Ok(LoginReply("900", 340, 12)));
    social->SocialLogin([](bool) {});
    Run(0.1);
    // Stops here if the file is missing, because the start below is that of a returning user, read
    // from user.json.
    ASSERT_TRUE(Files::Exists(dataDir() / "user.json"));
    // The next start: user.json is read, the queue flag finds no file and is put down.
    net->On(CatalogueTesting::PacksUrl, Reply::Ok(CatalogueTesting::CatalogueReply({}, {}, {})));
    auto& users =
        scene().CreateObject("UserController").AddComponent<QuizController::UserController>();
    users.LoadLocalJson();
    Run(0.2);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_GE(FrameOf("No StoreData.json to resend"), 0);
    EXPECT_EQ(UserData::id, "900");
}

TEST_F(SocialSignInTest, ARefusedOrBrokenReplyOrAFailedTransferChangesNothing) {
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"ResultCode 0", Reply::Ok(LoginReply("900", 340, 12, "0"))},
        {"no coins",
         Reply::Ok(R"({"ResultCode":1,"data":{"id":"900","identity_id":"d","score":1}})")},
        {"not JSON", Reply::Ok("<html>")},
        {"transfer", Reply::Fail("connection refused")},
    };
    for (const auto& c : cases) {
        // Everything is laid out afresh for each case. The odd content is no user record, so any
        // rewrite of the file would show.
        Files::WriteAtomic(dataDir() / "user.json", "{\"kept\":1}");
        Files::WriteAtomic(dataDir() / "StoreData.json", "{\"answers\":[]}");
        Prefs::SetString(PrefKeys::UserID, "57");
        UserData::id = "57";
        UserData::coins = 80;
        UserData::score = 4;
        net->On(SocialLoginUrl, c.reply);
        std::vector<bool> outcomes;
        social->SocialLogin(Record(outcomes));
        Run(0.1);
        EXPECT_EQ(outcomes, (std::vector<bool>{false})) << c.name;
        // A deleted file reads as "" and fails the comparison instead of throwing.
        EXPECT_EQ(Files::ReadAll(dataDir() / "user.json").value_or(""), "{\"kept\":1}") << c.name;
        EXPECT_TRUE(Files::Exists(dataDir() / "StoreData.json")) << c.name;
        EXPECT_EQ(Prefs::GetString(PrefKeys::UserID), "57") << c.name;
        EXPECT_EQ(UserData::id, "57") << c.name;
        EXPECT_EQ(UserData::coins, 80) << c.name;
        EXPECT_EQ(UserData::score, 4) << c.name;
        // After a failure nothing follows that needs the overlay, whereas an accepted login keeps
        // it up.
        EXPECT_FALSE(Busy()) << c.name;
    }
}

}  // namespace
