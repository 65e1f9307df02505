// The settings screen: the switches from the first frame on, the remembered login 2 s later,
// signing in through an SDK and the server, signing out into a fresh game, and the addresses it
// opens.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GameSettings.h"
#include "core/PostScore.h"
#include "core/PrefKeys.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "net/AccountFixture.h"
#include "net/UserController.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "platform/testing/DeviceRecorder.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"

namespace {

using AccountTesting::FakeGoogle;
using AccountTesting::LoginReply;
using AccountTesting::SocialLoginUrl;
using NetTesting::Reply;
using Platform::Files;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using QuizView::SettingsView;

class SettingsViewTest : public AccountTesting::AccountTest {
  protected:
    // Gives the whole analytics file, or an empty string when it cannot be read. Tests compare all
    // of it, so a surplus, missing or misplaced event fails them too.
    std::string Analytics() const {
        return Files::ReadAll(dataDir() / "analytics.jsonl").value_or("");
    }
    // Both halves must hold. A false result does not prove that the sign-in buttons show, as both
    // groups could be hidden, so some tests check loginBtns as well.
    bool SignedInShown() const {
        return !settings->loginBtns->activeSelf() && settings->logOutBtn->activeSelf();
    }
    // Plays the SDK's part in the order of a real sign-in: the click, the logged-in flag, the
    // login answer, then the profile. The exchange with the server comes afterwards, so callers
    // script its replies beforehand and run some frames.
    void SignInWithFacebook() {
        settings->FacebookClickEvent();
        fb.loggedIn = true;
        fb.login({});
        fb.graph({"", {{"id", "1001"}, {"name", "Ada"}, {"email", "ada@example.com"}}, "tok"});
    }
};

class MutedSettingsTest : public SettingsViewTest {
  protected:
    // The stored value is the reverse of what the key suggests: 1 means sound off and 0 means
    // sound on. It is written before Awake so that the first frame already finds it.
    void BeforeAwake() override { Prefs::SetInt(PrefKeys::IsSound, 1); }
};

TEST_F(MutedSettingsTest, SoundOffFromAnEarlierRunIsMutedFromTheFirstFrame) {
    EXPECT_FALSE(sound->isOn());
    EXPECT_TRUE(player.IsMuted());
    // A sound is asked for on purpose, so the empty record shows muting and not just that nobody
    // played anything.
    audio->TapOpenSound();
    EXPECT_TRUE(player.played().empty());
}

TEST_F(SettingsViewTest, TheSoundSwitchMutesRemembersAndReports) {
    EXPECT_TRUE(sound->isOn());
    EXPECT_FALSE(player.IsMuted());
    sound->Click();
    // The tap is heard although this click turns the sound off, so the sound has to play before
    // the player is muted.
    EXPECT_EQ(player.played(), (std::vector<std::string>{"tap_open.wav"}));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::IsSound), 1);
    EXPECT_TRUE(player.IsMuted());
    sound->Click();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::IsSound), 0);
    EXPECT_FALSE(player.IsMuted());
    EXPECT_EQ(Analytics(),
              "{\"event\":\"Settings\",\"parameters\":{\"Sound_Effect\":\"Off\"}}\n"
              "{\"event\":\"Settings\",\"parameters\":{\"Sound_Effect\":\"On\"}}\n");
}

TEST_F(SettingsViewTest, TheScreenReportsItselfWithAFloatingOne) {
    settings->ViewAppeared();
    EXPECT_EQ(Analytics(), "{\"event\":\"Screen_Name\",\"parameters\":{\"Settings_View\":1.0}}\n");
}

TEST_F(SettingsViewTest, TheNotificationSwitchOnlyReports) {
    // The checks below go through what the other controls change (the stored sound choice, muting,
    // the sign-in buttons, server requests) to show that this switch touches none of them.
    const auto before = Prefs::GetInt(PrefKeys::IsSound);
    notification->Click();
    EXPECT_EQ(Analytics(), "{\"event\":\"Settings\",\"parameters\":{\"Notification\":\"Off\"}}\n");
    EXPECT_EQ(Prefs::GetInt(PrefKeys::IsSound), before);
    EXPECT_FALSE(player.IsMuted());
    EXPECT_TRUE(settings->loginBtns->activeSelf());
    EXPECT_TRUE(net->Requests().empty());
}

TEST_F(SettingsViewTest, TheMotionSwitchReducesMotionRemembersAndReports) {
    EXPECT_FALSE(motion->isOn()) << "motion is full by default";
    EXPECT_FALSE(loop().GetTweens().ReducedMotion());
    motion->Click();
    EXPECT_EQ(player.played(), (std::vector<std::string>{"tap_open.wav"}));
    // The stored choice has three states: 0 for no choice yet, 1 for reduced and 2 for full
    // motion. Switching off writes 2 and not 0, because 0 would hand the decision back to the
    // settings file.
    EXPECT_EQ(Prefs::GetInt(PrefKeys::ReducedMotion), 1);
    EXPECT_TRUE(loop().GetTweens().ReducedMotion());
    motion->Click();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::ReducedMotion), 2) << "off by choice, not by default";
    EXPECT_FALSE(loop().GetTweens().ReducedMotion());
    EXPECT_EQ(Analytics(),
              "{\"event\":\"Settings\",\"parameters\":{\"Reduced_Motion\":\"On\"}}\n"
              "{\"event\":\"Settings\",\"parameters\":{\"Reduced_Motion\":\"Off\"}}\n");
}

class ReducedMotionChoiceTest : public Testing::GameTest {};

TEST_F(ReducedMotionChoiceTest, ThePlayersChoiceWinsOverTheSettingsFile) {
    struct Case {
        int pref;
        bool file;
        bool wanted;
    };
    // With 0 the file decides; 1 and 2 override it, so {2, true} gives false. A value outside the
    // known ones, here 7, is treated like 0 and follows the file both ways.
    const Case cases[] = {{0, false, false}, {0, true, true}, {1, false, true},
                          {2, true, false},  {7, true, true}, {7, false, false}};
    // The settings object is shared by the whole process, so the old value is put back after the
    // loop. The loop uses EXPECT, which does not return early, so a failing case still reaches
    // that line.
    const bool saved = QuizCore::GameSettings::Current().reducedMotion;
    for (const Case& c : cases) {
        Prefs::SetInt(PrefKeys::ReducedMotion, c.pref);
        QuizCore::GameSettings::Current().reducedMotion = c.file;
        EXPECT_EQ(SettingsView::ReducedMotionWanted(), c.wanted)
            << "pref " << c.pref << ", file " << c.file;
    }
    QuizCore::GameSettings::Current().reducedMotion = saved;
}

class ReducedEarlierSettingsTest : public SettingsViewTest {
  protected:
    // Stored before Awake, as a choice left by an earlier run would be, so the switch has to take
    // its first position from it.
    void BeforeAwake() override { Prefs::SetInt(PrefKeys::ReducedMotion, 1); }
};

TEST_F(ReducedEarlierSettingsTest, AChoiceFromAnEarlierRunShowsFromTheFirstFrame) {
    EXPECT_TRUE(motion->isOn());
}

TEST_F(SettingsViewTest, TheContactAddressSpellsTheBlankOut) {
    EXPECT_EQ(SettingsView::ContactAddress("help@marlowen.example"),
              "mailto:help@marlowen.example?subject=Tessaly&body=Hi%20Support");
    // Letters, digits and - _ . * stay as they are, and other bytes become % with two capital hex
    // digits. A blank turns into %20 and not +, while a real + becomes %2B. Encoding goes byte by
    // byte, so the two UTF-8 bytes of the accented letter give %C3%A9.
    const std::pair<const char*, const char*> cases[] = {
        {"Hi Support", "Hi%20Support"}, {"a+b", "a%2Bb"},         {"x-y_z.w*", "x-y_z.w*"},
        {"caf\xC3\xA9", "caf%C3%A9"},   {"&?=/", "%26%3F%3D%2F"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(SettingsView::Encode(text), encoded) << text;

    // The recorder is created before the click so that it is there when the address is opened.
    Platform::DeviceRecorder device;
    QuizCore::GameSettings::Current().supportEmail = "help@marlowen.example";
    settings->ContactClickEvent();
    EXPECT_EQ(device.LastOpenedUrl(),
              "mailto:help@marlowen.example?subject=Tessaly&body=Hi%20Support");
}

TEST_F(SettingsViewTest, TheScoreLabelFollowsTheScoreEvent) {
    // The event is static, so the test can raise it without holding a controller.
    QuizController::GameplayController::scoreUpdate.Invoke(37);
    EXPECT_EQ(settings->scoreTxt->text, "Score : 37");
}

TEST_F(SettingsViewTest, TheRememberedGoogleLoginIsCheckedTwoSecondsAfterTheFirstFrame) {
    // LoginSuccess remembers the kind of login: 0 for none, 1 for Facebook, 2 for Google. It is
    // written after the first frame and still counts, so the value is read when the check runs and
    // not at start-up.
    Prefs::SetInt(PrefKeys::LoginSuccess, 2);
    // The fixture ran the first frame; the check comes 2.0 s after it.
    while (google.calls.empty() && loop().FrameCount() < 200) loop().Step();
    // At 60 frames a second 120 frames are 2.0 s. The limit of 200 in the loop ends the wait if
    // the check never comes, and this line then fails.
    EXPECT_EQ(loop().FrameCount(), firstFrame + 120);
    EXPECT_EQ(google.calls, (std::vector<std::string>{"Configure", "SignInSilently"}));
    EXPECT_FALSE(SignedInShown());
    // The name and address shown are the user record's, as user.json gave them at the start.
    QuizCore::UserData::name = "Grace Hopper";
    // The record differs from the SDK's answer below on purpose, so the labels show which of the
    // two was used.
    QuizCore::UserData::email = "grace@navy.example";
    google.Finish(FakeGoogle::SignedIn("g-7", "Grace", "grace@example.com"));
    EXPECT_TRUE(SignedInShown());
    EXPECT_EQ(settings->profileName->text, "Grace Hopper");
    EXPECT_EQ(settings->profileEmail->text, "grace@navy.example");
}

TEST_F(SettingsViewTest, TheRememberedFacebookLoginCountsOnlyWhileTheSdkIsLoggedIn) {
    // Each pass puts the buttons back to the signed-out state first, so the result comes from this
    // check alone. CheckLoginOrNot is called directly, which saves the two-second wait.
    for (bool loggedIn : {false, true}) {
        settings->loginBtns->SetActive(true);
        settings->logOutBtn->SetActive(false);
        Prefs::SetInt(PrefKeys::LoginSuccess, 1);
        fb.loggedIn = loggedIn;
        settings->CheckLoginOrNot();
        EXPECT_EQ(SignedInShown(), loggedIn);
    }
}

TEST_F(SettingsViewTest, ASignInSwapsTheButtonsAndRebuildsTheCatalogueForTheAccount) {
    // The replies are scripted before the sign-in starts, because the requests follow from it
    // without another step by the test.
    net->On(SocialLoginUrl, Reply::Ok(LoginReply("900", 340, 12)));
    net->On(CatalogueTesting::PacksUrl,
            Reply::Ok(CatalogueTesting::CatalogueReply({CatalogueTesting::PackJson("5")}, {}, {})));
    SignInWithFacebook();
    Run(0.5);
    EXPECT_TRUE(SignedInShown());
    // The reply names no one: the profile's name and address show.
    EXPECT_EQ(settings->profileName->text, "Ada");
    EXPECT_EQ(settings->profileEmail->text, "ada@example.com");
    EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), 1);
    const auto fetches = net->RequestsTo(CatalogueTesting::PacksUrl);
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(fetches.size(), 1u);
    // The id is the 900 from the login reply, which shows that the catalogue is fetched for the
    // new account and only after the exchange.
    EXPECT_EQ(fetches[0].body, "user_id=900");
    EXPECT_FALSE(loading->loadingOject->activeSelf());
}

TEST_F(SettingsViewTest, AFailedExchangeAfterAGoodSignInKeepsTheButtonsAndTheRememberedKind) {
    Prefs::SetInt(PrefKeys::LoginSuccess, 0);
    // The extra "0" makes the server refuse the exchange, although the SDK sign-in itself went
    // well.
    net->On(SocialLoginUrl, Reply::Ok(LoginReply("900", 340, 12, "0")));
    SignInWithFacebook();
    Run(0.5);
    EXPECT_FALSE(SignedInShown());
    EXPECT_TRUE(settings->loginBtns->activeSelf());
    EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), 0);
    // No catalogue request may go out, since the account has not changed.
    EXPECT_TRUE(net->RequestsTo(CatalogueTesting::PacksUrl).empty());
    EXPECT_FALSE(loading->loadingOject->activeSelf());
}

// A guest who earned coins the server has not seen yet (offline, or after a failed post).
class UnpostedCoinsTest : public SettingsViewTest {
  protected:
    void BeforeAwake() override {
        scene().CreateObject("Gameplay").AddComponent<QuizController::GameplayController>();
    }
    // CoinReply(160) gives {"ResultCode":"1","Message":"Updated","response":{"coins":160}}. The
    // code is sent as a string, and "0" stands for a refusal.
    static std::string CoinReply(int coins, const char* code = "1") {
        return std::string(R"({"ResultCode":")") + code +
               R"(","Message":"Updated","response":{"coins":)" + std::to_string(coins) + "}}";
    }
    // Adds one entry with one answer to the static queue. Each call appends, so calling it twice
    // would leave two entries.
    static void QueueOneAnswer() {
        auto entry = std::make_shared<AnswerArray>();
        entry->package_id = "3";
        auto answer = std::make_shared<Answers>();
        answer->question_id = "31";
        answer->user_answer = "CAT";
        answer->is_skip = "0";
        answer->answered_on = "2026-05-01T10:00:00";
        answer->is_attempt = "1";
        entry->answer.push_back(answer);
        StoreUserQuestion::storeAnswerArray.push_back(entry);
    }
};

TEST_F(UnpostedCoinsTest, SigningInOrOutPostsTheQueueAndTheBalanceFirstAndNeverSwitchesWithout) {
    const std::string coinsUrl = NetTesting::Base + "Rewards/update_reward_points";
    const std::string answersUrl = NetTesting::Base + "Packages/store_user_answer";
    struct Case {
        const char* name;
        bool signIn;
        bool offline;
        Reply post;
        bool switched;
    };
    // A switch of account goes ahead only when the balance post is accepted. An error status, a
    // refusal, a reply that takes 30 s and a missing connection all have to leave the player where
    // they were. The refused row answers with 100 coins, so it also shows that a refusal does not
    // overwrite the local 160.
    const Case cases[] = {
        {"sign-in, posted", true, false, Reply::Ok(CoinReply(160)), true},
        {"sign-in, 503", true, false, Reply::Status(503), false},
        {"sign-in, refused", true, false, Reply::Ok(CoinReply(100, "0")), false},
        {"sign-in, lost reply", true, false, Reply::Ok(CoinReply(160)).AfterSeconds(30), false},
        {"sign-out, posted", false, false, Reply::Ok(CoinReply(160)), true},
        {"sign-out, 503", false, false, Reply::Status(503), false},
        {"sign-out, lost reply", false, false, Reply::Ok(CoinReply(160)).AfterSeconds(30), false},
        {"sign-out, offline", false, true, Reply::Ok(CoinReply(160)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh fixture. The framework's own SetUp is closed by the first TearDown
        // here, and its final TearDown closes the last SetUp, so the calls stay in pairs.
        TearDown();
        SetUp();
        // The fakes outlive the scene.
        google.calls.clear();
        fb.loggedIn = false;
        // Set after SetUp, so that the fixture's own set-up cannot replace the balance.
        UserData::coins = 160;
        QueueOneAnswer();
        net->On(answersUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Stored"})"));
        net->On(coinsUrl, c.post);
        net->On(SocialLoginUrl, Reply::Ok(LoginReply("900", 340, 12)));
        net->On(CatalogueTesting::PacksUrl,
                Reply::Ok(CatalogueTesting::CatalogueReply({}, {}, {})));
        if (c.signIn) {
            SignInWithFacebook();
        } else {
            Prefs::SetInt(PrefKeys::LoginSuccess, 2);
            settings->LogOutClickEvent();
            // The connection drops between opening the dialog and pressing Yes, so the sign-out
            // itself has to notice it.
            NetworkController::isDisconnect = c.offline;
            Yes();
        }
        // Six seconds are enough for the app to give up on a post, yet far short of the 30 s
        // reply, which therefore counts as lost.
        Run(6.0);
        std::vector<std::string> urls;
        for (const auto& r : net->Requests()) urls.push_back(r.url);
        if (c.offline) {
            EXPECT_TRUE(urls.empty());
        } else {
            // Guards the two indexed reads below. More requests may follow, as a sign-in that
            // succeeds goes on to the login exchange.
            ASSERT_GE(urls.size(), 2u);
            EXPECT_EQ(urls[0], answersUrl) << "the queue first";
            EXPECT_EQ(urls[1], coinsUrl) << "then the balance";
            // The body still carries the guest's id 57 and not the new account's 900, so the coins
            // are credited before the user changes.
            EXPECT_EQ(net->RequestsTo(coinsUrl)[0].body,
                      R"({"user_id" : 57,"coins" : 160,"score" : 0})");
        }
        if (c.signIn) {
            EXPECT_EQ(net->RequestsTo(SocialLoginUrl).size(), c.switched ? 1u : 0u);
            if (c.switched) {
                // The exchange is the third request, after the answers and the balance, so nothing
                // else may slip in between.
                EXPECT_EQ(urls[2], SocialLoginUrl);
            }
            EXPECT_EQ(SignedInShown(), c.switched);
        } else {
            // Looks through all recorded calls and not just the last, so it does not depend on
            // what the SDK is asked before or after.
            const bool signedOut = std::find(google.calls.begin(), google.calls.end(), "SignOut") !=
                                   google.calls.end();
            EXPECT_EQ(signedOut, c.switched);
            EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), c.switched ? 0 : 2);
        }
        // After a failed post the player sees the message, the busy indicator is off again, and
        // SaveCoins stays at 1 with the coins untouched, so the balance can be posted later.
        if (!c.switched) {
            EXPECT_EQ(modal->txtDescription->text, SettingsView::CoinsNotSavedMessage);
            EXPECT_EQ(UserData::coins, 160) << "kept, to post again";
            EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveCoins), 1);
            EXPECT_FALSE(loading->loadingOject->activeSelf());
        }
    }
}

TEST_F(SettingsViewTest, SignOutWithAFacebookKindButNoFacebookLoginDoesNothingAfterYes) {
    Prefs::SetInt(PrefKeys::LoginSuccess, 1);
    fb.loggedIn = false;
    settings->logOutBtn->SetActive(true);
    settings->loginBtns->SetActive(false);
    // The file is there so that its survival can show that no reset took place.
    Files::WriteAtomic(dataDir() / "user.json", "{}");
    settings->LogOutClickEvent();
    EXPECT_EQ(modal->txtDescription->text, "This will reset the game to the beginning.");
    EXPECT_EQ(modal->txtAction->text, "Yes");
    EXPECT_EQ(modal->txtCancel->text, "No");
    Yes();
    // Longer than the one second after which a sign-out starts the game over, so a late reset
    // would be seen too.
    Run(2.0);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), 1);
    EXPECT_TRUE(Files::Exists(dataDir() / "user.json"));
    EXPECT_TRUE(SignedInShown());
    EXPECT_TRUE(fb.calls.back() != "LogOut");
}

TEST_F(SettingsViewTest, SignOutOfGoogleStartsTheGameOverOneSecondAfterYes) {
    auto& users =
        scene().CreateObject("UserController").AddComponent<QuizController::UserController>();
    Run(1.5);  // the start-up check of the new controller has gone by
    // Drops any call still waiting on the controller, so a UserRegister found later can only come
    // from the sign-out.
    Platform::CancelInvoke(&users);
    Prefs::SetInt(PrefKeys::LoginSuccess, 2);
    settings->logOutBtn->SetActive(true);
    settings->loginBtns->SetActive(false);
    settings->profileName->text = "Grace";
    settings->profileEmail->text = "grace@example.com";
    for (const char* name : {"user.json", "QuizPack.json", "StoreData.json", "animals.json"})
        Files::WriteAtomic(dataDir() / name, "{}");
    // This file must survive the sign-out, which shows that the folder is not simply emptied.
    Files::WriteAtomic(dataDir() / "keep.txt", "kept");
    settings->LogOutClickEvent();
    // Answering No must change nothing; the dialog is then opened afresh for the Yes.
    No();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), 2);
    EXPECT_TRUE(Files::Exists(dataDir() / "user.json"));

    settings->LogOutClickEvent();
    Yes();
    // No frame runs between Yes and these checks, so the SDK call, the cleared login, the empty
    // labels and the removed files all have to happen at once; only the registration waits.
    EXPECT_EQ(google.calls.back(), "SignOut");
    EXPECT_EQ(Prefs::GetInt(PrefKeys::LoginSuccess), 0);
    EXPECT_FALSE(SignedInShown());
    EXPECT_TRUE(settings->loginBtns->activeSelf());
    EXPECT_EQ(settings->profileName->text, "");
    EXPECT_EQ(settings->profileEmail->text, "");
    for (const char* name : {"user.json", "QuizPack.json", "StoreData.json", "animals.json"})
        EXPECT_FALSE(Files::Exists(dataDir() / name)) << name;
    EXPECT_TRUE(Files::Exists(dataDir() / "keep.txt"));
    EXPECT_TRUE(loading->loadingOject->activeSelf());
    // 1.0 s later the registration controller looks for a user, finds none and registers.
    loop().RunFrames(59);
    // After 59 frames it must not be scheduled yet; the 60th completes the 1.0 s. IsInvoking tells
    // that the call is waiting, not that it has run.
    EXPECT_FALSE(Platform::IsInvoking(&users, "UserRegister"));
    loop().RunFrames(1);
    EXPECT_TRUE(Platform::IsInvoking(&users, "UserRegister"));
}

TEST_F(SettingsViewTest, TheLinksOpenTheirSettingsAddresses) {
    Platform::DeviceRecorder device;
    // A reference, so the addresses written here land in the settings the view reads.
    auto& current = QuizCore::GameSettings::Current();
    current.quizOfTheDayUrl = "http://pages.test/quiz.html";
    current.storePageUrl = "http://pages.test/store.html";
    current.privacyPolicyUrl = "http://pages.test/privacy.html";
    current.termsOfUseUrl = "http://pages.test/terms.html";
    current.shareText = "Play Marlowen with me: http://pages.test/get";
    settings->QuizOfTheDayClickEvent();
    settings->RateClickEvent();
    EXPECT_EQ(Prefs::GetInt(PrefKeys::AppRated), 1) << "the score's rate screen asks no more";
    settings->PrivacyPolicyClickEvent();
    settings->TermsOfUseClickEvent();
    // The addresses are compared in the order of the clicks. Sharing comes afterwards and is
    // recorded apart, under Shares.
    EXPECT_EQ(device.OpenedUrls(),
              (std::vector<std::string>{current.quizOfTheDayUrl, current.storePageUrl,
                                        current.privacyPolicyUrl, current.termsOfUseUrl}));
    settings->ShareClickEvent();
    ASSERT_EQ(device.Shares().size(), 1u);
    EXPECT_EQ(device.Shares()[0].title, "Marlowen");
    EXPECT_EQ(device.Shares()[0].text, current.shareText);
    EXPECT_TRUE(settings->shareNotice->activeSelf());
    // Five clicks leave three events: the privacy and terms links report nothing, and the
    // whole-file comparison would catch it if they did.
    EXPECT_EQ(Analytics(),
              "{\"event\":\"Settings\",\"parameters\":{\"Quiz_of_the_day\":1.0}}\n"
              "{\"event\":\"Settings\",\"parameters\":{\"Rate_App\":1.0}}\n"
              "{\"event\":\"Settings\",\"parameters\":{\"Share_App\":1.0}}\n");
    // One tap for each of the five clicks, the share included.
    EXPECT_EQ(std::count(player.played().begin(), player.played().end(), "tap_open.wav"), 5);
}

}  // namespace
