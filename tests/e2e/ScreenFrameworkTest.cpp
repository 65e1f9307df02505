/*
 * Draws the splash, a shelf of packs, the dialogs and the loading indicator without a window, and
 * checks both the state of the objects and the pixels of saved pictures. The fixture builds one
 * scene in which the splash's segue leads to the shelf, and a headless host that renders it. Each
 * test steps the loop by hand, so an animation can be stopped at a known frame, then taps through
 * the scene's input or takes a picture. Pictures are written to disk and read back before a colour
 * is compared. The tests that need the shelf first run until the splash has given way to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LoadingScene.h"
#include "app/ModalScene.h"
#include "app/StoryboardScene.h"
#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "platform/input/InputDispatcher.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"
#include "ui/UIView.h"

using namespace Platform;
using namespace UIToolkit::UI;
using App::UiPalette::Card;

namespace {

// A stand-in for the pack list: what the splash leads to until the catalogue has its screen.
UIView& BuildPackShelf(Scene& scene, GameObject& storyboard, std::vector<GameObject*>& cards) {
    using App::ViewBuilder;
    namespace P = App::UiPalette;
    const ViewBuilder::Parts parts =
        ViewBuilder::MakeView(scene, &storyboard, "PackShelf", App::StoryboardScene::ScreenDepth);
    UIView& view = parts.view->AddComponent<UIView>();
    GameObject& area = *parts.safeArea;
    Image& backdrop = ViewBuilder::Backdrop(area, "Background", P::Sky, false);
    backdrop.picture = App::UiArt::Art("background");
    // White leaves the picture's own colours untouched. Without a picture the backdrop keeps its
    // plain sky colour.
    if (backdrop.picture) backdrop.colour = Colour::White();

    GameObject& header =
        ViewBuilder::Panel(area, "Header", {0, 880}, {1436, 180}, P::Card, 60).gameObject();
    ViewBuilder::Label(header, "Title", "Packs", {-380, 0}, {560, 150}, 88, P::Ink, true,
                       TextAlignment::MiddleLeft);
    GameObject& coins =
        ViewBuilder::Panel(header, "Coins", {500, 0}, {320, 116}, P::Gold, 58).gameObject();
    Image& coin = ViewBuilder::Panel(coins, "Coin", {-108, 0}, {96, 96}, Colour::White());
    coin.picture = App::UiArt::Art("coin");
    ViewBuilder::Label(coins, "Amount", "120", {40, 0}, {200, 110}, 64, P::GoldInk, true);

    GameObject& grid = area.AddChild("Grid");
    grid.localPosition = {0, -80, 0};
    grid.size = {1400, 1500};
    GridLayout& layout = grid.AddComponent<GridLayout>();
    // Two columns take 2 * 640 + 60 = 1340 of the 1400 width, and three rows 3 * 440 + 2 * 60 =
    // 1440 of the 1500 height, so the six cards fit.
    layout.cellSize = {640, 440};
    layout.spacing = {60, 60};
    layout.columnCount = 2;
    const char* names[] = {"Animals", "Food", "Travel", "Sports", "Nature", "Music"};
    const Colour tints[] = {P::Coral,    Colour::Hex(0xF2A91C), P::Leaf, Colour::Hex(0x5BA8F5),
                            P::Lavender, Colour::Hex(0xE86FB0)};
    for (int i = 0; i < 6; ++i) {
        // The position is left at zero because the grid layout places the cards.
        Image& card = ViewBuilder::Panel(grid, names[i], {0, 0}, {640, 440}, P::Card, 56);
        card.gameObject().AddComponent<Button>();
        // The art lies over the card, so it is taken out of hit testing; otherwise it could catch
        // the taps meant for the card's button.
        ViewBuilder::Panel(card.gameObject(), "Art", {0, 60}, {560, 240}, tints[i], 40)
            .raycastTarget = false;
        ViewBuilder::Label(card.gameObject(), "Name", names[i], {0, -140}, {560, 100}, 64, P::Ink,
                           true);
        // Same order as the names, so cards[0] is Animals and cards[4] is Nature. The objects
        // belong to the scene, and the pointers are good only as long as it lives.
        cards.push_back(&card.gameObject());
    }
    return view;
}

class ScreenFrameworkTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Scene>(loop());
        // The shelf and the dialog hang under the storyboard object, which exists only inside
        // Build, so both are made in the callback. The view it returns becomes the target of the
        // splash's segue.
        parts_ = App::StoryboardScene::Build(
            *scene_,
            [this](GameObject& storyboard) {
                UIView* shelf = &BuildPackShelf(*scene_, storyboard, cards_);
                modal_ = &App::ModalScene::Build(*scene_, storyboard);
                return shelf;
            },
            1.0f);
        shelf_ = parts_.segueQuizPacks->targetView;
        loading_ = &App::LoadingScene::Build(*scene_);
        host_ = std::make_unique<Host>(loop(), *scene_,
                                       HostOptions{VideoMode::Headless, 0, 0, "screens", false});
        ASSERT_NE(host_->renderer(), nullptr);
    }
    void TearDown() override {
        // The host was built on the scene and the scene on the loop, so they are taken down in the
        // reverse order, before the base class cleans up.
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }

    // Saves the last frame and reads it back, so the checks look at exactly what was written.
    Picture Shoot(const std::string& name) {
        const auto path = shots_.Path(name);
        EXPECT_TRUE(host_->SaveScreenshot(path)) << name;
        shots_.Publish(name);
        auto frame = Picture::Load(path);
        EXPECT_TRUE(frame) << name;
        // A picture that can't be read is reported above, and an empty one is returned so that the
        // missing value is never dereferenced.
        return frame ? *frame : Picture{};
    }

    static std::array<std::uint8_t, 4> At(const Picture& frame, Vec2 screen) {
        // Checks are written in screen units with the origin in the middle; the letterbox turns
        // them into pixels for whatever size the frame has.
        const Vec2 px = Letterbox(frame.width(), frame.height()).ToPixels(screen);
        return frame.PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
    }

    static void ExpectColour(const Picture& frame, Vec2 screen, Colour colour, const char* what) {
        const auto got = At(frame, screen);
        const float want[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) {
            // Each channel may be off by 4 of 255, and alpha is not compared. A channel of 0.5
            // becomes 128, so 124 to 132 passes.
            EXPECT_NEAR(got[i], std::lround(want[i] * 255), 4)
                << what << ": got (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2])
                << ")";
        }
    }

    // From 0 for black to 765 for white, alpha left out.
    static int Brightness(const std::array<std::uint8_t, 4>& p) { return p[0] + p[1] + p[2]; }

    // Until the frame in which the splash's segue shows the shelf (before the first frame every
    // view is still switched on).
    void RunUntilShelfShows() {
        loop().Step();
        // The limit of 600 frames is 10 seconds at 60 a second, so a segue that never comes fails
        // the test instead of hanging it.
        for (int i = 0; i < 600 && !shelf_->IsVisible(); ++i) loop().Step();
        ASSERT_TRUE(shelf_->IsVisible());
    }

    // The result is dereferenced unchecked, so the name has to exist in the dialog. Inside this
    // class the name Button means this helper and not the component type.
    GameObject& Button(const char* name) { return *modal_->gameObject().FindInDescendants(name); }

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Host> host_;
    App::StoryboardScene::Parts parts_;
    // This and the plain pointers below refer to objects owned by the scene and must not be used
    // once it is reset.
    UIView* shelf_ = nullptr;
    QuizView::ModalView* modal_ = nullptr;
    LoadingManager* loading_ = nullptr;
    std::vector<GameObject*> cards_;
    Testing::ScreenShots shots_;
};

TEST_F(ScreenFrameworkTest, SplashShowsAloneThenSlidesToTheShelf) {
    // Set before the segue runs, because it takes its type and length from these fields.
    parts_.segueQuizPacks->animatedTransitionType = AnimatedTransitionType::pushLeft;
    parts_.segueQuizPacks->transitionTime = 0.5f;
    loop().RunFor(0.5);
    EXPECT_TRUE(parts_.loadingView->IsVisible());
    EXPECT_FALSE(shelf_->IsVisible());
    EXPECT_FALSE(modal_->IsVisible());
    const Picture splash = Shoot("ui-splash.png");
    ExpectColour(
        splash,
        parts_.loadingView->gameObject().FindInDescendants("Tile0")->WorldCentre() + Vec2{-50, 50},
        Card, "a title tile");

    RunUntilShelfShows();
    // The exponential ease-out covers half the way at a tenth of the time: 3 frames of 30.
    loop().RunFrames(3);
    // The ease-out is 1 - 2^(-10t), which at t = 0.1 gives 1 - 1/2. Half of the 1536 width is 768:
    // the shelf still has that far to go, and the splash has gone as far the other way.
    EXPECT_NEAR(shelf_->viewContent()->localPosition.x, 768, 0.5);
    EXPECT_NEAR(parts_.loadingView->viewContent()->localPosition.x, -768, 0.5);
    const Picture half = Shoot("ui-slide-half.png");
    EXPECT_NE(Brightness(At(half, {-400, 880})), Brightness(At(half, {400, 880})))
        << "the splash on the left, the shelf's header coming in on the right";
    // The header is 1436 wide and its middle is at 768 now, so its left edge is at 50 and the
    // point at 600 falls inside it.
    ExpectColour(half, {600, 880}, Card, "the shelf's header on the right half");

    loop().RunFor(0.5);
    EXPECT_FALSE(parts_.loadingView->IsVisible());
    // The splash's content is put back in the middle once hidden; left at its slid-out place it
    // would be off the screen when shown again.
    EXPECT_EQ(parts_.loadingView->viewContent()->localPosition.x, 0);
    EXPECT_TRUE(shelf_->InputActive());
    EXPECT_EQ(scene_->Input().TapObject(*cards_[0]), cards_[0]);
}

TEST_F(ScreenFrameworkTest, DialogsDarkenTheScreenAndCloseOnTheirButtons) {
    RunUntilShelfShows();
    loop().RunFor(1);
    // Below the grid, which ends at -830, and away from the dialog, so only the backdrop and the
    // dialog's overlay affect this pixel.
    const Vec2 corner{-700, -960};
    const auto before = At(Shoot("ui-shelf.png"), corner);

    bool quit = false;
    modal_->DisplayModalView("Quit Game?", "Yes", "No", [&] { quit = true; });
    loop().RunFor(0.6);
    const Picture two = Shoot("ui-modal-two-buttons.png");
    // A limit and not an exact shade: a corner with a brightness of 600 has to fall below 240.
    EXPECT_LT(Brightness(At(two, corner)), Brightness(before) * 0.4) << "the screen is darkened";
    GameObject& cancel = Button("CancelButton");
    GameObject& action = Button("ActionButton");
    ExpectColour(two, cancel.Find("Face")->WorldCentre() + Vec2{-180, 0}, App::UiPalette::CoralDeep,
                 "the No button");
    ExpectColour(two, action.Find("Face")->WorldCentre() + Vec2{180, 0}, App::UiPalette::LeafDeep,
                 "the Yes button");
    EXPECT_LT(cancel.WorldCentre().x, 0);
    EXPECT_GT(action.WorldCentre().x, 0);
    EXPECT_EQ(scene_->Input().TapObject(*cards_[4]), nullptr) << "the overlay shields the shelf";

    ASSERT_EQ(scene_->Input().TapObject(cancel), &cancel);
    loop().RunFor(0.6);
    EXPECT_FALSE(quit) << "\"No\" runs nothing";
    EXPECT_FALSE(modal_->IsVisible());

    // An empty second label asks for a single button. The null callback is allowed: the button
    // then only closes the dialog.
    modal_->DisplayModalView("You don't have enough coins\n You can get some here!", "Okay", "",
                             nullptr);
    loop().RunFor(0.6);
    const Picture one = Shoot("ui-modal-one-button.png");
    // The same two button objects serve every dialog, so the references taken earlier still hold
    // and show the one-button layout.
    EXPECT_FALSE(cancel.activeSelf());
    EXPECT_NEAR(action.WorldCentre().x, 0, 0.5) << "a lone button sits centred";
    ExpectColour(one, action.Find("Face")->WorldCentre() + Vec2{-180, 0}, App::UiPalette::LeafDeep,
                 "the Okay button");
    ASSERT_EQ(scene_->Input().TapObject(action), &action);
    loop().RunFor(0.6);
    EXPECT_FALSE(modal_->IsVisible());
    const auto after = At(Shoot("ui-shelf-again.png"), corner);
    EXPECT_EQ(Brightness(after), Brightness(before)) << "the overlay is gone";
}

TEST_F(ScreenFrameworkTest, LoadingIndicatorSpinsOverEverythingAndBlocksTaps) {
    RunUntilShelfShows();
    loop().RunFor(1);
    ASSERT_EQ(LoadingManager::instance, loading_);
    loading_->EnableLoading(true);
    loop().RunFor(0.4);
    // Looked up below the indicator's own object, so no other object of that name can be taken for
    // it.
    GameObject& spinner = *loading_->loadingOject->FindInDescendants("Spinner");
    EXPECT_NE(spinner.localRotation, 0) << "the ring turns while shown";
    const Picture frame = Shoot("ui-loading.png");
    ExpectColour(frame, {0, 150}, Card, "the indicator's card");
    EXPECT_EQ(scene_->Input().TapObject(*cards_[0]), nullptr);

    // Shown once but hidden twice: the extra call must not upset the input lock, or the tap on the
    // card would come back null.
    loading_->EnableLoading(false);
    loading_->EnableLoading(false);
    EXPECT_EQ(scene_->Input().TapObject(*cards_[0]), cards_[0]) << "hidden twice, taps are back";
}

}  // namespace
