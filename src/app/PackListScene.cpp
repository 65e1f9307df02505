/*
 * Builds the pack list and its catalogue controller, and joins them to the same objects. The view
 * gets the parts it shows, hides or writes to, while the controller gets a hidden tile template,
 * the grids that take the tiles and the scroll view. Sections are stacked in the order in which
 * they are added to the scrolling column, so the sequence of calls in Build is also the layout
 * from top to bottom. Taps go from the buttons straight to methods of the view.
 */
#include "app/PackListScene.h"

#include <string>

#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/scene/VerticalLayout.h"

namespace App {

using namespace Platform;

namespace {

constexpr Colour Pill = Colour::Hex(0x5B4B9E);  // white text on it reads at 7:1
// HeaderY - HeaderBarBelow is 890 - 110 = 780, the value of ListTop: the list starts exactly where
// the bar ends. Change one of the three and the others have to follow, or a gap or an overlap
// appears.
constexpr float HeaderY = 890;
constexpr float HeaderBarBelow = 110;  // the bar's reach below the header's centre
constexpr float ListTop = 780;
constexpr float ListBottom = -1024;
// Used for the column's spacing, for the scroll view's height fitting and for the tutorial hint's
// position; these must agree, so change it here and not at one of the uses.
constexpr float SectionGap = 24;
constexpr float QuizRowHeight = 200;
constexpr float SectionHeaderHeight = 110;
constexpr float OtherLanguagesRowHeight = 150;

// For decoration only: the picture keeps its proportions inside `size` and ignores taps, so a tap
// on a coin or a lock goes to whatever lies behind it.
Image& Art(GameObject& parent, const std::string& name, const std::string& art, Vec2 at, Vec2 size,
           Colour tint) {
    Image& image = ViewBuilder::Panel(parent, name, at, size, tint);
    image.picture = UiArt::Art(art);
    image.preserveAspect = true;
    image.raycastTarget = false;
    return image;
}

// A round button with a symbol; hidden until the screen it leads to exists.
// A symbol says little to a new player: a word under it says what the button opens.
GameObject& IconButton(GameObject& parent, const std::string& name, Vec2 at, const char* label,
                       const char* caption) {
    Button& button = ViewBuilder::TextButton(parent, name, label, at, {150, 130}, UiPalette::Card,
                                             UiPalette::Ink, 56);
    // The caption is a child of the button and so is hidden and shown with it. It covers y -106 to
    // -70, just below the button's lower edge at -65.
    ViewBuilder::Label(button.gameObject(), "Caption", caption, {0, -88}, {170, 36}, 28,
                       UiPalette::Ink, true)
        .wrap = false;
    button.gameObject().SetActive(false);
    return button.gameObject();
}

// Builds the one tile that serves as the pattern for the pack tiles. The QuizPackData on it points
// at the tile's own children, so a new part that varies from pack to pack needs both an object
// here and a pointer there.
GameObject& TileTemplate(GameObject& parent) {
    GameObject& tile = parent.AddChild("PackTile");
    tile.size = {PackListScene::TileWidth, PackListScene::TileHeight};
    // Fully transparent, yet it gives the button a tap area as large as the tile; the card, frame
    // and picture above it have their own tap handling switched off.
    Image& hit = tile.AddComponent<Image>();
    hit.colour = Colour::White().WithAlpha(0);
    tile.AddComponent<Button>();
    auto& data = tile.AddComponent<QuizController::QuizPackData>();
    const float w = PackListScene::TileWidth, h = PackListScene::TileHeight;
    ViewBuilder::ShadowedCard(tile, {0, 0}, {w, h}, 48, 12).raycastTarget = false;
    Image& frame =
        ViewBuilder::Panel(tile, "PictureFrame", {0, 92}, {w - 50, 300}, Colour::Hex(0xEDE8FF), 34);
    frame.raycastTarget = false;
    // Smaller than the frame by 30 in both directions, which leaves an even border of 15 on each
    // side.
    Image& picture = ViewBuilder::Panel(frame.gameObject(), "Picture", {0, 0}, {w - 80, 270},
                                        Colour::White(), 0);
    picture.picture = UiArt::Art("tile");
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    data.packageImage = &picture;
    // Up to two lines for a long name.
    data.packTitle =
        &ViewBuilder::Label(tile, "Title", "", {0, -130}, {w - 50, 110}, 44, UiPalette::Ink, true);

    // Your packs and completed packs: the progress pill, or the finished mark.
    GameObject& progress = tile.AddChild("Progress");
    progress.localPosition = {0, -222, 0};
    progress.size = {220, 64};
    data.percantageObject = &progress;
    Image& pill = ViewBuilder::Panel(progress, "Pill", {0, 0}, {220, 64}, Pill, 32);
    pill.raycastTarget = false;
    data.packPercantage = &ViewBuilder::Label(pill.gameObject(), "Percent", "0%", {0, 0}, {200, 64},
                                              42, UiPalette::OnColour, true);
    // Same place and size as the percentage pill and added after it, so once switched on it covers
    // the number completely.
    Image& tick = ViewBuilder::Panel(progress, "Tick", {0, 0}, {220, 64}, UiPalette::Leaf, 32);
    tick.raycastTarget = false;
    Art(tick.gameObject(), "Check", "check", {-62, 0}, {48, 48}, Colour::White());
    ViewBuilder::Label(tick.gameObject(), "Done", "Done", {26, 0}, {130, 64}, 40,
                       Colour::Hex(0x0B3D1F), true);
    tick.gameObject().SetActive(false);
    data.tickImageObj = &tick.gameObject();

    // Packs to unlock: a lock and a hint to open them.
    GameObject& price = tile.AddChild("Price");
    price.localPosition = {0, -222, 0};
    price.size = {260, 64};
    data.priceObject = &price;
    Image& lockPill = ViewBuilder::Panel(price, "Pill", {0, 0}, {260, 64}, UiPalette::Gold, 32);
    lockPill.raycastTarget = false;
    Art(lockPill.gameObject(), "Lock", "lock", {-86, 0}, {44, 44}, UiPalette::GoldInk);
    data.packPrice = &ViewBuilder::Label(lockPill.gameObject(), "Label", "Unlock", {24, 0},
                                         {180, 64}, 40, UiPalette::GoldInk, true);
    // Only the tile's root is hidden, not the parts inside, so activating the root is enough to
    // bring up a tile.
    tile.SetActive(false);
    return tile;
}

// Adds a title row and, right below it, an empty grid. The header is returned and the grid comes
// back through `container`. The header starts hidden, so a section without packs shows no title
// until someone activates it.
GameObject& Section(GameObject& content, const std::string& name, const std::string& title,
                    GameObject*& container) {
    GameObject& header = content.AddChild(name + "Header");
    header.size = {1536, SectionHeaderHeight};
    ViewBuilder::Label(header, "Title", title, {0, -10}, {1400, 90}, 62, UiPalette::Ink, true,
                       TextAlignment::MiddleLeft)
        .wrap = false;
    header.SetActive(false);
    GameObject& grid = content.AddChild(name);
    grid.size = {1536, 0};
    GridLayout& layout = grid.AddComponent<GridLayout>();
    layout.columnCount = PackListScene::Columns;
    layout.cellSize = {PackListScene::TileWidth, PackListScene::TileHeight};
    layout.spacing = {PackListScene::TileGap, PackListScene::TileGap};
    layout.fullRows = true;
    container = &grid;
    return header;
}

}  // namespace

// The order matters in three places: the sections must exist before they are listed for the view,
// later children of the safe area are drawn over earlier ones, and the controller comes last
// because it needs the grids, the scroll view and the template.
PackListScene::Parts PackListScene::Build(Scene& scene, GameObject* parent, float depth) {
    Scene::BuildScope build(scene);
    Parts parts;
    const ViewBuilder::Parts view = ViewBuilder::MakeView(scene, parent, "QuizPacksView", depth);
    parts.view = view.view;
    auto& packs = view.view->AddComponent<QuizView::QuizPacksView>();
    parts.packsView = &packs;
    GameObject& area = *view.safeArea;

    Image& backdrop = ViewBuilder::Backdrop(area, "Background", UiPalette::Sky, true);
    backdrop.picture = UiArt::Art("background");
    // The sky tint is only the fallback for a missing picture; left in place, it would colour the
    // artwork, so white replaces it once there is a picture.
    if (backdrop.picture) backdrop.colour = Colour::White();

    // --- the column of sections, scrolling under the header ---
    GameObject& viewport = area.AddChild("PackScroll");
    // The centre is (780 - 1024) / 2 = -122 and the height 780 + 1024 = 1804, so the viewport
    // reaches from 780 down to -1024.
    viewport.localPosition = {0, (ListTop + ListBottom) / 2, 0};
    viewport.size = {1536, ListTop - ListBottom};
    // Invisible, but it gives the viewport a surface of its own in the gaps between tiles.
    viewport.AddComponent<Image>().colour = Colour::White().WithAlpha(0);
    ScrollView& scroll = viewport.AddComponent<ScrollView>();
    parts.scroll = &scroll;
    GameObject& content = viewport.AddChild("Content");
    content.size = {1536, 0};
    content.AddComponent<VerticalLayout>().spacing = SectionGap;
    scroll.content = &content;
    scroll.fitContent = true;
    // Must match the layout's spacing above, or the fitted height would differ from what the
    // column really takes up.
    scroll.fitSpacing = SectionGap;
    // The quiz of the day heads the column; its badge shows while today's quiz is unsolved.
    GameObject& quizRow = content.AddChild("QuizOfDayRow");
    quizRow.size = {1536, QuizRowHeight};
    Button& quiz =
        ViewBuilder::TextButton(quizRow, "QuizOfDay", "Quiz of the day", {0, 0}, {1400, 180},
                                UiPalette::LavenderDeep, UiPalette::OnColour, 66);
    quiz.onClick.Add([&packs] { packs.QuizOfDayClickEvent(); });
    packs.quizOfDayButton = &quiz.gameObject();
    Image& badge =
        ViewBuilder::Panel(quiz.gameObject(), "Mark", {560, 0}, {180, 84}, UiPalette::Gold, 42);
    badge.raycastTarget = false;
    ViewBuilder::Label(badge.gameObject(), "Text", "New", {0, 0}, {170, 80}, 44, UiPalette::GoldInk,
                       true);
    badge.gameObject().SetActive(false);
    packs.quizOfDayMark = &badge.gameObject();

    // Section fills these in; they are null until its three calls have been made, so nothing may
    // use them earlier.
    GameObject* your = nullptr;
    GameObject* all = nullptr;
    GameObject* completed = nullptr;
    GameObject& yourHeader = Section(content, "YourPacks", "Your packs", your);
    GameObject& allHeader = Section(content, "NewPacks", "New packs", all);
    // New packs in the other languages, behind one button under the player's own.
    GameObject& othersRow = content.AddChild("OtherLanguagesRow");
    othersRow.size = {1536, OtherLanguagesRowHeight};
    Button& othersButton =
        ViewBuilder::TextButton(othersRow, "OtherLanguages", "Show packs in other languages",
                                {0, 0}, {1400, 130}, UiPalette::Card, UiPalette::Ink, 50);
    othersButton.onClick.Add([&packs] { packs.OtherLanguagesClickEvent(); });
    othersRow.SetActive(false);
    packs.otherLanguagesRow = &othersRow;
    // Relies on TextButton naming its text child "Label". The result is not checked, so a rename
    // there would break this line at start-up.
    packs.otherLanguagesLabel = othersButton.gameObject().Find("Label")->GetComponent<Text>();
    GameObject& others = content.AddChild("OtherLanguagePacks");
    others.size = {1536, 0};
    GridLayout& othersLayout = others.AddComponent<GridLayout>();
    othersLayout.columnCount = PackListScene::Columns;
    othersLayout.cellSize = {PackListScene::TileWidth, PackListScene::TileHeight};
    othersLayout.spacing = {PackListScene::TileGap, PackListScene::TileGap};
    othersLayout.fullRows = true;
    others.SetActive(false);
    packs.otherLanguagesContainer = &others;
    GameObject& completedHeader = Section(content, "CompletedPacks", "Completed", completed);
    // Has to stay the last row of the column: with the gap before it, it lets the final tiles
    // scroll 80 + 24 = 104 units clear of the bottom edge.
    content.AddChild("BottomSpace").size = {1536, 80};
    // Each entry pairs a header with its grid. The other-languages row and grid are not in this
    // list; the view reaches them through fields of their own.
    packs.sections = {{&yourHeader, your}, {&allHeader, all}, {&completedHeader, completed}};

    // --- the header: title, coins, and the buttons of screens still to come ---
    GameObject& header = area.AddChild("Header");
    header.localPosition = {0, HeaderY, 0};
    header.size = {1536, 200};
    // The bar reaches the screen's top edge: no strip of the backdrop shows above it.
    const float barTop = ViewBuilder::ScreenSize.y / 2 - HeaderY;
    ViewBuilder::Panel(header, "Bar", {0, (barTop - HeaderBarBelow) / 2},
                       {1536, barTop + HeaderBarBelow}, UiPalette::Card.WithAlpha(0.94f), 0)
        .raycastTarget = true;
    ViewBuilder::Label(header, "Title", "Marlowen", {-380, 0}, {700, 120}, 84, UiPalette::Ink, true,
                       TextAlignment::MiddleLeft)
        .wrap = false;
    Image& coinPill =
        ViewBuilder::Panel(header, "CoinCounter", {540, 0}, {340, 120}, UiPalette::Sky, 60);
    coinPill.raycastTarget = false;
    Art(coinPill.gameObject(), "Coin", "coin", {-115, 0}, {96, 96}, UiPalette::Gold);
    packs.coinsTxt = &ViewBuilder::Label(coinPill.gameObject(), "Coins", "0", {40, 0}, {220, 100},
                                         60, UiPalette::GoldInk, true);
    packs.coinsTxt->wrap = false;
    // The three buttons stand 150 apart, exactly their width, and fill x -85 to 365 without gaps;
    // the coin pill begins at 370. Raising them to y 14 keeps the captions, which reach down to
    // -92, inside the bar.
    packs.settingsButton = &IconButton(header, "Settings", {140, 14}, "\u2699", "Settings");
    packs.rateButton = &IconButton(header, "Rate", {-10, 14}, "\u2605", "Rate us");
    packs.storeButton = &IconButton(header, "Store", {290, 14}, "+", "Coins");
    // Handlers are attached while the buttons are still hidden, so a button works from the moment
    // it is activated.
    packs.settingsButton->GetComponent<Button>()->onClick.Add(
        [&packs] { packs.SettingsClickEvent(); });
    packs.rateButton->GetComponent<Button>()->onClick.Add([&packs] { packs.OpenRatePopUp(); });
    packs.storeButton->GetComponent<Button>()->onClick.Add([&packs] { packs.StoreClickEvent(); });

    // --- the tutorial's hint: a hand on the first of your packs (below the quiz of the day's row
    // and the section's title), drawn over the column and scrolled with it ---
    GameObject& hint = content.AddChild("TutorialHint");
    // Without this the column would treat the hint as another row, push it below the bottom space
    // and grow by its height.
    hint.ignoreLayout = true;
    hint.anchor = {0.5f, 1};
    // Measured down from the column's top edge: 200 for the quiz row, 24, 110 for the title and 24
    // again make 358, where the first grid begins; half a tile more is the middle of its first
    // row. A row added above that grid must be counted here too.
    hint.localPosition = {
        -390,
        -(QuizRowHeight + SectionHeaderHeight + 2 * SectionGap + PackListScene::TileHeight / 2), 0};
    hint.size = {220, 220};
    Art(hint, "Hand", "hand", {0, 0}, {200, 200}, Colour::White());
    // Beside the section's title.
    Image& bubble = ViewBuilder::Panel(hint, "Bubble", {560, 342}, {560, 100}, Pill, 50);
    bubble.raycastTarget = false;
    ViewBuilder::Label(bubble.gameObject(), "Text", "Tap a pack to play", {0, 0}, {540, 90}, 44,
                       UiPalette::OnColour, true)
        .wrap = false;
    hint.SetActive(false);
    packs.tutorialParts = {&hint};

    // Added after the column and the header, so it lies over both. It starts transparent and
    // passes false where the veils meant to swallow taps pass true, so that the list stays usable
    // beneath it.
    packs.blackImgObj =
        &ViewBuilder::Backdrop(area, "BlackOverlay", Colour::Black().WithAlpha(0), false);

    // --- the catalogue, with the template kept hidden inside the view ---
    GameObject& templates = area.AddChild("Templates");
    GameObject& tile = TileTemplate(templates);
    // The controller gets an object of its own outside the view, so hiding the pack list does not
    // deactivate the catalogue.
    auto& controller = scene.CreateObject("QuizPacksController")
                           .AddComponent<QuizController::QuizPacksController>();
    controller.spawnQuiz = &tile;
    controller.yourPackParent = your;
    controller.allPackParent = all;
    controller.completePackParent = completed;
    controller.otherLanguagePackParent = &others;
    controller.packScroll = &scroll;
    parts.controller = &controller;
    return parts;
}

}  // namespace App
