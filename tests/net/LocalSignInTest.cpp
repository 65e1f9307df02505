// The desktop's sign-in SDK: the sheet's sign-in and create-account posts, a refusal said on the
// open sheet, Cancel as the SDK's cancelled outcome, the remembered sign-in kept in a file only
// the user can read (not a "*.json", never logged) and the silent sign-in it gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/GameSettings.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "net/LocalSignIn.h"
#include "net/NetTest.h"
#include "net/SignInSheet.h"
#include "platform/input/TextField.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"

namespace {

using NetTesting::Reply;
using QuizController::GoogleSignInManager;
using QuizController::LocalSignIn;
using QuizController::SignInSheet;

// Plays the user against scripted replies from an identity server. A sign-in call opens the sheet,
// submitting posts a form to an endpoint under this prefix, and the reply arrives while Run steps
// frames; success then closes the sheet, calls back and writes the token file. The silent sign-in
// skips the sheet and posts the remembered token to "refresh" instead. Both ways share the token
// file, which holds a line for each kind, such as "google r1", so the tests read it to see what
// was remembered or write it to set up an earlier sign-in.
const std::string Identity = "http://server.test/identity/";

// The token is pasted into the JSON unescaped, so it must hold no quotes or backslashes. The first
// "1" in the text has to stay the ResultCode's digit, because the result code test finds it by
// searching for that character.
std::string SignedInReply(const std::string& refresh) {
    return R"({"ResultCode":1,"Message":"Signed in","data":{"social_id":"id-00ff","name":"Ada",)"
           R"("email":"ada@example.com","id_token":"h.c.s","refresh_token":")" +
           refresh + R"(","expires_in":600}})";
}

class LocalSignInTest : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        // Comes first because it creates the scene and copies the settings. The identityUrl set
        // after that copy is undone by TearDown and does not leak into other tests.
        NetTest::SetUp();
        QuizCore::GameSettings::Current().identityUrl = Identity;
        Platform::Scene& s = scene();
        Platform::Scene::BuildScope build(s);
        Platform::GameObject& holder = s.CreateObject("Sheet");
        sheet = &holder.AddComponent<SignInSheet>();
        sheet->sheet = &holder.AddChild("View");
        sheet->message = &holder.AddChild("Message").AddComponent<Platform::Text>();
        sheet->title = &holder.AddChild("Title").AddComponent<Platform::Text>();
        sheet->nameRow = &holder.AddChild("NameRow");
        // Walks over the addresses of the sheet's own pointers, so each new field is stored
        // straight into the sheet.
        for (auto* field : {&sheet->nameField, &sheet->emailField, &sheet->passwordField}) {
            Platform::GameObject& f = holder.AddChild("Field");
            *field = &f.AddComponent<Platform::TextField>();
            (*field)->label = &f.AddChild("Label").AddComponent<Platform::Text>();
        }
        sheet->passwordField->masked = true;
        sdk = &s.CreateObject("LocalSignIn").AddComponent<LocalSignIn>();
        sdk->sheet = sheet;
    }
    // The first frame: the sheet wires its fields' Tab and Enter.
    void Begin() { loop().Step(); }
    // Leaves the focus on the password field, where Enter can follow. The name field is not
    // touched, which the account creation test uses to provoke the missing name.
    void Fill(const std::string& email, const std::string& password) {
        sheet->emailField->Focus();
        sheet->emailField->TypeText(email);
        sheet->passwordField->Focus();
        sheet->passwordField->TypeText(password);
    }
    std::string TokenFileText() const {
        return Platform::Files::ReadAll(dataDir() / LocalSignIn::TokenFile).value_or("<none>");
    }

    SignInSheet* sheet = nullptr;
    LocalSignIn* sdk = nullptr;
};

TEST_F(LocalSignInTest, SignInPostsTheFormAndKeepsTheRefreshTokenPrivately) {
    // Needed here because the form is sent with Enter, which does nothing until the first frame
    // has wired it. Tests that call the click events directly do without it.
    Begin();
    net->On(Identity + "sign_in", Reply::Ok(SignedInReply("r1")));
    std::vector<GoogleSignInManager::SignInResult> results;
    sdk->SignIn([&](const GoogleSignInManager::SignInResult& r) { results.push_back(r); });
    ASSERT_TRUE(sheet->IsOpen());
    EXPECT_TRUE(sheet->emailField->focused());
    Fill("ada@example.com", "correct horse");
    sheet->passwordField->PressKey(Platform::TextField::Key::Enter);
    const auto sent = net->RequestsTo(Identity + "sign_in");
    ASSERT_EQ(sent.size(), 1u);
    // Form encoding turns "@" into "%40" and the space into "+". The kind is "google" because the
    // sheet was opened through SignIn.
    EXPECT_EQ(sent[0].body, "kind=google&email=ada%40example.com&password=correct+horse");
    // 0.1 s is 6 frames, in which the scripted reply is delivered and the callback runs.
    Run(0.1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, GoogleSignInManager::SignInResult::Status::SignedIn);
    EXPECT_EQ(results[0].userId, "id-00ff");
    EXPECT_EQ(results[0].displayName, "Ada");
    EXPECT_EQ(results[0].idToken, "h.c.s");
    EXPECT_FALSE(sheet->IsOpen());
    // The password does not stay in the field once the sign-in has succeeded.
    EXPECT_EQ(sheet->passwordField->text(), "");

    EXPECT_EQ(TokenFileText(), "google r1\n");
    struct stat info {};
    ASSERT_EQ(::stat((dataDir() / LocalSignIn::TokenFile).c_str(), &info), 0);
    // The mask keeps just the permission bits: the owner may read and write, group and others
    // nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A sign-out's or a social login's sweep of the JSON files leaves it.
    QuizCore::RunReader("sweep", [] { SaveFile::DeleteAllJsonFiles(); });
    EXPECT_EQ(TokenFileText(), "google r1\n");
    for (const auto& line : log_->Lines()) {
        // The token is searched for with the quote that follows it in the JSON reply, so a log
        // line holding the reply's body would be caught.
        EXPECT_EQ(line.text.find("r1\""), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("correct horse"), std::string::npos) << line.text;
    }
}

TEST_F(LocalSignInTest, ARefusalIsSaidOnTheOpenSheetAndCancelIsTheCancelledOutcome) {
    net->On(Identity + "sign_in",
            Reply::Status(401, R"({"ResultCode":0,"Message":"wrong e-mail address or password"})"));
    std::vector<FBcontroller::Sdk::LoginResult> results;
    sdk->LogInWithReadPermissions(
        {"public_profile", "email"},
        [&](const FBcontroller::Sdk::LoginResult& r) { results.push_back(r); });
    // Both fields are still empty, so the sheet answers by itself and nothing is sent.
    sheet->SubmitClickEvent();
    EXPECT_EQ(sheet->message->text, SignInSheet::MissingFields);
    EXPECT_TRUE(net->Requests().empty());
    Fill("ada@example.com", "wrong horse");
    sheet->SubmitClickEvent();
    Run(0.1);
    // The server's text is shown as a sentence, with a capital first letter and a full stop added.
    EXPECT_EQ(sheet->message->text, "Wrong e-mail address or password.");
    EXPECT_TRUE(sheet->IsOpen());
    // A refusal does not end the login: the caller hears nothing while the sheet is open, and gets
    // its single result from Cancel.
    EXPECT_TRUE(results.empty());

    sheet->CancelClickEvent();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].cancelled);
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_EQ(TokenFileText(), "<none>");
}

// Opened again, the sheet offers the last address selected, so what the player types replaces it
// instead of running on past the card.
TEST_F(LocalSignInTest, TheAddressOfAnEarlierOpeningIsReplacedByWhatIsTyped) {
    sdk->SignIn([](const GoogleSignInManager::SignInResult&) {});
    Fill("ada@example.com", "correct horse");
    // Cancel closes the sheet but keeps the address in its field for the next opening.
    sheet->CancelClickEvent();
    sdk->SignIn([](const GoogleSignInManager::SignInResult&) {});
    ASSERT_TRUE(sheet->emailField->focused());
    EXPECT_EQ(sheet->emailField->text(), "ada@example.com");
    EXPECT_TRUE(sheet->emailField->allSelected());
    sheet->emailField->TypeText("grace@example.com");
    EXPECT_EQ(sheet->emailField->text(), "grace@example.com");
}

TEST_F(LocalSignInTest, AnUnreachableServerIsSaidAndTheSheetStaysOpen) {
    net->On(Identity + "sign_in", Reply::Fail("connection refused"));
    bool answered = false;
    sdk->SignIn([&](const GoogleSignInManager::SignInResult&) { answered = true; });
    Fill("ada@example.com", "correct horse");
    sheet->SubmitClickEvent();
    // Read before any frame has run: submitting sets this text at once, and the failure replaces
    // it during Run.
    EXPECT_EQ(sheet->message->text, "Signing in...");
    Run(0.1);
    EXPECT_EQ(sheet->message->text, SignInSheet::Unreachable);
    EXPECT_TRUE(sheet->IsOpen());
    // The caller is not told of the failure, so the player can submit again from the same sheet.
    EXPECT_FALSE(answered);
}

TEST_F(LocalSignInTest, CreatingAnAccountNeedsTheNameAndSendsIt) {
    net->On(Identity + "sign_up", Reply::Ok(SignedInReply("r2")));
    bool loggedIn = false;
    sdk->LogInWithReadPermissions({}, [&](const FBcontroller::Sdk::LoginResult& r) {
        loggedIn = !r.cancelled && r.error.empty();
    });
    sheet->SwitchClickEvent();
    EXPECT_TRUE(sheet->creating());
    EXPECT_TRUE(sheet->nameRow->activeSelf());
    EXPECT_TRUE(sheet->nameField->focused());
    Fill("ada@example.com", "correct horse");
    // Fill left the name empty, so this submit stops at the sheet. The count of one request
    // further down proves that it posted nothing.
    sheet->SubmitClickEvent();
    EXPECT_EQ(sheet->message->text, SignInSheet::MissingName);
    sheet->nameField->Focus();
    sheet->nameField->TypeText("Ada L");
    sheet->SubmitClickEvent();
    const auto sent = net->RequestsTo(Identity + "sign_up");
    ASSERT_EQ(sent.size(), 1u);
    // The kind is "facebook" because the login began with LogInWithReadPermissions. The name goes
    // between the kind and the address.
    EXPECT_EQ(sent[0].body,
              "kind=facebook&name=Ada+L&email=ada%40example.com&password=correct+horse");
    Run(0.1);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(sdk->IsLoggedIn());
    // The profile query answers from the sign-in.
    FBcontroller::Sdk::GraphResult profile;
    sdk->GraphRequest(FBcontroller::ProfileQuery, "GET", {},
                      [&](const FBcontroller::Sdk::GraphResult& r) { profile = r; });
    Run(0.1);
    EXPECT_EQ(profile.error, "");
    EXPECT_EQ(profile.fields["id"], "id-00ff");
    EXPECT_EQ(profile.fields["email"], "ada@example.com");
    EXPECT_EQ(profile.idToken, "h.c.s");
}

TEST_F(LocalSignInTest, TheSilentSignInUsesTheRememberedTokenOnceAndForgetsAnEndedOne) {
    std::vector<GoogleSignInManager::SignInResult> results;
    const auto record = [&](const GoogleSignInManager::SignInResult& r) { results.push_back(r); };
    // With no token file there is nothing to send: the result is a failure with its own status
    // code, and no request goes out.
    sdk->SignInSilently(record);
    Run(0.1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, GoogleSignInManager::SignInResult::Status::Failed);
    EXPECT_EQ(results[0].statusCode, "SIGN_IN_REQUIRED");
    EXPECT_TRUE(net->Requests().empty());

    Platform::Files::WriteAtomic(dataDir() / LocalSignIn::TokenFile, "google r1\n", 0600);
    net->On(Identity + "refresh", Reply::Ok(SignedInReply("r2")));
    sdk->SignInSilently(record);
    Run(0.1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].status, GoogleSignInManager::SignInResult::Status::SignedIn);
    // The body carries the token without its kind prefix, which becomes the kind field. Using
    // at(0) makes the test fail with an exception if no request was sent.
    EXPECT_EQ(net->RequestsTo(Identity + "refresh").at(0).body, "kind=google&refresh_token=r1");
    // The refresh reply brings a new token, and r2 takes the place of r1. Keeping r1 would send a
    // token already used at the next silent sign-in.
    EXPECT_EQ(TokenFileText(), "google r2\n");
}

TEST_F(LocalSignInTest, AnEndedSignInIsForgottenSoTheNextTapAsksAgain) {
    std::vector<GoogleSignInManager::SignInResult> results;
    const auto record = [&](const GoogleSignInManager::SignInResult& r) { results.push_back(r); };
    Platform::Files::WriteAtomic(dataDir() / LocalSignIn::TokenFile, "google r2\n", 0600);
    net->On(
        Identity + "refresh",
        Reply::Status(401, R"({"ResultCode":0,"Message":"the sign-in has ended; sign in again"})"));
    sdk->SignInSilently(record);
    Run(0.1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, GoogleSignInManager::SignInResult::Status::Failed);
    // Here the server's message is passed on unchanged, unlike on the sheet, where it is turned
    // into a sentence.
    EXPECT_EQ(results[0].innerMessage, "the sign-in has ended; sign in again");
    // The 401 drops the token, and as its line was the only one, the file is gone too.
    EXPECT_EQ(TokenFileText(), "<none>");
}

TEST_F(LocalSignInTest, SignOutForgetsOnlyItsOwnKind) {
    Platform::Files::WriteAtomic(dataDir() / LocalSignIn::TokenFile, "facebook f1\ngoogle g1\n",
                                 0600);
    // Nobody has signed in during this test, so the answer comes from the remembered facebook
    // line.
    EXPECT_TRUE(sdk->IsLoggedIn());
    sdk->SignOut();
    // SignOut takes out the google line and leaves the facebook one; the request below carries g1,
    // the token just forgotten.
    EXPECT_EQ(TokenFileText(), "facebook f1\n");
    EXPECT_EQ(net->RequestsTo(Identity + "sign_out").at(0).body, "refresh_token=g1");
    sdk->LogOut();
    EXPECT_FALSE(sdk->IsLoggedIn());
    // LogOut removes the last remaining line, and the file goes with it.
    EXPECT_EQ(TokenFileText(), "<none>");
}

// The identity provider's envelope is read by the game's rule, like every other reply: a
// ResultCode as digit text counts, and one that is no integer is no yes.
TEST_F(LocalSignInTest, TheProvidersResultCodeIsReadAsEveryReplysIs) {
    struct Case {
        const char* name;
        const char* code;
        bool signedIn;
    };
    const Case cases[] = {{"number", "1", true},
                          {"digit text", "\"1\"", true},
                          {"digit text with blanks", "\" 1 \"", true},
                          {"refusal as text", "\"0\"", false},
                          {"not an integer", "\"yes\"", false}};
    for (const Case& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", on the sheet"));
            // Every combination starts from a fresh game, or the token file and scripted replies
            // of the one before would decide the outcome. Tearing down first keeps the calls
            // paired with the framework's own SetUp before the body and TearDown after it.
            TearDown();
            SetUp();
            Begin();
            std::string reply = SignedInReply("r2");
            // Replaces the ResultCode's digit, the first "1" in the reply. The code "\"0\"" turns
            // "ResultCode":1 into "ResultCode":"0".
            reply.replace(reply.find("1"), 1, c.code);
            std::vector<GoogleSignInManager::SignInResult> results;
            const auto record = [&](const GoogleSignInManager::SignInResult& r) {
                results.push_back(r);
            };
            if (silent) {
                Platform::Files::WriteAtomic(dataDir() / LocalSignIn::TokenFile, "google r1\n",
                                             0600);
                net->On(Identity + "refresh", Reply::Ok(reply));
                sdk->SignInSilently(record);
            } else {
                net->On(Identity + "sign_in", Reply::Ok(reply));
                sdk->SignIn(record);
                Fill("ada@example.com", "correct horse");
                sheet->SubmitClickEvent();
            }
            Run(0.1);
            // A refusal on the sheet calls nothing back, so results may be empty and must be
            // checked before its first entry is read.
            const bool signedIn =
                !results.empty() &&
                results[0].status == GoogleSignInManager::SignInResult::Status::SignedIn;
            EXPECT_EQ(signedIn, c.signedIn);
            EXPECT_EQ(TokenFileText(), c.signedIn ? "google r2\n" : "<none>");
        }
    }
}

}  // namespace
