/*
 * Mirrors the ad network's state onto scene objects by polling it. Awake installs the presenter,
 * which only answers whether there is a card to draw on; the card itself appears at the next Sync,
 * which reads the ad on screen and the current banner. The buttons act on whichever ad is showing
 * when they are clicked, and the card disappears when Sync finds none. Scene pointers may be null,
 * in which case that part is left out.
 */
#include "platform/sdk/HouseAdView.h"

#include "platform/loop/Loop.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/sdk/HouseAdNetwork.h"

namespace Platform {

std::string HouseAdView::CountdownText(const HouseAd& ad) {
    if (ad.kind() != HouseAdKind::Rewarded) return "Sponsored";
    if (ad.HasPaid()) return "Reward earned!";
    return "Reward in " + std::to_string(ad.SecondsLeft());
}

namespace {

// The countdown in the player's words: the fixed part translated, the seconds as they are.
std::string Translated(const HouseAd& ad,
                       const std::function<std::string(std::string_view)>& words) {
    const std::string english = HouseAdView::CountdownText(ad);
    if (!words) return english;
    constexpr std::string_view In = "Reward in ";
    // The translator is given the fixed part with its trailing space, so "Reward in 3" becomes
    // words("Reward in ") followed by "3", and one entry serves every number.
    if (english.rfind(In, 0) == 0) return words(In) + english.substr(In.size());
    return words(english);
}

}  // namespace

void HouseAdView::Awake() {
    // The callback holds `this`, which is why OnDestroy has to take it away again.
    HouseAdNetwork::present = [this](HouseAd&) { return card != nullptr; };
    if (closeButton) {
        closeButton->onClick.Add([] {
            if (HouseAd* ad = HouseAdNetwork::Showing()) ad->Close();
        });
    }
    if (pictureButton) {
        pictureButton->onClick.Add([] {
            if (HouseAd* ad = HouseAdNetwork::Showing()) ad->LeaveApplication();
        });
    }
}

void HouseAdView::Start() {
    Sync();
}

void HouseAdView::Update() {
    Sync();
}

void HouseAdView::OnDestroy() {
    HouseAdNetwork::present = nullptr;
}

void HouseAdView::Sync() {
    const HouseAd* ad = HouseAdNetwork::Showing();
    // The active flag is touched only when it has to change, not on every frame.
    if (card && card->activeSelf() != (ad != nullptr)) card->SetActive(ad != nullptr);
    if (ad) {
        // Picture and title are copied once per ad; the countdown below is rewritten every frame.
        if (ad != shown_) {
            if (picture) {
                picture->picture = ad->creative().picture;
                picture->colour = Colour::White();
            }
            if (title) title->text = ad->creative().title;
        }
        if (countdown) countdown->text = Translated(*ad, words);
        // The countdown's seconds are read off the clock, with no timer of their own.
        if (Loop::HasCurrent()) Loop::Current().KeepAwake();
    }
    // Only compared, never followed, so the ad it points to may already be gone. It turns null
    // once a frame passes without an ad, so the same ad object shown again later is filled in
    // anew.
    shown_ = ad;
    const HouseBanner* strip = HouseBanner::Current();
    const bool bannerShown = strip && strip->IsShown();
    if (banner && banner->activeSelf() != bannerShown) banner->SetActive(bannerShown);
}

}  // namespace Platform
