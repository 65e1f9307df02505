/*
 * Builds the coin store as a tree of scene objects and wires it to its view component. Build makes
 * the view, fills a card with the balance, the video offer and two buttons, and stores pointers to
 * the parts that change in the BuyCoinsView it returns. The buttons call back into that component.
 * Last come the segues: the closing one sits on the store's own view, the opening ones on the
 * three screens that lead to it, so those screens must be built first.
 */
#include "app/BuyCoinsScene.h"

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "board/GameSceneView.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPacksView.h"
#include "engage/BuyCoinsView.h"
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

constexpr Vec2 CardSize{1300, 1400};

// A picture that keeps its proportions, so it may fill less than `size`. It takes no taps, which
// leaves them to whatever lies under it.
Image& Art(GameObject& parent, const char* name, const char* art, Vec2 at, Vec2 size) {
    Image& image = ViewBuilder::Panel(parent, name, at, size, Colour::White());
    image.picture = UiArt::Art(art);
    image.preserveAspect = true;
    image.raycastTarget = false;
    return image;
}

}  // namespace

QuizView::BuyCoinsView& BuyCoinsScene::Build(Scene& scene, GameObject* parent, float depth,
                                             QuizView::QuizPacksView& packList,
                                             QuizView::PackDetailsView& details,
                                             QuizView::GameSceneView& game) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts = ViewBuilder::MakeView(scene, parent, "BuyCoinsView", depth);
    auto& store = parts.view->AddComponent<QuizView::BuyCoinsView>();
    GameObject& area = *parts.safeArea;

    ViewBuilder::Backdrop(area, "Veil", Colour::Black().WithAlpha(0.35f), true);
    GameObject& card = ViewBuilder::ShadowedCard(area, {0, 0}, CardSize).gameObject();
    // GameApp lists this name among its keyboard's back names, so renaming the button means
    // changing that list too.
    Button& back = ViewBuilder::TextButton(card, "Back", "\u2190", {-510, 580}, {150, 130},
                                           UiPalette::Sky, UiPalette::Ink, 70);
    // `store` refers to a component, not to a local object, so the capture still holds after Build
    // returns; button and component belong to the same view.
    back.onClick.Add([&store] { store.Back(); });
    ViewBuilder::Label(card, "Title", "Coin Store", {60, 580}, {900, 120}, 80, UiPalette::Ink, true)
        .wrap = false;

    Image& balance = ViewBuilder::Panel(card, "Balance", {0, 400}, {520, 140}, UiPalette::Sky, 70);
    balance.raycastTarget = false;
    Art(balance.gameObject(), "Coin", "coin", {-170, 0}, {110, 110});
    store.coinsTxt = &ViewBuilder::Label(balance.gameObject(), "Coins", "0", {50, 0}, {320, 120},
                                         68, UiPalette::GoldInk, true);
    store.coinsTxt->wrap = false;

    // The video offer: its amount is row 5 of the server's table.
    Image& offer =
        ViewBuilder::Panel(card, "VideoOffer", {0, -160}, {1120, 820}, Colour::Hex(0xFFF4D6), 60);
    offer.raycastTarget = false;
    GameObject& offerObject = offer.gameObject();
    ViewBuilder::Label(offerObject, "Heading", "Watch a video", {0, 320}, {1000, 110}, 72,
                       UiPalette::Ink, true)
        .wrap = false;
    Art(offerObject, "Coin", "coin", {-150, 150}, {200, 200});
    Text& amount = ViewBuilder::Label(offerObject, "Amount", "0", {110, 150}, {340, 160}, 110,
                                      UiPalette::GoldInk, true);
    amount.wrap = false;
    ViewBuilder::Label(offerObject, "Explain",
                       "Watch a short ad to the end and the coins are yours.", {0, -20}, {980, 110},
                       50, UiPalette::InkSoft);
    store.videosLeftTxt = &ViewBuilder::Label(offerObject, "VideosLeft", "", {0, -125}, {980, 46},
                                              40, UiPalette::InkSoft, true);
    store.videosLeftTxt->wrap = false;
    // Seen only while no video is ready: the button covers it otherwise.
    ViewBuilder::Label(offerObject, "NoVideo", "No video right now, try later", {0, -270},
                       {820, 120}, 48, UiPalette::InkSoft);
    // Same centre as the NoVideo text and added after it, so it is drawn on top. The text itself
    // must stay narrower than these 760 units, as its box is 820 wide.
    Button& watch =
        ViewBuilder::TextButton(offerObject, "WatchVideo", "\u25B6  Watch video", {0, -270},
                                {760, 180}, UiPalette::LeafDeep, UiPalette::OnColour, 68);
    watch.onClick.Add([&store] { store.WatchVideoClickEvent(); });
    // The whole object rather than the Button, so that switching it off takes away face and label
    // together and uncovers the text.
    store.adsButton = &watch.gameObject();
    // Indexed by table row: the list is just long enough to reach VideoRow, and the slots before
    // it stay null, so code that walks it must expect nulls.
    store.coinsTextList.assign(QuizView::BuyCoinsView::VideoRow + 1, nullptr);
    store.coinsTextList[QuizView::BuyCoinsView::VideoRow] = &amount;

    store.segueQuizPacksView =
        &ViewBuilder::Segue(*parts.view, "SegueQuizPacksView", TransitionType::dismiss, nullptr);
    packList.segueBuyCoinsView = &ViewBuilder::Segue(packList.gameObject(), "SegueBuyCoinsView",
                                                     TransitionType::presentOnTop, &store);
    details.segueBuyCoinsView = &ViewBuilder::Segue(details.gameObject(), "SegueBuyCoinsView",
                                                    TransitionType::presentOnTop, &store);
    game.segueBuyCoinsView = &ViewBuilder::Segue(game.gameObject(), "SegueBuyCoinsView",
                                                 TransitionType::presentOnTop, &store);
    // Two fields share one segue, so a change made through either shows in both.
    game.segueInAppView = game.segueBuyCoinsView;
    return store;
}

}  // namespace App
