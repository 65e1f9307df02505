#pragma once
// The review prompt over the pack list: offered every so many answered questions, it sends the
// player to the game's store page and pays 50 coins when the player comes back to the game; a
// player who has accepted it once is never asked again. Its first panel asks whether the player
// likes the game and leads to the store panel or to the e-mail panel.
#include <string>
#include <string_view>

#include "platform/loop/StaticState.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class GameObject;
}

class ReviewAndRatePopUp : public Platform::Behaviour {
  public:
    static ReviewAndRatePopUp* instance;

    static constexpr int ReviewReward = 50;
    static constexpr double ShowSeconds = 0.7;
    static constexpr double HideSeconds = 0.5;
    static constexpr double ReviewDisableDelay = 0.5;

    // Scene values, the panels.
    Platform::GameObject* ratePopup = nullptr;
    Platform::GameObject* rateShowPopup = nullptr;
    Platform::GameObject* emailPopUp = nullptr;
    Platform::GameObject* reviewPopUp = nullptr;
    // A screen-wide catcher of taps beside the overlay (not scaled with it): shown from the
    // overlay's first frame until it has shrunk away. May be absent.
    Platform::GameObject* blocker = nullptr;
    // Between accepting the review and the game's next regained focus: the reward is due.
    bool isRateClick = false;

    void Awake() override;
    // The overlay starts shrunk to nothing, on its first panel.
    void Start() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    void PopUpShow();
    void ShowPopup();
    void RatePopUpYesClickEvent();
    void RatePopUpNoClickEvent();
    void OnRateAppClickEvent();
    void OnEmailClickEvent();
    void OnReviewClick();
    void CancenReview();
    void ReviewDisable();
    void PopUpDisableClick();

    // The game's store page: the deployment's page where it names one, else the store's
    // "market://details?id=" link of the package.
    static std::string StorePageAddress();
    // "mailto:" + the support address + "?subject=" + escaped subject + "&body=" + escaped body.
    static std::string MailAddress(std::string_view subject, std::string_view body);
    // The text URL-encoded (UTF-8, letters and digits as they are, blanks as "+"), then every
    // "+" written as "%20".
    static std::string MyEscapeURL(std::string_view text);
    // Opens the address with the desktop's handler; one that cannot be opened is logged and
    // nothing else happens.
    static void OpenAddress(const std::string& address);

  private:
    static void Reset();
    static const Platform::StaticState::Reset registered;
};
