/*
 * Builds the objects behind advertising and wires them together; it shows no ad itself. The
 * current settings flow into the network's static limits and the manager's ids. The card and the
 * banner are then laid out as two separate views, and pointers to the parts that change are stored
 * in the one HouseAdView. Neither view gets the storyboard as its parent, so both stand apart from
 * its screens.
 */
#include "app/HouseAdScene.h"

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "core/GameSettings.h"
#include "core/Translations.h"
#include "engage/GoolgeAdsManager.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/sdk/HouseAdView.h"

namespace App {

using namespace Platform;

namespace {
// Children are placed from the card's centre, so x may run from -650 to 650 and y from -850 to 850
// before something leaves the card.
constexpr Vec2 CardSize{1300, 1700};
constexpr float BannerHeight = 200;
}  // namespace

HouseAdScene::Parts HouseAdScene::Build(Scene& scene) {
    Scene::BuildScope build(scene);
    const QuizCore::GameSettings& settings = QuizCore::GameSettings::Current();
    // Both are static members: they hold for the whole program, and the latest Build decides their
    // values.
    HouseAdNetwork::videosPerDay = settings.videosPerDay;
    HouseAdNetwork::loadSeconds = settings.adLoadSeconds;

    Parts parts;
    auto& manager = scene.CreateObject("GoolgeAdsManager").AddComponent<GoolgeAdsManager>();
    manager.appId = settings.adAppId;
    manager.bannerUnitId = settings.adBannerUnitId;
    manager.interstitialUnitId = settings.adInterstitialUnitId;
    manager.rewardedUnitId = settings.adRewardedUnitId;
    parts.manager = &manager;

    auto& view = scene.CreateObject("HouseAdView").AddComponent<HouseAdView>();
    // Captures nothing, so it can be called long after Build has returned; each call looks the
    // text up afresh.
    view.words = [](std::string_view english) { return QuizCore::Tr(english); };
    parts.view = &view;

    // --- the card ---
    const ViewBuilder::Parts card = ViewBuilder::MakeView(scene, nullptr, "HouseAdCard", CardDepth);
    GameObject& area = *card.safeArea;
    ViewBuilder::Backdrop(area, "Veil", UiPalette::Ink.WithAlpha(0.92f), true);
    GameObject& panel =
        ViewBuilder::Panel(area, "Card", {0, 0}, CardSize, UiPalette::Card, 80).gameObject();
    ViewBuilder::Label(panel, "Kind", "Ad \u00B7 Marlowen", {-330, 760}, {560, 80}, 46,
                       UiPalette::InkSoft, true, TextAlignment::MiddleLeft)
        .wrap = false;
    // Spans y 670 to 810, while the frame's top edge lies at 170 + 450 = 620, which leaves 50
    // units between the two tap areas.
    Button& close = ViewBuilder::TextButton(panel, "Close", "\u2715", {540, 740}, {140, 140},
                                            UiPalette::Sky, UiPalette::Ink, 70);
    view.closeButton = &close;
    // Below the close button's corner, so that the button never lies on the picture.
    Image& frame =
        ViewBuilder::Panel(panel, "Frame", {0, 170}, {900, 900}, Colour::Hex(0xEDE8FF), 60);
    // The button sits on the frame and the picture inside ignores taps, so the whole 900 square,
    // border included, answers as one target.
    Button& open = frame.gameObject().AddComponent<Button>();
    view.pictureButton = &open;
    Image& picture =
        ViewBuilder::Panel(frame.gameObject(), "Picture", {0, 0}, {810, 810}, Colour::White());
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    view.picture = &picture;
    ViewBuilder::Label(panel, "Pitch", "New in Marlowen", {0, -390}, {1100, 80}, 52,
                       UiPalette::InkSoft, true)
        .wrap = false;
    // Empty until the view writes a name through this pointer; without wrapping, a long name
    // cannot grow down towards the countdown.
    view.title =
        &ViewBuilder::Label(panel, "Title", "", {0, -500}, {1180, 120}, 84, UiPalette::Ink, true);
    view.title->wrap = false;
    // A status, not a button: a pale band with dark text, unlike the game's filled buttons.
    Image& pill =
        ViewBuilder::Panel(panel, "CountdownPill", {0, -700}, {640, 140}, UiPalette::Sky, 70);
    pill.raycastTarget = false;
    view.countdown = &ViewBuilder::Label(pill.gameObject(), "Countdown", "", {0, 0}, {600, 120}, 60,
                                         UiPalette::Ink, true);
    view.countdown->wrap = false;
    view.card = card.view;

    // --- the banner ---
    const ViewBuilder::Parts banner =
        ViewBuilder::MakeView(scene, nullptr, "HouseAdBanner", BannerDepth);
    GameObject& bottom = *banner.safeArea;
    // Rests the strip's lower edge on the screen's: with a height of 2048, y is -1024 + 100 = -924
    // and the strip covers -1024 to -824.
    const float y = -ViewBuilder::ScreenSize.y / 2 + BannerHeight / 2;
    GameObject& strip =
        ViewBuilder::Panel(bottom, "Strip", {0, y}, {ViewBuilder::ScreenSize.x, BannerHeight},
                           UiPalette::LavenderDeep)
            .gameObject();
    Image& coin = ViewBuilder::Panel(strip, "Coin", {-640, 0}, {130, 130}, Colour::White());
    coin.picture = UiArt::Art("coin");
    coin.preserveAspect = true;
    coin.raycastTarget = false;
    ViewBuilder::Label(strip, "Text", "Marlowen: new picture packs every week", {60, 0},
                       {1100, 110}, 52, UiPalette::OnColour, true)
        .wrap = false;
    ViewBuilder::Label(strip, "Ad", "Ad", {700, 60}, {100, 60}, 36, UiPalette::OnColour, true)
        .wrap = false;
    view.banner = banner.view;
    return parts;
}

}  // namespace App
