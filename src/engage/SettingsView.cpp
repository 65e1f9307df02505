/*
 * Runs the settings screen: sound, motion and language choices take effect at once, links go to
 * LinkOpener, and the player signs in or out. An account change first passes through BeforeSwitch,
 * which posts the balance and goes on only if that worked. A sign-in then fetches the packs again,
 * while a sign-out deletes the save files and has a new user fetched. Events and delayed calls
 * capture this, so OnDestroy removes and cancels them. Other controllers are reached through
 * static instances that may be null.
 */
#include "engage/SettingsView.h"

#include <cstdio>
#include <string>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/GameLanguage.h"
#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "core/UserSocialData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/LinkOpener.h"
#include "net/FBcontroller.h"
#include "net/GoogleSignInManager.h"
#include "net/SocialLoginController.h"
#include "net/UserController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "platform/sdk/Device.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"
#include "ui/DarkOverlay.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace QuizView {

using Platform::Log;
using Platform::Prefs;
using QuizController::GameplayController;
using QuizController::GoogleSignInManager;
using QuizController::QuizPacksController;
using QuizController::SocialLoginController;
using QuizCore::GameSettings;
using QuizCore::PrefKeys;
using QuizCore::Translations;

SettingsView* SettingsView::instance = nullptr;

const Platform::StaticState::Reset SettingsView::registered{&SettingsView::Reset};

void SettingsView::Reset() {
    instance = nullptr;
}

namespace {

// Takes the sound as a member pointer, so the test for a missing audio controller stands in one
// place.
void Sound(void (AudioController::*play)()) {
    if (AudioController::instance) (AudioController::instance->*play)();
}

void Analytics(const char* parameter, const char* value) {
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventCalled("Settings", parameter, value);
}

// The numeric overload; plain clicks pass 1.0 to reach it, while toggles and the language pass
// text to the other one.
void Analytics(const char* parameter, double value) {
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventCalled("Settings", parameter, value);
}

void Open(const std::string& url) {
    LinkOpener::Open(url);
}

}  // namespace

SettingsView::~SettingsView() {
    Platform::StaticState::Release(instance, this);
}

void SettingsView::ViewCreated() {
    Platform::StaticState::Claim(instance, this);
}

void SettingsView::Start() {
    scoreHandle_ =
        GameplayController::scoreUpdate.Add([this](int score) { ScoreUpdateEvent(score); });
    fadeInHandle_ = ActionEvents::OnFadeInEvent.Add([this](float s) { BlackFadeIn(s); });
    fadeOutHandle_ = ActionEvents::OnFadeOutEvent.Add([this](float s) { BlackFadeOut(s); });
    Platform::Invoke(this, "CheckLoginOrNot", CheckLoginDelay, [this] { CheckLoginOrNot(); });
    // The stored value is inverted: 1 means sounds off, and 0 means on. EnableSounds likewise
    // takes true for off, matching SoundToggleEvent. The toggle is set without notifying, since
    // the event would play a tap and write the preference again.
    if (Prefs::GetInt(PrefKeys::IsSound) == 1) {
        if (soundToggle) soundToggle->SetIsOnWithoutNotify(false);
        if (AudioController::instance) AudioController::instance->EnableSounds(true);
    }
    if (motionToggle) motionToggle->SetIsOnWithoutNotify(ReducedMotionWanted());
    if (languageTxt) languageTxt->text = QuizCore::GameLanguage::NameOf(Translations::Language());
    ScoreUpdateEvent(QuizCore::UserData::score);
    if (shareNotice) shareNotice->SetActive(false);
}

// Three states: 1 is reduced motion chosen, 2 is full motion chosen, and other values mean the
// player has made no choice, so the deployment's setting decides.
bool SettingsView::ReducedMotionWanted() {
    switch (Prefs::GetInt(PrefKeys::ReducedMotion)) {
        case 1:
            return true;
        case 2:
            return false;
        default:
            return GameSettings::Current().reducedMotion;
    }
}

void SettingsView::OnDestroy() {
    // These events are static and outlive the view; a handler left behind would be called with a
    // dangling this.
    GameplayController::scoreUpdate.Remove(scoreHandle_);
    ActionEvents::OnFadeInEvent.Remove(fadeInHandle_);
    ActionEvents::OnFadeOutEvent.Remove(fadeOutHandle_);
    Platform::CancelInvoke(this);
    Platform::StaticState::Release(instance, this);
}

void SettingsView::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    if (GameplayController::instance) GameplayController::instance->EventObjDisable();
    // Undoes the EventObjDisable above after EnableEventsDelay; the two calls belong together.
    Platform::Invoke(this, "EnableEvents", EnableEventsDelay, [this] { EnableEvents(); });
}

void SettingsView::ViewAppeared() {
    UIView::ViewAppeared();
    if (AnalyticsController::instance)
        AnalyticsController::instance->LogEventWithParameter(
            "Screen_Name", {AnalyticsParameter("Settings_View", 1.0)});
}

void SettingsView::ViewWillDissappear() {
    UIView::ViewWillDissappear();
}

void SettingsView::EnableEvents() {
    if (GameplayController::instance) GameplayController::instance->EventObjEnable();
}

void SettingsView::BackClickEvent() {
    if (segueQuizPacksView) segueQuizPacksView->Perform();
    Sound(&AudioController::TapCloseSound);
    Sound(&AudioController::SideCloseSound);
}

// The tap is requested before the switch, so turning sounds off still asks for its click. For on =
// false the preference becomes 1 and EnableSounds gets true.
void SettingsView::SoundToggleEvent(bool on) {
    Sound(&AudioController::TapOpenSound);
    Prefs::SetInt(PrefKeys::IsSound, on ? 0 : 1);
    if (AudioController::instance) AudioController::instance->EnableSounds(!on);
    Analytics("Sound_Effect", on ? "On" : "Off");
}

void SettingsView::NotificationToggleEvent(bool on) {
    Sound(&AudioController::TapOpenSound);
    Analytics("Notification", on ? "On" : "Off");
}

void SettingsView::MotionToggleEvent(bool on) {
    Sound(&AudioController::TapOpenSound);
    // Off is stored as 2 rather than 0, because 0 would read as no choice and hand the decision
    // back to the deployment's setting.
    Prefs::SetInt(PrefKeys::ReducedMotion, on ? 1 : 2);
    // Tweens already running keep the look they started with; the next ones follow.
    Platform::Loop::Current().GetTweens().SetReducedMotion(on);
    Analytics("Reduced_Motion", on ? "On" : "Off");
}

void SettingsView::LanguageClickEvent() {
    Sound(&AudioController::TapOpenSound);
    // One tap moves one language on from the current one; there is no list to pick from.
    const std::string language = QuizCore::GameLanguage::Next(Translations::Language());
    // The labels are matched against the old language's texts first, so this comes before the
    // choice is made.
    Translations::Retranslate(gameObject().scene(), language);
    QuizCore::GameLanguage::Choose(language);
    if (languageTxt) languageTxt->text = QuizCore::GameLanguage::NameOf(language);
    // The labels the screens write themselves follow too.
    ScoreUpdateEvent(QuizCore::UserData::score);
    // ArrangeByLanguage is given no language, so it is called once the new choice stands.
    if (auto* catalogue = QuizController::QuizPacksController::instace)
        catalogue->ArrangeByLanguage();
    Analytics("Language", language.c_str());
}

void SettingsView::FacebookClickEvent() {
    Sound(&AudioController::TapOpenSound);
    if (!FBcontroller::instance) {
        Log::Error("Settings: no Facebook controller");
        return;
    }
    // The answer comes through a callback; a refused or abandoned login changes nothing on this
    // screen.
    FBcontroller::instance->OnLogin([this](bool signedIn) {
        if (signedIn) SignedIn(LoginFacebook);
    });
}

void SettingsView::GoogleClickEvent() {
    Sound(&AudioController::TapOpenSound);
    if (!GoogleSignInManager::instance) {
        Log::Error("Settings: no Google sign-in manager");
        return;
    }
    GoogleSignInManager::instance->OnSignIn([this](bool signedIn) {
        if (signedIn) SignedIn(LoginGoogle);
    });
}

// Shared end of both sign-in ways, with kind as LoginFacebook or LoginGoogle. The kind is stored
// only after the server accepts it, in SendSocialLogin.
void SettingsView::SignedIn(int kind) {
    if (!SocialLoginController::instance) {
        Log::Error("Settings: no social login controller");
        // The chain ends here, so loading is switched off rather than left waiting for an answer.
        if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
        return;
    }
    // The signed-in account replaces this user's data: what it earned goes to the server first
    // (the server merges a guest into the account it signs in to).
    BeforeSwitch([this, kind] { SendSocialLogin(kind); });
}

// Guards a change of account. With no play controller there is no balance to post and the step
// runs at once. Otherwise loading goes on and the step waits for the post: on success it runs with
// loading still on, on failure it is dropped, loading goes off and the player is told, with the
// current account untouched.
void SettingsView::BeforeSwitch(std::function<void()> then) {
    GameplayController* play = GameplayController::instance;
    if (!play) return then();
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(true);
    // The post may answer after this method has returned, so the step is moved into the callback,
    // which then owns it.
    play->PostBalanceBeforeSwitch([then = std::move(then)](bool posted) {
        if (posted) return then();
        if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
        if (ModalView::instance)
            ModalView::instance->DisplayModalView(CoinsNotSavedMessage, "Okay", "", nullptr);
    });
}

void SettingsView::SendSocialLogin(int kind) {
    // Tested again although SignedIn did so, because the balance post lies between and the
    // controller may have gone meanwhile.
    if (!SocialLoginController::instance) return;
    SocialLoginController::instance->SocialLogin([this, kind](bool accepted) {
        if (!accepted) return;
        ShowSignedIn(true);
        // The previous user's packs go before GetTotalPacks asks for the new account's, so the two
        // sets do not mix. The kind is stored in between, and CheckLoginOrNot reads it at the next
        // start.
        if (QuizPacksController::instace) QuizPacksController::instace->DeleteAllPacks();
        Prefs::SetInt(PrefKeys::LoginSuccess, kind);
        if (QuizPacksController::instace) QuizPacksController::instace->GetTotalPacks();
    });
}

void SettingsView::ShowSignedIn(bool signedIn) {
    if (loginBtns) loginBtns->SetActive(!signedIn);
    if (logOutBtn) logOutBtn->SetActive(signedIn);
    // The account's own name and address once the server has sent them, else the sign-in's:
    // user.json keeps neither, so after a restart they come from the remembered sign-in.
    const auto either = [signedIn](const std::string& account, const std::string& social) {
        // With an empty account name and the sign-in name "Ann" this gives "Ann"; with both
        // present the account's wins. Signed out, it gives an empty text, which clears the labels.
        return signedIn ? (account.empty() ? social : account) : std::string();
    };
    if (profileName)
        profileName->text = either(QuizCore::UserData::name, QuizCore::UserSocialData::userName);
    if (profileEmail)
        profileEmail->text = either(QuizCore::UserData::email, QuizCore::UserSocialData::email);
}

void SettingsView::LogOutClickEvent() {
    Sound(&AudioController::TapOpenSound);
    // Signing out needs the player's "Yes", so without a dialog nothing happens.
    if (!ModalView::instance) return;
    ModalView::instance->DisplayModalView(SignOutMessage, "Yes", "No", [this] {
        // The fresh guest replaces the account's data: what it earned goes to the server first.
        BeforeSwitch([this] { SignOut(); });
    });
}

// Facebook is recognised by its live login, Google by the stored kind. With neither, the last
// branch just takes down the loading that BeforeSwitch put up. ResetGame waits for the provider's
// callback, and Facebook's result is ignored there.
void SettingsView::SignOut() {
    if (FBcontroller::instance && FBcontroller::instance->IsFbLogin()) {
        FBcontroller::instance->OnLogout([this](bool) { ResetGame(); });
    } else if (Prefs::GetInt(PrefKeys::LoginSuccess) == LoginGoogle &&
               GoogleSignInManager::instance) {
        GoogleSignInManager::instance->OnSignOut([this] { ResetGame(); });
    } else if (LoadingManager::instance) {
        LoadingManager::instance->EnableLoading(false);
    }
}

// Returns the game to a fresh guest. The stored kind is cleared so that the next start does not
// resume the login, and the save files and packs are gone before the delayed DownLoadNewUserData
// asks for a user. Loading is left on here, since the new data is still to come.
void SettingsView::ResetGame() {
    Prefs::SetInt(PrefKeys::LoginSuccess, LoginNone);
    ShowSignedIn(false);
    QuizCore::RunReader("SignOut", [] { SaveFile::DeleteAllJsonFiles(); });
    if (QuizPacksController::instace) QuizPacksController::instace->DeleteAllPacks();
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(true);
    Platform::Invoke(this, "DownLoadNewUserData", NewUserDataDelay,
                     [this] { DownLoadNewUserData(); });
}

void SettingsView::DownLoadNewUserData() {
    if (QuizController::UserController::instace)
        QuizController::UserController::instace->CheckUserAlreadyPlayed();
}

// Restores the signed-in look after a start. Facebook must still report a live login; Google is
// asked to sign in silently and answers later. If neither confirms, the labels and buttons stay as
// they were. No balance is posted and no packs are deleted, because the account has not changed.
void SettingsView::CheckLoginOrNot() {
    const int kind = Prefs::GetInt(PrefKeys::LoginSuccess);
    if (kind == LoginFacebook && FBcontroller::instance && FBcontroller::instance->IsFbLogin()) {
        ShowSignedIn(true);
    } else if (kind == LoginGoogle && GoogleSignInManager::instance) {
        GoogleSignInManager::instance->OnSignInSilently([this](bool signedIn) {
            if (signedIn) ShowSignedIn(true);
        });
    }
}

void SettingsView::QuizOfTheDayClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Open(GameSettings::Current().quizOfTheDayUrl);
    Analytics("Quiz_of_the_day", 1.0);
}

void SettingsView::RateClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Analytics("Rate_App", 1.0);
    Open(GameSettings::Current().storePageUrl);
    Platform::Prefs::SetInt(QuizCore::PrefKeys::AppRated, 1);
}

void SettingsView::ShareClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Platform::Device::Share(ShareTitle, GameSettings::Current().shareText);
    if (shareNotice) {
        shareNotice->SetActive(true);
        // Scheduled only when the notice exists, which is why the callback uses the pointer
        // without a test. OnDestroy cancels it if the view goes first.
        Platform::Invoke(this, "HideShareNotice", ShareNoticeSeconds,
                         [this] { shareNotice->SetActive(false); });
    }
    Analytics("Share_App", 1.0);
}

void SettingsView::ContactClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Open(ContactAddress(GameSettings::Current().supportEmail));
}

void SettingsView::PrivacyPolicyClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Open(GameSettings::Current().privacyPolicyUrl);
}

void SettingsView::TermsOfUseClickEvent() {
    Sound(&AudioController::TapOpenSound);
    Open(GameSettings::Current().termsOfUseUrl);
}

// Also called by Start and after a language change, since the label is composed here and not
// matched by Retranslate. Only the prefix is translated: a score of 120 reads "Score : 120" where
// the text has no translation.
void SettingsView::ScoreUpdateEvent(int totalScore) {
    if (scoreTxt) scoreTxt->text = QuizCore::Tr("Score : ") + std::to_string(totalScore);
}

void SettingsView::BlackFadeIn(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeIn(blackImgObj->gameObject(), value);
}

void SettingsView::BlackFadeOut(float value) {
    if (blackImgObj) UIToolkit::UI::DarkOverlay::FadeOut(blackImgObj->gameObject(), value);
}

// Works in two passes. "Hi +1" first becomes "Hi+%2B1" and then "Hi%20%2B1": a real plus is
// already "%2B" after the first pass, so the second changes nothing but blanks. Text outside ASCII
// is escaped byte by byte, so a two-byte UTF-8 letter yields two escapes.
std::string SettingsView::Encode(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative, print as FFFFFFC3 and be
        // cut to "%FF"; the cast keeps it at two digits.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '*';
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    // The mail programs read "+" literally, so the form encoding's blank is spelt out.
    std::string spelt;
    for (const char ch : out) {
        if (ch == '+') {
            spelt += "%20";
        } else {
            spelt += ch;
        }
    }
    return spelt;
}

// Only subject and body are encoded; the support address goes in as configured, so it must already
// be fit for a link.
std::string SettingsView::ContactAddress(std::string_view supportEmail) {
    return "mailto:" + std::string(supportEmail) + "?subject=" + Encode("Tessaly") +
           "&body=" + Encode("Hi Support");
}

}  // namespace QuizView
