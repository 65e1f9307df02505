/*
 * Runs the rate overlay and the review reward. Start shrinks the overlay to nothing and sets its
 * first panel; PopUpShow grows it and PopUpDisableClick shrinks it again. Accepting the review
 * sets isRateClick and opens the store page, and the next regained focus closes the overlay and
 * pays. The static address helpers also serve the rate screen.
 */
#include "engage/ReviewAndRatePopUp.h"

#include "core/GameSettings.h"
#include "core/PrefKeys.h"
#include "engage/AudioController.h"
#include "engage/LinkOpener.h"
#include "engage/SettingsView.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneTweens.h"
#include "platform/sdk/Device.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/ActionEvents.h"

ReviewAndRatePopUp* ReviewAndRatePopUp::instance = nullptr;

const Platform::StaticState::Reset ReviewAndRatePopUp::registered{&ReviewAndRatePopUp::Reset};

void ReviewAndRatePopUp::Reset() {
    instance = nullptr;
}

void ReviewAndRatePopUp::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void ReviewAndRatePopUp::Start() {
    gameObject().localScale = {0, 0, 0};
    if (blocker) blocker->SetActive(false);
    ShowPopup();
}

void ReviewAndRatePopUp::OnDestroy() {
    // The delayed ReviewDisable captures this, so it must not outlive the object.
    Platform::CancelInvoke(this);
    Platform::StaticState::Release(instance, this);
}

void ReviewAndRatePopUp::OnApplicationFocus(bool focused) {
    // Back from the store page the review sent the player to.
    if (!focused || !isRateClick) return;
    // Cleared before paying, so a further focus change finds no reward due and the 50 coins are
    // paid once per accepted review.
    isRateClick = false;
    PopUpDisableClick();
    if (auto* gameplay = QuizController::GameplayController::instance) {
        gameplay->UpdateCoins(ReviewReward);
        gameplay->PostGameCoins();
    } else {
        Platform::Log::Error("ReviewAndRatePopUp: no play controller to pay the review");
    }
}

void ReviewAndRatePopUp::PopUpShow() {
    if (blocker) blocker->SetActive(true);
    Platform::SceneTweens::Scale(gameObject(), 1.0f, ShowSeconds)
        .SetEase(Platform::Ease::InOutCubic);
}

void ReviewAndRatePopUp::ShowPopup() {
    if (ratePopup) ratePopup->SetActive(true);
    if (rateShowPopup) rateShowPopup->SetActive(false);
    if (emailPopUp) emailPopUp->SetActive(false);
}

void ReviewAndRatePopUp::RatePopUpYesClickEvent() {
    if (ratePopup) ratePopup->SetActive(false);
    if (rateShowPopup) rateShowPopup->SetActive(true);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
}

void ReviewAndRatePopUp::RatePopUpNoClickEvent() {
    if (ratePopup) ratePopup->SetActive(false);
    if (emailPopUp) emailPopUp->SetActive(true);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
}

void ReviewAndRatePopUp::OnRateAppClickEvent() {
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    OpenAddress(StorePageAddress());
    // With a review pending the overlay stays up, and OnApplicationFocus closes it when the player
    // returns; without one it closes now.
    if (!isRateClick) PopUpDisableClick();
}

void ReviewAndRatePopUp::OnEmailClickEvent() {
    OpenAddress(MailAddress("Tessaly", "Hi Support"));
    PopUpDisableClick();
}

void ReviewAndRatePopUp::OnReviewClick() {
    Platform::Prefs::SetInt(QuizCore::PrefKeys::ReviewShow, 1);
    // Must be set before OnRateAppClickEvent, which reads it to decide whether the overlay stays
    // open.
    isRateClick = true;
    OnRateAppClickEvent();
    Platform::Invoke(this, "ReviewDisable", ReviewDisableDelay, [this] { ReviewDisable(); });
}

void ReviewAndRatePopUp::CancenReview() {
    PopUpDisableClick();
    // Declining drops a pending reward, so the next focus pays nothing.
    isRateClick = false;
    ActionEvents::FadeOutEvent(0.5f);
    Platform::Invoke(this, "ReviewDisable", ReviewDisableDelay, [this] { ReviewDisable(); });
}

void ReviewAndRatePopUp::ReviewDisable() {
    if (reviewPopUp) reviewPopUp->SetActive(false);
}

void ReviewAndRatePopUp::PopUpDisableClick() {
    Platform::SceneTweens::Scale(gameObject(), 0.0f, HideSeconds)
        .SetEase(Platform::Ease::InOutCubic)
        .OnComplete([this] {
            // The scale is tested again because a PopUpShow may have started growing the overlay
            // meanwhile; the blocker then has to stay.
            if (blocker && gameObject().localScale.x == 0) blocker->SetActive(false);
        });
    ActionEvents::FadeOutEvent(0.5f);
}

std::string ReviewAndRatePopUp::StorePageAddress() {
    const QuizCore::GameSettings& settings = QuizCore::GameSettings::Current();
    if (!settings.storePageUrl.empty()) return settings.storePageUrl;
    return "market://details?id=" + settings.storePackageId;
}

// For example, subject "Tessaly" and body "Hi Support" end the link with
// "?subject=Tessaly&body=Hi%20Support". Escaping keeps a "&" within a text from starting a new
// field.
std::string ReviewAndRatePopUp::MailAddress(std::string_view subject, std::string_view body) {
    return "mailto:" + QuizCore::GameSettings::Current().supportEmail +
           "?subject=" + MyEscapeURL(subject) + "&body=" + MyEscapeURL(body);
}

std::string ReviewAndRatePopUp::MyEscapeURL(std::string_view text) {
    return QuizView::SettingsView::Encode(text);
}

void ReviewAndRatePopUp::OpenAddress(const std::string& address) {
    QuizView::LinkOpener::Open(address);
}
