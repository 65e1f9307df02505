/*
 * Lays out the two places where the player is asked for a rating, and hands their parts to the
 * components that run them. PromptPanel makes the cards, and Build makes three for the rate screen
 * and four for the review overlay. A tap on a button runs a small lambda that calls the component,
 * and the component reaches its panels through the pointers set here. The pack list must already
 * exist: two segues are hung on its object, the overlay goes into its safe area, and it is given
 * pointers to the rate screen, the overlay and the review panel.
 */
#include "app/RateScene.h"

#include <functional>
#include <string>
#include <vector>

#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "catalogue/QuizPacksView.h"
#include "engage/RateAppPopUp.h"
#include "engage/ReviewAndRatePopUp.h"
#include "platform/loop/Log.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// The offsets in PromptPanel count from the card's centre, so its edges are at 620 to either side
// and 490 up and down.
constexpr Vec2 CardSize{1240, 980};

// One answer button of a panel: the object's name, the text on it, its colour and what a tap runs.
struct Choice {
    const char* name;
    const char* title;
    Colour face;
    std::function<void()> click;
};

// One panel of a prompt: a card with a star, a question and its buttons, one above the other;
// with `close`, a ✕ in the corner (and the back key) leaves a panel whose buttons are all answers.
GameObject& PromptPanel(GameObject& parent, const std::string& name, const std::string& title,
                        const std::string& body, const std::vector<Choice>& choices,
                        std::function<void()> close = {}) {
    Image& card = ViewBuilder::Panel(parent, name, {0, 0}, CardSize, UiPalette::Card, 60);
    card.raycastTarget = true;
    GameObject& panel = card.gameObject();
    Image& star = ViewBuilder::Panel(panel, "Star", {0, 360}, {190, 190}, UiPalette::Gold, 95);
    // The star is decoration; with its raycast off it does not take taps from the card.
    star.raycastTarget = false;
    ViewBuilder::Label(star.gameObject(), "Symbol", "\u2605", {0, 6}, {180, 180}, 130,
                       UiPalette::GoldInk, true)
        .wrap = false;
    ViewBuilder::Label(panel, "Title", title, {0, 190}, {1120, 110}, 76, UiPalette::Ink, true);
    ViewBuilder::Label(panel, "Body", body, {0, 40}, {1060, 190}, 54, UiPalette::InkSoft);
    // The buttons go downwards from here, 150 high in steps of 180, which leaves 30 between them.
    // Two choices stand at -150 and -330, the lower one ending at -405. A third would be centred
    // at -510, past the card's bottom edge at -490, so a longer list needs a taller card or
    // smaller steps.
    float y = -150;
    for (const Choice& choice : choices) {
        ViewBuilder::TextButton(panel, choice.name, choice.title, {0, y}, {820, 150}, choice.face,
                                UiPalette::OnColour, 60)
            .onClick.Add(choice.click);
        y -= 180;
    }
    // An empty function means no corner button. The test has to come before the move below, which
    // leaves `close` unspecified. The button is centred at {520, 390} and is 130 wide, so it stays
    // 35 inside the card's top and right edges.
    if (close) {
        ViewBuilder::TextButton(panel, "Close", "\u2715",
                                {CardSize.x / 2 - 100, CardSize.y / 2 - 100}, {130, 130},
                                UiPalette::Sky, UiPalette::Ink, 64)
            .onClick.Add(std::move(close));
    }
    return panel;
}

}  // namespace

// Returns with `review` null when the pack list has no safe area; the rate screen is complete and
// wired by then, so a caller has to check `review` on its own.
RateScene::Parts RateScene::Build(Scene& scene, GameObject* parent, float depth,
                                  QuizView::QuizPacksView& packList) {
    Scene::BuildScope build(scene);
    Parts parts;

    // --- the rate screen ---
    const ViewBuilder::Parts view = ViewBuilder::MakeView(scene, parent, "RateAppPopUp", depth);
    // The lambdas below capture this reference and run long after Build has returned. They refer
    // to the component itself, not to the local name, so the component has to live as long as the
    // buttons do.
    auto& rate = view.view->AddComponent<RateAppPopUp>();
    parts.rate = &rate;
    GameObject& area = *view.safeArea;
    ViewBuilder::Backdrop(area, "Dim", Colour::Black().WithAlpha(0.55f), true);
    // The three panels share one centre, so two shown together would cover each other. This one
    // gets the corner button because neither of its answers is a plain way out; the next two have
    // "Not now", which calls the same PopUpDisableClick.
    rate.ratePopup = &PromptPanel(
        area, "RatePopup", "Enjoying Marlowen?", "Tell us how the game is treating you.",
        {{"Yes", "Yes, I love it!", UiPalette::LeafDeep,
          [&rate] { rate.RatePopUpYesClickEvent(); }},
         {"No", "Not really", UiPalette::CoralDeep, [&rate] { rate.RatePopUpNoClickEvent(); }}},
        [&rate] { rate.PopUpDisableClick(); });
    rate.rateShowPopup = &PromptPanel(
        area, "RateShowPopup", "Rate Marlowen",
        "A few stars in the store help other players find the game.",
        {{"RateNow", "Rate now", UiPalette::LeafDeep, [&rate] { rate.OnRateAppClickEvent(); }},
         {"Later", "Not now", UiPalette::LavenderDeep, [&rate] { rate.PopUpDisableClick(); }}});
    rate.emailPopUp = &PromptPanel(
        area, "EmailPopUp", "Help us do better", "Write to us: what should we change?",
        {{"Email", "Write to us", UiPalette::SkyDeep, [&rate] { rate.OnEmailClickEvent(); }},
         {"Later", "Not now", UiPalette::LavenderDeep, [&rate] { rate.PopUpDisableClick(); }}});
    GameObject& listView = packList.gameObject();
    // Two segues lead to the rate screen, both hung on the pack list's object: this one is held by
    // the rate component, the one further down by the list.
    rate.segueRateShow =
        &ViewBuilder::Segue(listView, "SegueRateShow", TransitionType::presentOnTop, &rate);
    // A dismiss has no target view, hence the null; it hangs on the rate screen itself, the view
    // that goes away.
    rate.segueRateDismiss =
        &ViewBuilder::Segue(*view.view, "SegueRateDismiss", TransitionType::dismiss, nullptr);
    packList.segueRatePopUpView =
        &ViewBuilder::Segue(listView, "SegueRatePopUpView", TransitionType::presentOnTop, &rate);
    packList.rateAppPopUp = &rate;

    // --- the review overlay, over everything of the pack list ---
    GameObject* listArea = listView.FindInDescendants("SafeArea");
    // Checked before anything of the overlay is made, so a failure leaves no half-built overlay
    // behind and the list's overlay pointers untouched.
    if (!listArea) {
        Log::Error("RateScene: the pack list has no safe area to lay the review over");
        return parts;
    }
    // Swallows the taps meant for the list below while the overlay is up: beside the overlay, not
    // in it, so that it covers the list from the overlay's first frame while the overlay grows.
    GameObject& blocker =
        ViewBuilder::Backdrop(*listArea, "ReviewBlocker", Colour::White().WithAlpha(0), true)
            .gameObject();
    // Starts switched off, or it would take the list's taps from the start; the overlay component
    // gets the pointer so that it can switch it.
    blocker.SetActive(false);
    GameObject& overlay = listArea->AddChild("ReviewAndRatePopUp");
    overlay.size = ViewBuilder::ScreenSize;
    auto& review = overlay.AddComponent<ReviewAndRatePopUp>();
    review.blocker = &blocker;
    parts.review = &review;
    // The same three questions as on the rate screen, but with every click going to the overlay's
    // own component.
    review.ratePopup = &PromptPanel(
        overlay, "RatePopup", "Enjoying Marlowen?", "Tell us how the game is treating you.",
        {{"Yes", "Yes, I love it!", UiPalette::LeafDeep,
          [&review] { review.RatePopUpYesClickEvent(); }},
         {"No", "Not really", UiPalette::CoralDeep, [&review] { review.RatePopUpNoClickEvent(); }}},
        [&review] { review.PopUpDisableClick(); });
    review.rateShowPopup = &PromptPanel(
        overlay, "RateShowPopup", "Rate Marlowen",
        "A few stars in the store help other players find the game.",
        {{"RateNow", "Rate now", UiPalette::LeafDeep, [&review] { review.OnRateAppClickEvent(); }},
         {"Later", "Not now", UiPalette::LavenderDeep, [&review] { review.PopUpDisableClick(); }}});
    review.emailPopUp = &PromptPanel(
        overlay, "EmailPopUp", "Help us do better", "Write to us: what should we change?",
        {{"Email", "Write to us", UiPalette::SkyDeep, [&review] { review.OnEmailClickEvent(); }},
         {"Later", "Not now", UiPalette::LavenderDeep, [&review] { review.PopUpDisableClick(); }}});
    GameObject& reviewPanel = PromptPanel(
        overlay, "ReviewPopUp", "Rate us, get 50 coins",
        "Leave a review in the store and 50 coins are yours when you come back.",
        {{"Review", "Rate now", UiPalette::LeafDeep, [&review] { review.OnReviewClick(); }},
         {"Cancel", "No thanks", UiPalette::CoralDeep, [&review] { review.CancenReview(); }}});
    reviewPanel.SetActive(false);
    review.reviewPopUp = &reviewPanel;
    // The list and the overlay component point to one and the same panel, so a change made through
    // either pointer is seen by both.
    packList.ratePopUp = &reviewPanel;
    packList.reviewAndRatePopUp = &review;
    return parts;
}

}  // namespace App
