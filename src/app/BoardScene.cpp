#include "app/BoardScene.h"

#include <string>

#include "app/BoardArt.h"
#include "app/BoardCellFit.h"
#include "app/TutorialScene.h"
#include "app/UiArt.h"
#include "app/UiButtonLook.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "board/AnswerCharacters.h"
#include "board/CoinAnimation.h"
#include "board/GameCompletePopUp.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "board/HandAnimation.h"
#include "board/QuestionCharacter.h"
#include "platform/input/InputDispatcher.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/VerticalLayout.h"
#include "play/GameplayController.h"

namespace App {

using namespace Platform;

namespace {

constexpr Vec2 BarButtonSize{330, 120};
constexpr float BarButtonGap = 50;

// An image from the shared art (a white rounded tile, a circle ...) tinted `colour`; without the
// art file, a plain rounded rectangle of the same colour.
Image& ArtPanel(GameObject& parent, const std::string& name, const std::string& art, Vec2 at,
                Vec2 size, Colour colour, float fallbackRadius) {
    Image& image = ViewBuilder::Panel(parent, name, at, size, colour, fallbackRadius);
    image.picture = UiArt::Art(art);
    // The art has its rounding in the picture itself, so the panel's own rounding is switched off;
    // it stays for the plain fallback.
    if (!image.picture.empty()) image.cornerRadius = 0;
    return image;
}

// A cell's body: drawn at the base size and scaled to the cell by BoardCellFit.
GameObject& CellBody(GameObject& cell) {
    // The body is a child so that the grid can resize the cell while the parts inside keep their
    // base-size coordinates; only the body's scale changes.
    GameObject& body = cell.AddChild("Body");
    body.size = {BoardScene::CellBase, BoardScene::CellBase};
    body.AddComponent<BoardCellFit>().baseSize = BoardScene::CellBase;
    return body;
}

Text& CellLetter(GameObject& body, float fontSize, float y) {
    Text& letter =
        ViewBuilder::Label(body, "Letter", "", {0, y}, {BoardScene::CellBase, BoardScene::CellBase},
                           fontSize, BoardScene::Letter, true);
    // The box is as large as the whole cell and a letter is a single glyph, so there is nothing to
    // break over lines.
    letter.wrap = false;
    return letter;
}

// A small round badge on a slot's top right corner, over the socket's edge.
Image& CornerBadge(GameObject& body, const std::string& name, Colour colour) {
    // A radius of 19 on a 38 square makes a circle. Centred at 48 it reaches from 29 to 67, across
    // the edge of the 108-wide socket at 54.
    Image& badge = ViewBuilder::Panel(body, name, {48, 48}, {38, 38}, colour, 19);
    // The badge is decoration; a tap on it has to count for the slot below.
    badge.raycastTarget = false;
    return badge;
}

// A letter of a wrong answer: a red ring round the socket and a cross on its corner.
GameObject& WrongMark(GameObject& body) {
    GameObject& mark = body.AddChild("WrongMark");
    mark.size = {BoardScene::CellBase, BoardScene::CellBase};
    // Each pair is a centre and a size: top, bottom, left, right. A bar 7 thick centred at 57
    // covers 53.5 to 60.5, so it starts just inside the socket's edge at 54 and frames it from
    // outside.
    const Vec2 bars[4][2] = {
        {{0, 57}, {120, 7}}, {{0, -57}, {120, 7}}, {{-57, 0}, {7, 120}}, {{57, 0}, {7, 120}}};
    for (int i = 0; i < 4; ++i) {
        ViewBuilder::Panel(mark, "Ring" + std::to_string(i), bars[i][0], bars[i][1],
                           UiPalette::CoralDeep, 0)
            .raycastTarget = false;
    }
    Image& badge = CornerBadge(mark, "Cross", UiPalette::CoralDeep);
    ViewBuilder::Label(badge.gameObject(), "Glyph", "\u2715", {0, 1}, {38, 38}, 28,
                       UiPalette::OnColour, true)
        .wrap = false;
    // Hidden until needed; the slot reaches it through its wrongMark pointer.
    mark.SetActive(false);
    return mark;
}

// A letter that cannot be given back: a padlock on the corner, drawn in three rounded pieces.
GameObject& LockMark(GameObject& body) {
    // The three pieces depend on their order. The shackle comes first, the hole is painted over it
    // in the badge's own colour so that it looks cut out, and the body covers the lower ends of
    // both.
    GameObject& mark = body.AddChild("LockMark");
    mark.size = {BoardScene::CellBase, BoardScene::CellBase};
    GameObject& badge = CornerBadge(mark, "Badge", UiPalette::Ink).gameObject();
    ViewBuilder::Panel(badge, "Shackle", {0, 4}, {16, 20}, UiPalette::OnColour, 8).raycastTarget =
        false;
    // The hole is 8 wide inside a 16-wide shackle, which leaves a band of 4 on each side.
    ViewBuilder::Panel(badge, "Hole", {0, 5}, {8, 14}, UiPalette::Ink, 4).raycastTarget = false;
    // The body spans -12.5 to 2.5 in height, while the shackle reaches down to -6 and the hole to
    // -2, so both disappear behind it.
    ViewBuilder::Panel(badge, "Body", {0, -5}, {22, 15}, UiPalette::OnColour, 3).raycastTarget =
        false;
    mark.SetActive(false);
    return mark;
}

// The slot template: a rounded socket whose colour shows the slot's state, and its letter.
GameObject& SlotTemplate(GameObject& parent) {
    // The slot's AnswerCharacters component is handed pointers to its own face, letter, marks and
    // button, so the component can change them without searching for them by name.
    GameObject& slot = parent.AddChild("AnswerSlot");
    slot.size = {BoardScene::CellBase, BoardScene::CellBase};
    auto& answer = slot.AddComponent<QuizView::AnswerCharacters>();
    GameObject& body = CellBody(slot);
    Image& face = ViewBuilder::Panel(body, "Face", {0, 0}, {108, 108}, BoardScene::SlotFree, 22);
    answer.backgroundImage = &face;
    answer.answerSlot = &CellLetter(body, 70, 2);
    answer.wrongMark = &WrongMark(body);
    answer.lockMark = &LockMark(body);
    // The button sits on the slot itself, not on the scaled body, so it belongs to the object that
    // the grid sizes.
    answer.answerButton = &slot.AddComponent<Button>();
    // The position in this list has a meaning: free, fixed, placed. Reordering it would show the
    // wrong state.
    answer.imageColor = {BoardScene::SlotFree, BoardScene::SlotFixed, BoardScene::SlotPlaced};
    // The template is a model for the slots on the board and must not show up as one itself.
    slot.SetActive(false);
    return slot;
}

// The tile template: a card lifted off the board by its shadow, with its letter.
GameObject& TileTemplate(GameObject& parent) {
    GameObject& tile = parent.AddChild("LetterTile");
    tile.size = {BoardScene::CellBase, BoardScene::CellBase};
    auto& character = tile.AddComponent<QuizView::QuestionCharacter>();
    GameObject& body = CellBody(tile);
    // The shadow is added before the face so that it lies under it. Both are 110 wide, and their
    // centres at -7 and 2 leave a rim of 9 visible below the card.
    ArtPanel(body, "Shadow", "tile", {0, -7}, {110, 110}, BoardScene::TileShadow, 24)
        .raycastTarget = false;
    ArtPanel(body, "Face", "tile", {0, 2}, {110, 110}, BoardScene::TileFace, 24);
    character.questionSlot = &CellLetter(body, 68, 4);
    character.questionButton = &tile.AddComponent<Button>();
    tile.SetActive(false);
    return tile;
}

// Returns the row and hands its grid back through `layout`, a reference to the caller's pointer;
// in Build that is a field of the view, which is set directly this way.
GameObject& GridRow(GameObject& parent, const std::string& name, Vec2 size, Vec2 spacing,
                    GridLayout*& layout) {
    GameObject& row = parent.AddChild(name);
    row.size = size;
    layout = &row.AddComponent<GridLayout>();
    layout->cellSize = {BoardScene::CellBase, BoardScene::CellBase};
    layout->spacing = spacing;
    // The grid starts a new line after twelve cells.
    layout->columnCount = 12;
    return row;
}

// A button of the bottom bar: its symbol on the left, its caption on the right.
Button& BarButton(GameObject& bar, const std::string& name, float x, Colour face,
                  const Picture& symbol, const std::string& caption, Text** captionText,
                  Image** symbolImage) {
    Button& button = ViewBuilder::TextButton(bar, name, "", {x, 0}, BarButtonSize, face,
                                             UiPalette::OnColour, 52);
    GameObject& object = button.gameObject();
    Image& mark = ViewBuilder::Panel(object, "Symbol", {-92, 4}, {80, 80}, Colour::White(), 0);
    mark.picture = symbol;
    mark.raycastTarget = false;
    if (symbolImage) *symbolImage = &mark;
    Text& text = ViewBuilder::Label(object, "Caption", caption, {38, 4}, {190, 90}, 52,
                                    UiPalette::OnColour, true);
    text.wrap = false;
    if (captionText) *captionText = &text;
    UiButtonLook& look = object.AddComponent<UiButtonLook>();
    look.button = &button;
    Image& lip = *object.GetComponent<Image>();
    look.parts.push_back({&lip, lip.colour, BoardScene::DeadButtonLip});
    if (GameObject* faceObject = object.Find("Face")) {
        look.parts.push_back({faceObject->GetComponent<Image>(), face, BoardScene::DeadButtonFace});
    }
    return button;
}

// The coin hint's button: a price and a coin alone do not say what they buy, so the word comes
// first and the price after it, on a pill of its own.
Button& HintButton(GameObject& bar, float x, Text** priceText) {
    Button& button = BarButton(bar, "HintCoins", x, UiPalette::LavenderDeep, Picture(), "Hint",
                               nullptr, nullptr);
    GameObject& object = button.gameObject();
    if (GameObject* symbol = object.Find("Symbol")) symbol->SetActive(false);
    if (GameObject* caption = object.Find("Caption")) {
        caption->localPosition = {-70, 4, 0};
        caption->size = {150, 90};
    }
    Image& pill =
        ViewBuilder::Panel(object, "Price", {78, 4}, {142, 80}, UiPalette::Ink.WithAlpha(0.3f), 40);
    pill.raycastTarget = false;
    Image& coin =
        ViewBuilder::Panel(pill.gameObject(), "Coin", {-38, 0}, {54, 54}, Colour::White(), 0);
    coin.picture = BoardArt::Coin();
    coin.raycastTarget = false;
    Text& price = ViewBuilder::Label(pill.gameObject(), "Text", "10", {26, 0}, {84, 80}, 44,
                                     UiPalette::OnColour, true);
    price.wrap = false;
    *priceText = &price;
    return button;
}

// A dialog's card, over a transparent screen-sized blocker laid just under it: the blocker is
// the dialog's own sibling, so that it covers the whole screen from the dialog's first frame while
// the dialog itself still grows from nothing; the dialog shows and hides it.
GameObject& DialogCard(GameObject& safe, const std::string& name, Vec2 at, Vec2 size,
                       GameObject*& blocker) {
    blocker = &ViewBuilder::Backdrop(safe, name + "Blocker", Colour::Black().WithAlpha(0), true)
                   .gameObject();
    blocker->SetActive(false);
    GameObject& dialog = safe.AddChild(name);
    dialog.localPosition = {at.x, at.y, 0};
    dialog.size = size;
    return ViewBuilder::ShadowedCard(dialog, {0, 0}, size).gameObject();
}

QuizView::CoinAnimation& FlyingCoin(GameObject& parent, const std::string& name,
                                    QuizView::GameSceneView& view, bool isLast, bool gameOver) {
    // The coin starts inactive and ignores taps, so in flight it cannot block a button it passes
    // over. The two flags tell the CoinAnimation which part it plays: isLast for the final coin of
    // the set, gameOver for the one of the completion dialog.
    GameObject& object = parent.AddChild(name);
    object.size = {100, 100};
    auto& coin = object.AddComponent<QuizView::CoinAnimation>();
    coin.gameSceneView = &view;
    coin.isLast = isLast;
    coin.isGameOverCoin = gameOver;
    Image& image = object.AddComponent<Image>();
    image.picture = BoardArt::Coin();
    image.raycastTarget = false;
    coin.coinImage = &image;
    object.SetActive(false);
    return coin;
}

}  // namespace

BoardScene::Parts BoardScene::Build(Scene& scene, GameObject* parent, float depth) {
    Scene::BuildScope build(scene);
    const ViewBuilder::Parts skeleton =
        ViewBuilder::MakeView(scene, parent, "GameSceneView", depth);
    Parts parts;
    parts.view = skeleton.view;
    auto& view = skeleton.view->AddComponent<QuizView::GameSceneView>();
    parts.gameSceneView = &view;
    GameObject& safe = *skeleton.safeArea;
    view.viewTransform = &safe;
    view.eventSystem = &scene.Input();

    Image& backdrop = ViewBuilder::Backdrop(safe, "Background", UiPalette::Sky, true);
    backdrop.picture = UiArt::Art("background");

    // --- header: back, pack picture and title with progress, coins ---
    GameObject& header = safe.AddChild("Header");
    header.localPosition = {0, 900, 0};
    header.size = {1536, 200};
    Button& back = ViewBuilder::TextButton(header, "Back", "", {-648, 0}, {150, 150},
                                           UiPalette::Card, UiPalette::Ink);
    ViewBuilder::Label(back.gameObject(), "Arrow", "\xE2\x80\xB9", {-4, 12}, {150, 150}, 120,
                       UiPalette::Ink, true)
        .wrap = false;
    view.backBtnObj = &back.gameObject();
    back.onClick.Add([&view] { view.Back(); });

    Image& packFrame =
        ViewBuilder::Panel(header, "PackFrame", {-470, 0}, {150, 150}, UiPalette::Card, 34);
    Image& packPicture = ViewBuilder::Panel(packFrame.gameObject(), "PackImage", {0, 0}, {128, 128},
                                            Colour::White(), 0);
    packPicture.preserveAspect = true;
    view.packImage = &packPicture;
    view.packTitle = &ViewBuilder::Label(header, "PackTitle", "", {-40, 30}, {640, 90}, 66,
                                         UiPalette::Ink, true, TextAlignment::MiddleLeft);
    view.packTitle->wrap = false;
    Image& progressPill =
        ViewBuilder::Panel(header, "Progress", {-270, -48}, {180, 62}, UiPalette::LavenderDeep, 31);
    progressPill.raycastTarget = false;
    view.packAttemptsquestion = &ViewBuilder::Label(progressPill.gameObject(), "Text", "", {0, 0},
                                                    {180, 62}, 40, UiPalette::OnColour, true);
    view.packAttemptsquestion->wrap = false;

    Image& coinPill =
        ViewBuilder::Panel(header, "CoinCounter", {500, 0}, {300, 120}, UiPalette::Card, 60);
    Image& counterCoin = ViewBuilder::Panel(coinPill.gameObject(), "Coin", {-100, 0}, {100, 100},
                                            Colour::White(), 0);
    counterCoin.picture = BoardArt::Coin();
    counterCoin.raycastTarget = false;
    view.coinsTxt = &ViewBuilder::Label(coinPill.gameObject(), "Coins", "0", {42, 0}, {180, 100},
                                        60, UiPalette::GoldInk, true);
    view.coinsTxt->wrap = false;
    // Hidden until the scene wires a coin store to it.
    Button& store = ViewBuilder::TextButton(header, "InApp", "+", {690, 0}, {96, 96},
                                            UiPalette::LeafDeep, UiPalette::OnColour, 72);
    // As on the pack list, a word under the symbol says what it opens.
    ViewBuilder::Label(store.gameObject(), "Caption", "Coins", {0, -74}, {130, 36}, 28,
                       UiPalette::Ink, true)
        .wrap = false;
    store.onClick.Add([&view] { view.InAppClickEvent(); });
    store.gameObject().SetActive(false);
    parts.storeButton = &store.gameObject();

    // --- the picture in its frame, under the reveal tiles, and the placeholder that slides in ---
    GameObject& frame =
        ViewBuilder::Panel(safe, "PictureFrame", {0, PictureY},
                           {PictureSize + 44, PictureSize + 44}, UiPalette::Card, 46)
            .gameObject();
    ViewBuilder::Panel(safe, "PictureShadow", {0, PictureY - 14},
                       {PictureSize + 44, PictureSize + 44}, UiPalette::Shadow, 46)
        .raycastTarget = false;
    frame.SetSiblingIndex(frame.GetSiblingIndex() + 1);  // the shadow under the frame
    parts.pictureFrame = &frame;
    GameObject& picture = safe.AddChild("AnswerImage");
    picture.localPosition = {0, PictureY, 0};
    picture.size = {PictureSize, PictureSize};
    Image& answerImage = picture.AddComponent<Image>();
    answerImage.preserveAspect = true;
    answerImage.raycastTarget = false;
    view.answerImage = &answerImage;
    const float half = PictureSize / 4;
    for (int i = 0; i < QuizView::GameSceneView::RevealCount; ++i) {
        GameObject& tile = picture.AddChild("Reveal" + std::to_string(i));
        tile.size = {PictureSize / 2, PictureSize / 2};
        tile.localPosition = {i % 2 ? half : -half, i < 2 ? half : -half, 0};
        tile.AddComponent<Image>().picture = BoardArt::RevealTile(i);
        tile.AddComponent<Button>().onClick.Add([&view, i] { view.RevealQuizPartz(i); });
        view.revealParts.push_back(&tile);
    }
    GameObject& dummy =
        ViewBuilder::Panel(safe, "DummyImage", {-1536, PictureY},
                           {PictureSize + 44, PictureSize + 44}, UiPalette::Card, 46)
            .gameObject();
    ViewBuilder::Panel(dummy, "Inner", {0, 0}, {PictureSize, PictureSize}, Colour::Hex(0xEDE8FF),
                       28)
        .raycastTarget = false;
    view.dummyImage = &dummy;
    view.dummyFrontBG = BoardArt::SkippedPicture();

    // --- the board: two slot rows and the pool, faded in and slid as one ---
    GameObject& board = safe.AddChild("Board");
    board.size = ViewBuilder::ScreenSize;
    view.containerCanvasGroup = &board.AddComponent<CanvasGroup>();
    GameObject& rows = board.AddChild("AnswerRows");
    rows.localPosition = {0, RowsY, 0};
    rows.size = {1536, 2 * RowHeight + 16};
    view.verticalLayout = &rows.AddComponent<VerticalLayout>();
    view.answerParent =
        &GridRow(rows, "AnswerRow1", {1536, RowHeight}, {12, 0}, view.answerGridLayout);
    view.answerParent2 =
        &GridRow(rows, "AnswerRow2", {1536, RowHeight}, {12, 0}, view.answerGridLayout2);
    view.questionParent =
        &GridRow(board, "LetterPool", {1536, 300}, {14, 16}, view.questionGridLayout);
    view.questionParent->localPosition = {0, PoolY, 0};
    GameObject& templates = board.AddChild("Templates");
    view.spawnAnswer = &SlotTemplate(templates);
    view.spawnQuestion = &TileTemplate(templates);

    // --- the bottom bar: hint for coins, hint for a video, skip ---
    GameObject& bar = safe.AddChild("BottomBar");
    bar.localPosition = {0, BarY, 0};
    bar.size = {1536, 140};
    view.bottomContainer = &bar;
    // A row of the shown buttons, centred: the quiz of the day's two as well as a pack's three.
    GridLayout& barRow = bar.AddComponent<GridLayout>();
    barRow.cellSize = {BarButtonSize.x, BarButtonSize.y};
    barRow.spacing = {BarButtonGap, 0};
    view.hintCoinButton = &HintButton(bar, -380, &view.hintCoinTxt);
    view.hintCoinButton->onClick.Add([&view] { view.OnHintClickForCoins(); });
    // The video button's symbol is its picture: white while a video is ready, grey while not.
    view.adsButton = &BarButton(bar, "HintVideo", 0, UiPalette::SkyDeep, BoardArt::PlayIcon(),
                                "Free", nullptr, &view.adsImage);
    view.adsButton->onClick.Add([&view] { view.OnHintClickEvent(); });
    Button& skip = BarButton(bar, "Skip", 380, UiPalette::CoralDeep, BoardArt::SkipIcon(), "Skip",
                             nullptr, nullptr);
    skip.onClick.Add([&view] { view.SkipQuestion(); });
    view.skipButtonObj = &skip.gameObject();
    view.quizOfDayImage = BoardArt::RevealTile(0, 128);

    // --- the coin of the fifth reveal: it fades in over the top of the picture ---
    GameObject& coinTop = safe.AddChild("CoinTopAnimation");
    coinTop.localPosition = {0, PictureY + PictureSize / 2 - 40, 0};
    view.coinTopAnimation = &coinTop;

    // --- the tutorial's hand: its fingertip is the object's point ---
    GameObject& hand = safe.AddChild("TutorialHand");
    hand.size = {HandSize, HandSize};
    view.tutorialHand = &hand.AddComponent<QuizView::HandAnimation>();
    Image& handPicture = ViewBuilder::Panel(hand, "Picture", HandTipOffset, {HandSize, HandSize},
                                            Colour::White(), 0);
    handPicture.picture = UiArt::Art("hand");
    handPicture.raycastTarget = false;
    hand.SetActive(false);

    // --- the tutorial's tip for a wrong letter: in the gap between the slots and the pool ---
    Image& tip =
        ViewBuilder::Panel(safe, "TutorialTip", {0, TipY}, {940, 150}, UiPalette::LavenderDeep, 40);
    tip.raycastTarget = false;
    view.tutorialTip = &tip.gameObject();
    view.tutorialTipText = &ViewBuilder::Label(tip.gameObject(), "Text", "", {0, 0}, {900, 140}, 46,
                                               UiPalette::OnColour, true);
    tip.gameObject().SetActive(false);

    // --- the dark overlay and the two dialogs over everything ---
    view.blackImgObj =
        &ViewBuilder::Backdrop(safe, "BlackOverlay", Colour::Black().WithAlpha(0), false)
             .gameObject();

    GameObject* completeBlocker = nullptr;
    GameObject& completeCard =
        DialogCard(safe, "CompletePopUp", {0, 60}, {1240, 1040}, completeBlocker);
    GameObject& complete = *completeCard.parent();
    auto& completePopUp = complete.AddComponent<QuizView::GameCompletePopUp>();
    completePopUp.blocker = completeBlocker;
    completePopUp.gameSceneView = &view;
    completePopUp.canvasGroup = &complete.AddComponent<CanvasGroup>();
    ViewBuilder::Label(completeCard, "Title", "Well done!", {0, 410}, {1100, 110}, 88,
                       UiPalette::Ink, true);
    completePopUp.txtDescription = &ViewBuilder::Label(completeCard, "Message", "", {0, 240},
                                                       {1120, 200}, 62, UiPalette::InkSoft, true);
    // The completion coin appears at the dialog's point, in this halo.
    Image& halo = ViewBuilder::Panel(completeCard, "CoinHalo", {0, 0}, {300, 300},
                                     UiPalette::Gold.WithAlpha(0.28f), 150);
    halo.raycastTarget = false;
    completePopUp.rewardHalo = &halo.gameObject();
    ViewBuilder::TextButton(completeCard, "Okay", "Okay", {0, -370}, {520, 170},
                            UiPalette::LeafDeep, UiPalette::OnColour, 72)
        .onClick.Add([&completePopUp] { completePopUp.OkayClick(); });
    view.completePopUp = &completePopUp;

    GameObject* smallBlocker = nullptr;
    GameObject& smallCard = DialogCard(safe, "GamePlayPopUp", {0, 0}, {1240, 780}, smallBlocker);
    auto& popUp = smallCard.parent()->AddComponent<QuizView::GamePlayPopUp>();
    popUp.blocker = smallBlocker;
    popUp.txtDescription = &ViewBuilder::Label(smallCard, "Message", "", {0, 130}, {1180, 380}, 62,
                                               UiPalette::Ink, true);
    const ViewBuilder::AnswerRow answers = ViewBuilder::YesNoRow(smallCard, -240, 180);
    popUp.txtCancel = answers.cancelTitle;
    popUp.txtAction = answers.actionTitle;
    answers.cancel->onClick.Add([&popUp] { popUp.CancelClickEvent(); });
    answers.action->onClick.Add([&popUp] { popUp.ActionClickEvent(); });

    // --- the coins: drawn over the dialogs, since the completion coin leaves from one ---
    GameObject& coins = safe.AddChild("Coins");
    for (int i = 0; i <= QuizView::GameSceneView::RevealCount; ++i) {
        view.animatedCoinsObj.push_back(&FlyingCoin(coins, "Coin" + std::to_string(i), view,
                                                    i == QuizView::GameSceneView::RevealCount,
                                                    false));
    }
    view.gameOverCoinsObj = &FlyingCoin(coins, "GameOverCoin", view, false, true);

    TutorialScene::Build(*skeleton.view);
    return parts;
}

// Links the play controller to the view and to the scene's input. Build gave the view that same
// dispatcher as its eventSystem, so both work on one input state. The view has to outlive the
// controller, which keeps a plain pointer to it.
QuizController::GameplayController& BoardScene::BuildController(Scene& scene,
                                                                QuizView::GameSceneView& view) {
    Scene::BuildScope build(scene);
    auto& controller =
        scene.CreateObject("GameplayController").AddComponent<QuizController::GameplayController>();
    controller.gameSceneView = &view;
    controller.eventObj = &scene.Input();
    return controller;
}

}  // namespace App
