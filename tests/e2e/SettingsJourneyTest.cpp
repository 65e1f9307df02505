// The settings screen as a player meets it, against the real server: reached from the pack list,
// its switches and links, the sign-in sheet, signing up and in, signing out into a fresh game, the
// same account found again from a second device, and the signed-in name shown again after a
// restart.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "e2e/ServerGameTest.h"
#include "engage/LinkOpener.h"
#include "engage/SettingsView.h"
#include "net/LocalSignIn.h"
#include "net/NetworkController.h"
#include "net/SignInSheet.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/input/TextField.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "platform/testing/DeviceRecorder.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"

namespace {

using Platform::Files;

class SettingsJourneyTest : public Testing::ServerGameTest {
  protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        TutorialDone();
    }

    bool SettingsUp() const {
        return app_->settings().IsVisible() && app_->settings().InputActive() &&
               !app_->loading().loadingOject->activeSelf();
    }
    // Taps the first object of that name anywhere in the scene that a tap at its centre reaches;
    // one hidden or covered is left alone (the tap would land on whatever is shown there).
    bool TapShown(std::string_view name) {
        for (std::size_t i = 0; i < app_->scene().rootCount(); ++i) {
            Platform::GameObject* found = app_->scene().GetRoot(i).FindInDescendants(name);
            if (found && app_->scene().Input().HitTest(found->WorldCentre()) == found)
                return Tap(*found);
        }
        return false;
    }
    void OpenSettings() {
        ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 8)) << "the pack list never came";
        ASSERT_TRUE(app_->packList().settingsButton->activeSelf());
        // A first day's reward comes up over the pack list: collected, it goes.
        TapShown("Collect");
        // One tap that opens it: RunUntil asks once more after the answer it waited for.
        bool opened = false;
        ASSERT_TRUE(
            RunUntil([&] { return opened = opened || Tap(*app_->packList().settingsButton); }, 10));
        ASSERT_TRUE(RunUntil([this] { return SettingsUp(); }, 3)) << "no settings screen";
        app_->RunFor(1.1);
    }
    Platform::GameObject& Named(std::string_view name) {
        for (std::size_t i = 0; i < app_->scene().rootCount(); ++i) {
            if (auto* found = app_->scene().GetRoot(i).FindInDescendants(name)) return *found;
        }
        ADD_FAILURE() << "no " << name;
        return app_->scene().GetRoot(0);
    }
    QuizController::SignInSheet& Sheet() {
        return *app_->scene().Find("SignInSheet")->GetComponent<QuizController::SignInSheet>();
    }
    // Taps the field's box and types into it.
    void Type(Platform::TextField& field, const std::string& text) {
        ASSERT_TRUE(Tap(field.gameObject()));
        ASSERT_TRUE(field.focused());
        field.TypeText(text);
    }
    bool SignedIn() const {
        const auto& settings = app_->settings();
        return settings.logOutBtn->activeSelf() && !settings.loginBtns->activeSelf() &&
               !app_->loading().loadingOject->activeSelf();
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(log_.begin(), log_.end(), line));
    }
};

TEST_F(SettingsJourneyTest, TheSettingsScreenOpensFromThePackListAndLeadsBack) {
    Platform::DeviceRecorder device;
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    QuizView::SettingsView& settings = app.settings();
    EXPECT_EQ(settings.scoreTxt->text, "Score : " + std::to_string(QuizCore::UserData::score));
    EXPECT_TRUE(settings.loginBtns->activeSelf());
    EXPECT_FALSE(settings.logOutBtn->activeSelf());
    Shot("settings-signed-out.png");

    // The sound switch mutes and is remembered.
    ASSERT_TRUE(Tap(settings.soundToggle->gameObject()));
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::IsSound), 1);

    // Reduced motion: off by default, on from the tap, for the tweens of the whole game.
    ASSERT_NE(settings.motionToggle, nullptr);
    EXPECT_FALSE(settings.motionToggle->isOn());
    EXPECT_FALSE(app.loop().GetTweens().ReducedMotion());
    ASSERT_TRUE(Tap(settings.motionToggle->gameObject()));
    EXPECT_TRUE(app.loop().GetTweens().ReducedMotion());
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::ReducedMotion), 1);
    Shot("settings-reduced-motion.png");

    // The links go to the desktop's handler, each to its own address.
    const auto& current = QuizCore::GameSettings::Current();
    const struct {
        const char* button;
        std::string url;
    } links[] = {
        {"QuizOfTheDay", current.quizOfTheDayUrl},
        {"Rate", current.storePageUrl},
        {"Privacy", current.privacyPolicyUrl},
        {"Terms", current.termsOfUseUrl},
        {"Contact", "mailto:" + current.supportEmail + "?subject=Tessaly&body=Hi%20Support"},
    };
    for (const auto& link : links) {
        Platform::GameObject* button = settings.gameObject().FindInDescendants(link.button);
        ASSERT_NE(button, nullptr) << link.button;
        ASSERT_TRUE(Tap(*button)) << link.button;
        EXPECT_EQ(device.LastOpenedUrl(), link.url) << link.button;
    }

    // On a desktop with no handler for links each one says so, and its address waits on the
    // clipboard.
    device.noHandler = true;
    for (const auto& link : links) {
        SCOPED_TRACE(link.button);
        ASSERT_TRUE(Tap(*settings.gameObject().FindInDescendants(link.button)));
        ASSERT_TRUE(RunUntil(
            [this] { return app_->modal().IsVisible() && app_->modal().InputActive(); }, 2));
        EXPECT_EQ(app.modal().txtDescription->text,
                  std::string(QuizView::LinkOpener::NoHandlerMessage) + link.url);
        EXPECT_EQ(device.LastCopiedText(), link.url);
        if (std::string(link.button) == "Privacy") Shot("settings-link-not-opened.png");
        ASSERT_TRUE(Tap(*app.modal().txtAction->gameObject().parent()));
        ASSERT_TRUE(RunUntil([this] { return !app_->modal().IsVisible(); }, 2));
    }
    device.noHandler = false;

    // Share: the text goes to the clipboard and a notice says so for a moment.
    Platform::GameObject& notice = *settings.shareNotice;
    EXPECT_FALSE(notice.activeSelf());
    ASSERT_TRUE(Tap(*settings.gameObject().FindInDescendants("Share")));
    EXPECT_EQ(device.LastSharedText(), current.shareText);
    app.RunFor(0.1);
    EXPECT_TRUE(notice.activeSelf());
    Shot("settings-share-notice.png");
    app.RunFor(QuizView::SettingsView::ShareNoticeSeconds);
    EXPECT_FALSE(notice.activeSelf());

    // Back to the pack list.
    ASSERT_TRUE(Tap(*settings.gameObject().FindInDescendants("Back")));
    EXPECT_TRUE(RunUntil([this] { return PackListUp() && !app_->settings().IsVisible(); }, 2));
}

TEST_F(SettingsJourneyTest, ReducedMotionFromTheSettingsFileHoldsFromTheFirstFrameUntilChanged) {
    QuizCore::GameSettings::Current().reducedMotion = true;
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    EXPECT_TRUE(app.loop().GetTweens().ReducedMotion()) << "before any screen is shown";
    OpenSettings();
    QuizView::SettingsView& settings = app.settings();
    EXPECT_TRUE(settings.motionToggle->isOn());
    ASSERT_TRUE(Tap(settings.motionToggle->gameObject()));
    EXPECT_FALSE(app.loop().GetTweens().ReducedMotion()) << "the player's choice wins";
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::ReducedMotion), 2);
    QuizCore::GameSettings::Current().reducedMotion = false;
}

// A player typing through an input method sees what it composes in the field, at the caret,
// before the input method commits it.
TEST_F(SettingsJourneyTest, AnInputMethodsCompositionShowsInTheSignInSheetsField) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    ASSERT_TRUE(Tap(Named("Google")));
    app.RunFor(0.2);
    QuizController::SignInSheet& sheet = Sheet();
    ASSERT_TRUE(Tap(Named("Switch")));
    Type(*sheet.nameField, "Ada ");
    // Pinyin, as an input method shows it while the player picks the characters.
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "ni'hao", sizeof editing.edit.text);
    editing.edit.start = 6;
    Platform::TextField::HandleEvent(editing);
    app.RunFor(0.1);
    const std::string shown = std::string("Ada ") + Platform::TextField::CompositionOpen +
                              "ni'hao|" + Platform::TextField::CompositionClose;
    EXPECT_EQ(sheet.nameField->label->text, shown);
    EXPECT_EQ(sheet.nameField->text(), "Ada ");
    Shot("sign-in-sheet-composing.png");
    SDL_Event commit{};
    commit.type = SDL_TEXTINPUT;
    SDL_strlcpy(commit.text.text, "Nihao", sizeof commit.text.text);
    Platform::TextField::HandleEvent(commit);
    EXPECT_EQ(sheet.nameField->text(), "Ada Nihao");
}

TEST_F(SettingsJourneyTest, SignUpSignOutAndTheSameAccountOnASecondDevice) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    const std::string guest = QuizCore::UserData::id;
    ASSERT_FALSE(guest.empty());

    // Google: the sheet opens over the settings screen; Create account shows the name field.
    ASSERT_TRUE(Tap(Named("Google")));
    app.RunFor(0.2);
    QuizController::SignInSheet& sheet = Sheet();
    ASSERT_TRUE(sheet.IsOpen());
    EXPECT_FALSE(sheet.nameRow->activeSelf());
    ASSERT_TRUE(Tap(Named("Switch")));
    EXPECT_TRUE(sheet.nameRow->activeSelf());
    EXPECT_EQ(sheet.title->text, "Create account");
    Type(*sheet.nameField, "Ada Lovelace");
    sheet.nameField->PressKey(Platform::TextField::Key::Tab);
    ASSERT_TRUE(sheet.emailField->focused());
    // A long address scrolls inside its box: its end, where the caret is, stays in sight.
    const std::string longAddress = "augusta.ada.king.countess.of.lovelace@analytical-engine.org";
    sheet.emailField->TypeText(longAddress);
    app.RunFor(0.1);
    const std::string shown = sheet.emailField->label->text;
    EXPECT_LT(shown.size(), longAddress.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 5), ".org|") << shown;
    Shot("sign-in-sheet-long-address.png");
    // Ctrl+A and the new address replaces it.
    sheet.emailField->PressKey(Platform::TextField::Key::SelectAll);
    sheet.emailField->TypeText("ada@example.com");
    EXPECT_EQ(sheet.emailField->text(), "ada@example.com");
    sheet.emailField->PressKey(Platform::TextField::Key::Tab);
    ASSERT_TRUE(sheet.passwordField->focused());
    sheet.passwordField->TypeText("correct horse");
    // The password shows as one bullet a character.
    std::string bullets;
    for (int i = 0; i < 13; ++i) bullets += Platform::TextField::Bullet;
    EXPECT_EQ(sheet.passwordField->Shown().substr(0, bullets.size()), bullets);
    EXPECT_EQ(sheet.passwordField->text(), "correct horse");
    app.RunFor(0.1);
    Shot("sign-in-sheet.png");

    // Enter creates the account; the guest becomes it and the catalogue is fetched again.
    const int fetches = Count("ResponseTotalPacks");
    sheet.passwordField->PressKey(Platform::TextField::Key::Enter);
    ASSERT_TRUE(RunUntil([this] { return SignedIn(); }, 10)) << "never signed in";
    ASSERT_TRUE(RunUntil([&] { return Count("ResponseTotalPacks") > fetches; }, 5));
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::LoginSuccess), 2);
    EXPECT_EQ(QuizCore::UserData::id, guest);
    EXPECT_FALSE(app.catalogue().yourPackParent->children().empty());
    const int coins = QuizCore::UserData::coins;
    const int score = QuizCore::UserData::score;
    // The sign-in is remembered for the silent sign-in, readable by the user only.
    const auto tokens = dataDir() / QuizController::LocalSignIn::TokenFile;
    ASSERT_TRUE(Files::Exists(tokens));
    EXPECT_EQ(std::filesystem::status(tokens).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    app.RunFor(1.0);
    Shot("settings-signed-in.png");

    // Sign out: the question, then a fresh guest.
    ASSERT_TRUE(Tap(Named("SignOut")));
    app.RunFor(0.6);
    EXPECT_EQ(app.modal().txtDescription->text, "This will reset the game to the beginning.");
    Shot("settings-sign-out-question.png");
    ASSERT_TRUE(Tap(app.modal().txtAction->gameObject()));
    ASSERT_TRUE(RunUntil(
        [&] {
            return QuizCore::UserData::id != guest && !QuizCore::UserData::id.empty() &&
                   !app_->loading().loadingOject->activeSelf();
        },
        10))
        << "no fresh guest";
    EXPECT_TRUE(app.settings().loginBtns->activeSelf());
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::LoginSuccess), 0);
    EXPECT_FALSE(Files::Exists(tokens));
    app_.reset();

    // A second device: its own data directory and device identifier.
    Testing::TempDir second;
    Platform::Prefs::Close();
    Files::SetDataDir(second.path());
    ASSERT_TRUE(Platform::Prefs::Open((second.path() / "prefs.db").string()));
    Platform::StaticState::ResetAll();
    QuizCore::GameSettings::Current().deviceIdentifier = "second-device";
    Platform::Prefs::SetInt(QuizCore::PrefKeys::AppOpen, 1);
    App::GameApp& device = Start();
    ASSERT_TRUE(device.Ready());
    OpenSettings();
    EXPECT_EQ(Platform::Device::UniqueIdentifier(), "second-device");
    EXPECT_NE(QuizCore::UserData::id, guest);
    ASSERT_TRUE(Tap(Named("Facebook")));
    app_->RunFor(0.2);
    QuizController::SignInSheet& again = Sheet();
    ASSERT_TRUE(again.IsOpen());
    Type(*again.emailField, "ada@example.com");
    Type(*again.passwordField, "wrong horse");
    again.passwordField->PressKey(Platform::TextField::Key::Enter);
    ASSERT_TRUE(RunUntil(
        [&] {
            return !again.message->text.empty() &&
                   again.message->text.find("...") == std::string::npos;
        },
        5));
    EXPECT_EQ(again.message->text, "Wrong e-mail address or password.");
    EXPECT_TRUE(again.IsOpen());
    // The account's next try waits out the slowdown (the server keeps real time).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    again.passwordField->SetText("correct horse");
    ASSERT_TRUE(Tap(*again.submitButton->gameObject().parent()->FindInDescendants("Submit")));
    ASSERT_TRUE(RunUntil([this] { return SignedIn(); }, 10)) << again.message->text;
    EXPECT_EQ(QuizCore::UserData::id, guest);
    EXPECT_EQ(QuizCore::UserData::coins, coins);
    EXPECT_EQ(QuizCore::UserData::score, score);
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::LoginSuccess), 1);
    app_.reset();
    Platform::Prefs::Close();
    Files::SetDataDir(dataDir());
    ASSERT_TRUE(Platform::Prefs::Open((dataDir() / "prefs.db").string()));
}

TEST_F(SettingsJourneyTest,
       CoinsEarnedOfflineGoWithTheGuestIntoTheAccountAndOfflineNothingSwitches) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    const std::string guest = QuizCore::UserData::id;
    // Sixty coins the server has not seen: earned while offline, never posted.
    app.gameplay().UpdateCoins(60);
    const int earned = QuizCore::UserData::coins;
    ASSERT_NE(ServerScalar("SELECT coins FROM users WHERE id = " + guest), earned);

    ASSERT_TRUE(Tap(Named("Google")));
    app.RunFor(0.2);
    QuizController::SignInSheet& sheet = Sheet();
    ASSERT_TRUE(Tap(Named("Switch")));
    Type(*sheet.nameField, "Grace Hopper");
    Type(*sheet.emailField, "grace@example.com");
    Type(*sheet.passwordField, "compiler one");
    sheet.passwordField->PressKey(Platform::TextField::Key::Enter);
    ASSERT_TRUE(RunUntil([this] { return SignedIn(); }, 10)) << "never signed in";
    EXPECT_EQ(QuizCore::UserData::coins, earned) << "the account took the guest's coins";
    EXPECT_EQ(ServerScalar("SELECT coins FROM users WHERE id = " + QuizCore::UserData::id), earned);
    app.RunFor(1.0);

    // Offline, signing out would leave the account's last coins behind: it does not happen.
    app.gameplay().UpdateCoins(5);
    ASSERT_TRUE(Tap(Named("SignOut")));
    app.RunFor(0.6);
    NetworkController::isDisconnect = true;
    ASSERT_TRUE(Tap(app.modal().txtAction->gameObject()));
    app.RunFor(0.6);
    EXPECT_EQ(app.modal().txtDescription->text, QuizView::SettingsView::CoinsNotSavedMessage);
    EXPECT_TRUE(SignedIn());
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::LoginSuccess), 2);
    Shot("settings-coins-not-saved.png");
}

TEST_F(SettingsJourneyTest, TheNameAndAddressOfASignInOnAGuestDeviceShowAgainAfterARestart) {
    App::GameApp& app = Start();
    ASSERT_TRUE(app.Ready());
    OpenSettings();
    const std::string guest = QuizCore::UserData::id;

    ASSERT_TRUE(Tap(Named("Google")));
    app.RunFor(0.2);
    QuizController::SignInSheet& sheet = Sheet();
    ASSERT_TRUE(sheet.IsOpen());
    ASSERT_TRUE(Tap(Named("Switch")));
    Type(*sheet.nameField, "Ada Lovelace");
    Type(*sheet.emailField, "ada@example.com");
    Type(*sheet.passwordField, "correct horse");
    const int fetches = Count("ResponseTotalPacks");
    sheet.passwordField->PressKey(Platform::TextField::Key::Enter);
    ASSERT_TRUE(RunUntil([this] { return SignedIn(); }, 10)) << "never signed in";
    ASSERT_TRUE(RunUntil([&] { return Count("ResponseTotalPacks") > fetches; }, 5));
    // The guest itself became the account, with the name the sheet gave.
    EXPECT_EQ(QuizCore::UserData::id, guest);
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& line) {
        return line.find(R"("Message":"Account linked")") != std::string::npos &&
               line.find(R"j("name":"(hidden)")j") != std::string::npos;
    })) << "the server linked the guest and named the account";
    EXPECT_TRUE(std::none_of(log_.begin(), log_.end(), [](const std::string& line) {
        return line.find("Ada Lovelace") != std::string::npos ||
               line.find("ada@example.com") != std::string::npos;
    })) << "the log holds the player's name or address";

    // What user.json and the screen hold, now and after the next start: the file keeps the
    // user but never the name or the address; the screen shows both all the same.
    const auto check = [&](const char* when) {
        const auto text = Files::ReadAll(dataDir() / "user.json");
        ASSERT_TRUE(text) << when;
        const auto user = nlohmann::json::parse(*text);
        EXPECT_EQ(user["data"]["id"], guest) << when;
        EXPECT_EQ(user["data"]["name"], "") << when;
        EXPECT_EQ(user["data"]["email"], "") << when;
        const QuizView::SettingsView& settings = app_->settings();
        ASSERT_NE(settings.profileName, nullptr);
        ASSERT_NE(settings.profileEmail, nullptr);
        EXPECT_EQ(settings.profileName->text, "Ada Lovelace") << when;
        EXPECT_EQ(settings.profileEmail->text, "ada@example.com") << when;
    };
    EXPECT_EQ(QuizCore::UserData::name, "Ada Lovelace");
    check("signed in");

    // The next start: a new process reads user.json and remembers the Google sign-in.
    app_.reset();
    Platform::Prefs::Close();
    Platform::StaticState::ResetAll();
    ASSERT_TRUE(Platform::Prefs::Open((dataDir() / "prefs.db").string()));
    ASSERT_EQ(QuizCore::UserData::name, "");
    App::GameApp& again = Start();
    ASSERT_TRUE(again.Ready());
    OpenSettings();
    ASSERT_TRUE(RunUntil([this] { return SignedIn(); }, 5)) << "the sign-in was not remembered";
    check("after the next start");
}

}  // namespace
