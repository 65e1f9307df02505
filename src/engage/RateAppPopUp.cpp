/*
 * Drives a rate screen of three panels and decides when the score brings it on. CheckScoreForPopUp
 * picks a threshold and Offer performs the segue and marks that threshold as used in the
 * preferences. Once shown, the screen starts on the question panel; yes leads to the store panel,
 * no to the e-mail panel, and following either link dismisses the screen.
 */
#include "engage/RateAppPopUp.h"

#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/ReviewAndRatePopUp.h"
#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/GameObject.h"
#include "platform/store/Prefs.h"
#include "ui/UISegue.h"

using QuizCore::PrefKeys;

RateAppPopUp* RateAppPopUp::instance = nullptr;

const Platform::StaticState::Reset RateAppPopUp::registered{&RateAppPopUp::Reset};

void RateAppPopUp::Reset() {
    instance = nullptr;
}

void RateAppPopUp::ViewCreated() {
    Platform::StaticState::Claim(instance, this);
}

void RateAppPopUp::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void RateAppPopUp::ViewWillAppear(UIToolkit::UI::UIView* sourceView) {
    (void)sourceView;
    // The panels keep their state between visits, so the question panel is brought back before the
    // screen shows.
    ShowPopup();
}

void RateAppPopUp::ViewAppeared() {
    SetInputActive(true);
    if (AnalyticsController::instance) {
        AnalyticsController::instance->LogEventWithParameter(
            "Screen_Name", {AnalyticsParameter("RateApp_View", 1.0)});
    }
}

void RateAppPopUp::ViewWillDissappear() {
    SetInputActive(false);
}

void RateAppPopUp::ShowPopup() {
    if (ratePopup) ratePopup->SetActive(true);
    if (rateShowPopup) rateShowPopup->SetActive(false);
    if (emailPopUp) emailPopUp->SetActive(false);
}

// Thresholds are tried from the lowest up, and a used one falls through to the next. With a score
// of 120 and nothing used, the first call offers 50, the second 100, and the third stops at the
// test for 150.
void RateAppPopUp::CheckScoreForPopUp() {
    const int score = QuizCore::UserData::score;
    const auto unused = [](const char* key) { return Platform::Prefs::GetInt(key) == 0; };
    if (score < 50) return;
    if (unused(PrefKeys::RatePopUp50)) return Offer(PrefKeys::RatePopUp50);
    if (score < 100) return;
    if (unused(PrefKeys::RatePopUp100)) return Offer(PrefKeys::RatePopUp100);
    if (score < 150) return;
    if (unused(PrefKeys::RatePopUp149)) return Offer(PrefKeys::RatePopUp149);
    if (score < 200 || !unused(PrefKeys::RatePopUp200)) return;
    Offer(PrefKeys::RatePopUp200);
}

void RateAppPopUp::Offer(const char* key) {
    if (segueRateShow) {
        segueRateShow->Perform();
    } else {
        Platform::Log::Error("CheckScoreForPopUp: the rate screen has no way on");
    }
    // This mark keeps later calls from offering the same threshold again.
    Platform::Prefs::SetInt(key, 1);
}

void RateAppPopUp::RatePopUpYesClickEvent() {
    if (ratePopup) ratePopup->SetActive(false);
    if (rateShowPopup) rateShowPopup->SetActive(true);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
}

void RateAppPopUp::RatePopUpNoClickEvent() {
    if (ratePopup) ratePopup->SetActive(false);
    if (emailPopUp) emailPopUp->SetActive(true);
    if (AudioController::instance) AudioController::instance->TapOpenSound();
}

void RateAppPopUp::OnRateAppClickEvent() {
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    ReviewAndRatePopUp::OpenAddress(ReviewAndRatePopUp::StorePageAddress());
    // Set on the tap itself, since OpenAddress reports no outcome.
    Platform::Prefs::SetInt(PrefKeys::AppRated, 1);
    PopUpDisableClick();
}

void RateAppPopUp::OnEmailClickEvent() {
    ReviewAndRatePopUp::OpenAddress(ReviewAndRatePopUp::MailAddress(FeedbackSubject, FeedbackBody));
    if (AudioController::instance) AudioController::instance->TapOpenSound();
    PopUpDisableClick();
}

void RateAppPopUp::PopUpDisableClick() {
    if (segueRateDismiss) segueRateDismiss->Perform();
}
