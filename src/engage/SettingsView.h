#pragma once
// The settings screen, reached from the pack list: sound and notification switches, Facebook and
// Google sign-in, sign-out (which starts the game over), the quiz-of-the-day, store, privacy and
// terms pages, sharing, the support e-mail, the score and the language the game speaks.
#include <functional>
#include <string>
#include <string_view>

#include "platform/loop/Event.h"
#include "platform/loop/StaticState.h"
#include "ui/UIView.h"

namespace Platform {
class GameObject;
class Image;
class Text;
class Toggle;
}  // namespace Platform
namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class SettingsView : public UIToolkit::UI::UIView {
  public:
    SettingsView() = default;
    SettingsView(const SettingsView&) = delete;
    ~SettingsView() override;

    static SettingsView* instance;

    static constexpr double EnableEventsDelay = 1.0;
    static constexpr double CheckLoginDelay = 2.0;
    static constexpr double NewUserDataDelay = 1.0;
    static constexpr double ShareNoticeSeconds = 2.5;
    static constexpr const char* SignOutMessage = "This will reset the game to the beginning.";
    // A sign-in or sign-out that would leave coins behind unposted does not happen.
    static constexpr const char* CoinsNotSavedMessage =
        "Your coins could not be saved. Please try again when you're online.";
    static constexpr const char* ShareTitle = "Marlowen";
    static constexpr const char* ShareNoticeText = "Share text copied to the clipboard";
    static constexpr int LoginNone = 0;
    static constexpr int LoginFacebook = 1;
    static constexpr int LoginGoogle = 2;

    // Scene values.
    UIToolkit::UI::UISegue* segueQuizPacksView = nullptr;
    Platform::Toggle* soundToggle = nullptr;
    Platform::Toggle* notificationToggle = nullptr;
    // On: slides, flights and pulses are shown as fades.
    Platform::Toggle* motionToggle = nullptr;
    Platform::Text* scoreTxt = nullptr;
    // The chosen language's name, in that language, on the row that changes it.
    Platform::Text* languageTxt = nullptr;
    Platform::GameObject* loginBtns = nullptr;
    Platform::GameObject* logOutBtn = nullptr;
    // The signed-in user's name and e-mail address, over the sign-out button; may be none.
    Platform::Text* profileName = nullptr;
    Platform::Text* profileEmail = nullptr;
    Platform::Image* blackImgObj = nullptr;
    // The short notice that the share text is on the clipboard.
    Platform::GameObject* shareNotice = nullptr;

    void ViewCreated() override;
    void Start() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;

    void BackClickEvent();
    void SoundToggleEvent(bool on);
    void NotificationToggleEvent(bool on);
    void MotionToggleEvent(bool on);
    // The next of the game's languages: its texts and the pack list follow at once.
    void LanguageClickEvent();
    void FacebookClickEvent();
    void GoogleClickEvent();
    void LogOutClickEvent();
    void QuizOfTheDayClickEvent();
    void RateClickEvent();
    void ShareClickEvent();
    void ContactClickEvent();
    void PrivacyPolicyClickEvent();
    void TermsOfUseClickEvent();

    void ScoreUpdateEvent(int totalScore);
    void BlackFadeIn(float value);
    void BlackFadeOut(float value);
    void CheckLoginOrNot();
    void DownLoadNewUserData();
    void EnableEvents();

    // "mailto:" + address + "?subject=" + Encode("Tessaly") + "&body=" + Encode("Hi Support").
    static std::string ContactAddress(std::string_view supportEmail);
    // URL encoding of the UTF-8 text, every "+" of the result then written as "%20".
    static std::string Encode(std::string_view text);
    // Whether motion is reduced: the player's choice on this screen once made ("ReducedMotion"
    // 1 or 2), else marlowen.json's reducedMotion.
    static bool ReducedMotionWanted();

  private:
    void SignedIn(int kind);
    void SendSocialLogin(int kind);
    // Runs `then` once the balance of the user of this moment is on the server; otherwise
    // says so and runs nothing.
    void BeforeSwitch(std::function<void()> then);
    void SignOut();
    void ShowSignedIn(bool signedIn);
    void ResetGame();
    Platform::Event<int>::Handle scoreHandle_ = 0;
    Platform::Event<float>::Handle fadeInHandle_ = 0;
    Platform::Event<float>::Handle fadeOutHandle_ = 0;
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizView
