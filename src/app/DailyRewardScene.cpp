/*
 * Builds the daily reward pop-up and fills in the DailyRewardView that runs it. One loop makes the
 * day cells, a second the flying coins; both append to the view's lists in order, so a place in a
 * list is the day or coin number counted from zero. Marks and coins start switched off until they
 * are wanted. The streak's controller gets an object of its own, and the opening segue is placed
 * on the pack list, which must therefore exist first.
 */
#include "app/DailyRewardScene.h"

#include <string>

#include "app/UiArt.h"
#include "app/UiButtonLook.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "catalogue/QuizPacksView.h"
#include "core/Translations.h"
#include "engage/DailyRewardCoinAnimation.h"
#include "engage/DailyRewardController.h"
#include "engage/DailyRewardView.h"
#include "engage/RewardDay.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

constexpr Vec2 CardSize{1420, 1560};
// Cells sit 320 apart across and 430 down, which leaves gaps of 20 and 30. The top row takes 4 *
// 300 + 3 * 20 = 1260 of the card's 1420.
constexpr Vec2 CellSize{300, 400};

Image& Art(GameObject& parent, const std::string& name, const char* art, Vec2 at, Vec2 size) {
    Image& image = ViewBuilder::Panel(parent, name, at, size, Colour::White());
    image.picture = UiArt::Art(art);
    image.preserveAspect = true;
    image.raycastTarget = false;
    return image;
}

// Day i's centre: four cells in the top row, three below.
Vec2 CellAt(int i) {
    // Index 0 is at x = -480 and index 3 at 480; 4 to 6 land at -320, 0 and 320, so both rows are
    // centred on the card.
    if (i < 4) return {-480.0f + 320.0f * float(i), 230};
    return {-320.0f + 320.0f * float(i - 4), -200};
}

}  // namespace

QuizView::DailyRewardView& DailyRewardScene::Build(Scene& scene, GameObject* parent, float depth,
                                                   QuizView::QuizPacksView& packList,
                                                   GameObject* coinCounter) {
    Scene::BuildScope build(scene);
    scene.CreateObject("DailyRewardController")
        .AddComponent<QuizController::DailyRewardController>();
    const ViewBuilder::Parts parts = ViewBuilder::MakeView(scene, parent, "DailyRewardView", depth);
    auto& daily = parts.view->AddComponent<QuizView::DailyRewardView>();
    GameObject& area = *parts.safeArea;

    // Veil, card and coins all hang under this one object, so its CanvasGroup can fade them
    // together.
    GameObject& background = area.AddChild("Background");
    background.size = ViewBuilder::ScreenSize;
    background.AddComponent<CanvasGroup>();
    daily.backgroundImg = &background;
    ViewBuilder::Backdrop(background, "Veil", Colour::Black().WithAlpha(0.45f), true);
    GameObject& card = ViewBuilder::ShadowedCard(background, {0, 0}, CardSize).gameObject();
    ViewBuilder::Label(card, "Title", "Daily Reward", {0, 640}, {1200, 130}, 88, UiPalette::Ink,
                       true)
        .wrap = false;
    ViewBuilder::Label(card, "Subtitle", "Come back every day for bigger rewards", {0, 520},
                       {1300, 90}, 50, UiPalette::InkSoft)
        .wrap = false;

    const Picture check = UiArt::Art("check");
    // DayCount may not exceed the seven entries of DefaultAmounts, and CellAt lays out places for
    // seven.
    for (int i = 0; i < QuizView::DailyRewardView::DayCount; ++i) {
        // Every day alike but the one offered: a gold cell with a "Today" tab (drawn first, under
        // the day's name, coin and amount).
        Image& panel = ViewBuilder::Panel(card, "Day" + std::to_string(i + 1), CellAt(i), CellSize,
                                          UiPalette::Sky, 40);
        panel.raycastTarget = false;
        GameObject& cell = panel.gameObject();
        auto& day = cell.AddComponent<QuizView::RewardDay>();
        Image& today =
            ViewBuilder::Panel(cell, "Today", {0, 0}, CellSize, Colour::Hex(0xFFE7A3), 40);
        today.raycastTarget = false;
        Image& tab = ViewBuilder::Panel(today.gameObject(), "Tab", {0, CellSize.y / 2}, {200, 64},
                                        UiPalette::LeafDeep, 32);
        tab.raycastTarget = false;
        ViewBuilder::Label(tab.gameObject(), "Text", "Today", {0, 0}, {190, 60}, 40,
                           UiPalette::OnColour, true)
            .wrap = false;
        today.gameObject().SetActive(false);
        day.todayMark = &today.gameObject();
        day.canvasGroup = &cell.AddComponent<CanvasGroup>();
        // Translated here, before the number is added, so the language must be chosen before the
        // scene is built; GameApp does that in its constructor.
        ViewBuilder::Label(cell, "Name", QuizCore::Tr("Day ") + std::to_string(i + 1), {0, 140},
                           {280, 80}, 50, UiPalette::Ink, true)
            .wrap = false;
        day.coinImage = &Art(cell, "Coin", "coin", {0, 10}, {150, 150}).gameObject();
        day.coinValueTxt = &ViewBuilder::Label(cell, "Amount", "", {0, -130}, {280, 80}, 54,
                                               UiPalette::GoldInk, true);
        day.coinValueTxt->wrap = false;
        Image& mark =
            ViewBuilder::Panel(cell, "Collected", {0, 10}, {190, 190}, UiPalette::LeafDeep);
        mark.picture = check;
        mark.preserveAspect = true;
        mark.raycastTarget = false;
        mark.gameObject().SetActive(false);
        day.collectedMark = &mark.gameObject();
        daily.rewardDayObjects.push_back(&day);
        // Written by index, not appended: dailyCoinsValue must already have room for DayCount
        // values.
        daily.dailyCoinsValue[static_cast<std::size_t>(i)] = DefaultAmounts[i];
    }

    daily.collectButton =
        &ViewBuilder::TextButton(card, "Collect", "Collect", {0, -580}, {700, 190},
                                 UiPalette::LeafDeep, UiPalette::OnColour, 76);
    // Grey once tapped: one collection per opening (the lip and the face).
    auto& look = daily.collectButton->gameObject().AddComponent<UiButtonLook>();
    look.button = daily.collectButton;
    Image& lip = *daily.collectButton->gameObject().GetComponent<Image>();
    // The button's own Image is the lip. An entry holds the image, its normal colour and its grey;
    // the lip's normal colour is read from the image, so it follows whatever TextButton chose.
    look.parts.push_back({&lip, lip.colour, Colour::Hex(0x5E5E5E)});
    // Without a child of this name only the lip would get a grey. The normal colour repeats the
    // one passed to TextButton above and has to change with it.
    if (GameObject* face = daily.collectButton->gameObject().Find("Face"))
        look.parts.push_back(
            {face->GetComponent<Image>(), UiPalette::LeafDeep, Colour::Hex(0x767676)});

    // The burst flies over the whole screen, above the card.
    GameObject& coins = background.AddChild("Coins");
    coins.size = ViewBuilder::ScreenSize;
    for (int i = 0; i < CoinCount; ++i) {
        GameObject& coin = coins.AddChild("Coin" + std::to_string(i));
        coin.size = {120, 120};
        Image& face = coin.AddComponent<Image>();
        face.picture = UiArt::Art("coin");
        face.preserveAspect = true;
        face.raycastTarget = false;
        auto& flight = coin.AddComponent<QuizView::DailyRewardCoinAnimation>();
        flight.dailyRewardView = &daily;
        // Ten coins run through the beats 0 to 4 twice, and only coin 9 is marked last, so a
        // single flight stands for the end of the burst.
        flight.soundBeatIndex = i % 5;
        flight.isLast = i == CoinCount - 1;
        coin.SetActive(false);
        daily.coinObjects.push_back(&flight);
    }
    // May be null: GameApp passes no counter when the pack list has no coin text.
    daily.coinButtonObj = coinCounter;

    daily.segueDailyRewardView = &ViewBuilder::Segue(packList.gameObject(), "SegueDailyRewardView",
                                                     TransitionType::presentOnTop, &daily, 0.3f);
    daily.segueDailyRewardDismiss = &ViewBuilder::Segue(*parts.view, "SegueDailyRewardDismiss",
                                                        TransitionType::dismiss, nullptr, 0.3f);
    return daily;
}

}  // namespace App
