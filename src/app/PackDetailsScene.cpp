/*
 * Builds the detail screen as a form with blank fields: texts, picture and letter boxes are
 * created without a pack's data, and the PackDetailsView keeps pointers through which they are
 * filled. The pack list and the game view must exist already, since the segues tie all three
 * together: the list presents this screen, and this screen either dismisses itself or swaps to the
 * game.
 */
#include "app/PackDetailsScene.h"

#include <string>

#include "app/BoardCellFit.h"
#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "catalogue/FillIngBox.h"
#include "catalogue/PackDetailsView.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "ui/UISegue.h"

namespace App {

using namespace Platform;
using namespace UIToolkit::UI;

namespace {

// Half of this is 700 by 910, the limit for the offsets below; the lowest item, the unlock button,
// ends at -740 - 95 = -835.
constexpr Vec2 CardSize{1400, 1820};

}  // namespace

QuizView::PackDetailsView& PackDetailsScene::Build(Scene& scene, GameObject* parent, float depth,
                                                   UIView& packList, UIView& game) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts parts = ViewBuilder::MakeView(scene, parent, "PackDetailsView", depth);
    auto& details = parts.view->AddComponent<QuizView::PackDetailsView>();
    GameObject& area = *parts.safeArea;

    details.blackImgObj =
        &ViewBuilder::Backdrop(area, "BlackOverlay", Colour::Black().WithAlpha(0), true);
    GameObject& card = ViewBuilder::ShadowedCard(area, {0, 0}, CardSize).gameObject();

    // Its right edge is at -560 + 75 = -485 and the title's box starts at 60 - 500 = -440, so the
    // two stay 45 units apart.
    Button& back = ViewBuilder::TextButton(card, "Back", "\u2190", {-560, 790}, {150, 130},
                                           UiPalette::Sky, UiPalette::Ink, 70);
    back.onClick.Add([&details] { details.Back(); });
    details.packTitle = &ViewBuilder::Label(card, "PackTitle", "", {60, 790}, {1000, 110}, 64,
                                            UiPalette::InkSoft, true);
    details.packTitle->wrap = false;

    Image& frame =
        ViewBuilder::Panel(card, "ImageFrame", {0, 430}, {560, 560}, Colour::Hex(0xEDE8FF), 60);
    frame.raycastTarget = false;
    Image& thumbnail =
        ViewBuilder::Panel(frame.gameObject(), "PackImage", {0, 0}, {500, 500}, Colour::White());
    thumbnail.preserveAspect = true;
    thumbnail.raycastTarget = false;
    details.packImage = &thumbnail;
    details.packLonfTitle = &ViewBuilder::Label(card, "PackLongTitle", "", {0, 80}, {1260, 120}, 88,
                                                UiPalette::Ink, true);
    details.packLonfTitle->wrap = false;

    // The other name, one box a letter; the grid's spacing and cell size follow its length.
    GameObject& boxes = card.AddChild("LetterBoxes");
    boxes.localPosition = {0, -70, 0};
    boxes.size = {1300, 130};
    GridLayout& grid = boxes.AddComponent<GridLayout>();
    // As many columns as there are boxes keeps every name on a single row, and centring that row
    // keeps short names in the middle.
    grid.columnCount = QuizView::PackDetailsView::MaxBoxes;
    grid.centreLastRow = true;
    details.setBoxGridLayout = &grid;
    // Fetched once and shared by all the boxes instead of being looked up on each pass.
    const Picture tileArt = UiArt::Art("tile");
    // The full set of boxes is made up front, hidden, and stored in order, so index i in
    // fillBoxList is the i-th box from the left. A name can use at most MaxBoxes of them.
    for (int i = 0; i < QuizView::PackDetailsView::MaxBoxes; ++i) {
        GameObject& box = boxes.AddChild("Box" + std::to_string(i));
        auto& fill = box.AddComponent<QuizView::FillIngBox>();
        Image& face = box.AddComponent<Image>();
        face.picture = tileArt;
        face.colour = Colour::Hex(0xFFE7A3);
        face.raycastTarget = false;
        fill.fillBox = &face;
        GameObject& letter = box.AddChild("Letter");
        // Drawn at the largest cell's size and scaled with the cell the grid gives the box.
        letter.size = {110, 110};
        // Must equal the letter's size above: the scale is worked out from this base, so changing
        // one 110 alone would make letters too large or too small for their box.
        letter.AddComponent<BoardCellFit>().baseSize = 110;
        Text& text = letter.AddComponent<Text>();
        text.fontSize = 70;
        text.colour = UiPalette::Ink;
        text.font = "DejaVuSans-Bold";
        text.wrap = false;
        fill.fillTxt = &text;
        box.SetActive(false);
        details.fillBoxList.push_back(&fill);
    }

    // This box ends at -280 - 115 = -395 and the question count starts at -450 + 40 = -410, so a
    // description taller than its 230 units would run into the count.
    details.packDesc = &ViewBuilder::Label(card, "Description", "", {0, -280}, {1200, 230}, 54,
                                           UiPalette::InkSoft);
    details.totalQuestion = &ViewBuilder::Label(card, "TotalQuestion", "", {0, -450}, {1200, 80},
                                                52, UiPalette::Ink, true);
    Image& pricePill =
        ViewBuilder::Panel(card, "PricePill", {0, -560}, {380, 110}, UiPalette::Sky, 55);
    pricePill.raycastTarget = false;
    Image& coin =
        ViewBuilder::Panel(pricePill.gameObject(), "Coin", {-120, 0}, {84, 84}, UiPalette::Gold);
    coin.picture = UiArt::Art("coin");
    coin.preserveAspect = true;
    coin.raycastTarget = false;
    details.packPrice = &ViewBuilder::Label(pricePill.gameObject(), "Price", "", {40, 0},
                                            {240, 100}, 60, UiPalette::GoldInk, true);
    details.packPrice->wrap = false;
    Button& buy = ViewBuilder::TextButton(card, "UnlockAndPlay", "Unlock & Play", {0, -740},
                                          {820, 190}, UiPalette::LeafDeep, UiPalette::OnColour, 72);
    details.buyPackBtn = &buy;

    GameObject& listView = packList.gameObject();
    // Attached to the list's object, not to this screen's, because the list is the view being
    // left; the other two segues start from this screen and sit on its own object.
    details.segueQuizPacksView =
        &ViewBuilder::Segue(listView, "SegueQuizPacksView", TransitionType::presentOnTop, &details);
    details.segueQuizPacksDismiss =
        &ViewBuilder::Segue(*parts.view, "SegueQuizPacksDismiss", TransitionType::dismiss, nullptr);
    details.segueGamePlayView =
        &ViewBuilder::Segue(*parts.view, "SegueGamePlayView", TransitionType::swap, &game, 0.5f);
    return details;
}

}  // namespace App
