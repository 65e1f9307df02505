// The pack list and the pack detail screen: what the detail screen shows of a pack (price, count,
// the other name in letter boxes with its spacing and size), the unlock-and-play checks, which
// taps lead where, the tutorial hint steps, the rate check, the coin label and the quit dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CatalogueTest.h"
#include "catalogue/FillIngBox.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPacksView.h"
#include "core/PrefKeys.h"
#include "core/UserGameData.h"
#include "platform/input/InputDispatcher.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "play/PurchaseJournal.h"
#include "support/SceneTest.h"
#include "ui/UISegue.h"

namespace {

using namespace CatalogueTesting;
using QuizCore::PackageListData;
using QuizView::PackDetailsView;
using QuizView::QuizPacksView;
using Strings = std::vector<std::string>;
using UIToolkit::UI::TransitionType;
using UIToolkit::UI::UISegue;
using UIToolkit::UI::UIView;

// Puts the real pack list and detail screen on top of the catalogue scene, with the store and the
// game as bare views, since the cases only ask whether those two are visible.
class PackScreensTest : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        Platform::Scene& s = scene();
        {
            Platform::Scene::BuildScope build(s);
            gameplay =
                &s.CreateObject("Gameplay").AddComponent<QuizController::GameplayController>();
            gameplay->eventObj = &s.Input();
            // The depths order the screens: the list at 1, the details over it at 2, the store and
            // the game over both at 3.
            Platform::GameObject& listObject = Skeleton("PackList", 1);
            list = &listObject.AddComponent<QuizPacksView>();
            Platform::GameObject& detailObject = Skeleton("Details", 2);
            details = &detailObject.AddComponent<PackDetailsView>();
            store = &Skeleton("Store", 3).AddComponent<UIView>();
            game = &Skeleton("Game", 3).AddComponent<UIView>();
            list->packDetailsView = details;
            list->coinsTxt = &Child(listObject, "Coins").AddComponent<Platform::Text>();
            list->blackImgObj = &Child(listObject, "Black").AddComponent<Platform::Image>();
            list->settingsButton = &Child(listObject, "Settings");
            list->storeButton = &Child(listObject, "StoreButton");
            list->rateButton = &Child(listObject, "Rate");
            // The only segue given to the list itself. The settings and rate buttons get none,
            // which is why the last case expects them hidden and the store button shown.
            list->segueBuyCoinsView = &Segue(listObject, TransitionType::presentOnTop, store);
            for (int i = 0; i < 3; ++i) {
                Platform::GameObject& step = Child(listObject, "Step" + std::to_string(i));
                // All steps start hidden, so a visible one was shown by TutorialShow. With three
                // steps the valid indexes are 0 to 2.
                step.SetActive(false);
                list->tutorialParts.push_back(&step);
            }
            list->ratePopUp = &Child(listObject, "RatePopUp");
            list->ratePopUp->SetActive(false);

            details->packTitle = &Child(detailObject, "Title").AddComponent<Platform::Text>();
            details->packLonfTitle = &Child(detailObject, "Long").AddComponent<Platform::Text>();
            details->packDesc = &Child(detailObject, "Desc").AddComponent<Platform::Text>();
            details->totalQuestion = &Child(detailObject, "Count").AddComponent<Platform::Text>();
            details->packPrice = &Child(detailObject, "Price").AddComponent<Platform::Text>();
            details->packImage = &Child(detailObject, "Image").AddComponent<Platform::Image>();
            details->blackImgObj = &Child(detailObject, "Black").AddComponent<Platform::Image>();
            Platform::GameObject& buy = Child(detailObject, "Buy");
            buy.AddComponent<Platform::Image>();
            details->buyPackBtn = &buy.AddComponent<Platform::Button>();
            Platform::GameObject& boxes = Child(detailObject, "Boxes");
            details->setBoxGridLayout = &boxes.AddComponent<Platform::GridLayout>();
            // The image sits on the box and the letter on a child. A gap can therefore switch the
            // image off while the box stays active and keeps its place in the row.
            for (int i = 0; i < PackDetailsView::MaxBoxes; ++i) {
                Platform::GameObject& box = boxes.AddChild("Box" + std::to_string(i));
                auto& fill = box.AddComponent<QuizView::FillIngBox>();
                fill.fillBox = &box.AddComponent<Platform::Image>();
                fill.fillTxt = &box.AddChild("Letter").AddComponent<Platform::Text>();
                box.SetActive(false);
                details->fillBoxList.push_back(&fill);
            }
            // Held by the detail screen but hung under the pack list, because it runs from the
            // list to the details. The three below it start at the detail screen and hang there.
            details->segueQuizPacksView = &Segue(listObject, TransitionType::presentOnTop, details);
            // A dismissal names no target: it closes the view it belongs to.
            details->segueQuizPacksDismiss = &Segue(detailObject, TransitionType::dismiss, nullptr);
            details->segueGamePlayView = &Segue(detailObject, TransitionType::swap, game);
            details->segueBuyCoinsView = &Segue(detailObject, TransitionType::presentOnTop, store);
        }
        // The pack list stays visible as the starting screen. The cast is needed because a braced
        // list must have one element type, and details is a pointer to a derived class.
        for (UIView* view : {static_cast<UIView*>(details), store, game}) view->SetVisible(false);
        loop().Step();
    }

    // Its parts keep an object's own default size, as the screens under test expect.
    Platform::GameObject& Skeleton(const std::string& name, float depth) {
        return Testing::MakeViewSkeleton(scene(), nullptr, name, depth, {100, 100});
    }
    static Platform::GameObject& Child(Platform::GameObject& view, const std::string& name) {
        // The result of Find is used unchecked, so the view has to be one made by Skeleton, whose
        // objects hold this path.
        return view.Find("Canvas/ViewContent/SafeArea")->AddChild(name);
    }
    static UISegue& Segue(Platform::GameObject& view, TransitionType type, UIView* target) {
        UISegue& segue = view.AddChild("Segue").AddComponent<UISegue>();
        segue.transitionType = type;
        segue.targetView = target;
        return segue;
    }
    // Every call returns a new record with the same id, so a purchase kept for one of them also
    // counts for the next.
    std::shared_ptr<QuizCore::PackageData> Pack(const std::string& otherName, int price = 0) {
        auto pack = std::make_shared<QuizCore::PackageData>();
        pack->package_id = "3";
        pack->package_name = "Animals";
        pack->package_description = "Furry friends";
        pack->package_slug = "animals";
        pack->package_other_name = otherName;
        pack->package_price = price;
        pack->total_question = 8;
        // Differs from the 10 in PackJson, so the hint coin value of "15" checked after an opening
        // shows that it came from this field.
        pack->hint_advertise_coin = 15;
        pack->zip_path = Cdn + "packs/animals.zip";
        return pack;
    }
    // The letters of the shown boxes, "_" for a gap.
    std::string Boxes() const {
        std::string shown;
        for (const QuizView::FillIngBox* box : details->fillBoxList) {
            // Hidden boxes are skipped, because they may still hold letters of a longer name shown
            // before.
            if (!box->gameObject().activeSelf()) continue;
            // A gap is told by its disabled image and not by its text, so "ICE CREAM" reads
            // "ICE_CREAM" whatever the gap's label holds; the label needs a check of its own.
            shown += box->fillBox->enabled ? box->fillTxt->text : "_";
        }
        return shown;
    }

    QuizController::GameplayController* gameplay = nullptr;
    QuizPacksView* list = nullptr;
    PackDetailsView* details = nullptr;
    UIView* store = nullptr;
    UIView* game = nullptr;
};

TEST_F(PackScreensTest, TheDetailScreenShowsThePack) {
    struct Case {
        int price;
        const char* shown;
    };
    // Covers both sides of the border: 0 and anything negative read FREE, and 1 is the lowest
    // price shown as a number.
    for (const Case c : {Case{0, "FREE"}, Case{-5, "FREE"}, Case{1, "1"}, Case{250, "250"}}) {
        const Platform::Picture thumbnail =
            Platform::Picture::Solid(3, 3, Platform::Colour::White());
        details->PackageDetailEvent(Pack("ZOO", c.price), thumbnail, 0);
        EXPECT_EQ(details->packPrice->text, c.shown) << c.price;
        EXPECT_EQ(details->packImage->picture, thumbnail);
    }
    EXPECT_EQ(details->packTitle->text, "Animals");
    EXPECT_EQ(details->packLonfTitle->text, "Animals");
    EXPECT_EQ(details->packDesc->text, "Furry friends");
    EXPECT_EQ(details->totalQuestion->text, "Number of Questions: 8");
    // Comes after a call that did set a thumbnail, so the old picture has to be cleared and not
    // merely left unset.
    details->PackageDetailEvent(Pack("ZOO"), {}, 0);
    EXPECT_FALSE(details->packImage->picture) << "no thumbnail yet: none";
}

TEST_F(PackScreensTest, TheOtherNameFillsLetterBoxesSizedByItsLength) {
    struct Case {
        const char* otherName;
        const char* boxes;
        float spacing, cell;
    };
    // The row stays just under 880 wide as names grow: nine boxes take 9 * 84 + 8 * 15 = 876,
    // twelve take 12 * 65 + 11 * 9 = 879, thirteen take 13 * 60 + 12 * 8 = 876. Thirteen letters
    // still show whole; with fourteen or twenty only the first twelve do, at the size for twelve.
    // A blank counts as a box, so ICE CREAM is sized for nine.
    const Case cases[] = {
        {"ZOO", "ZOO", 30, 110},
        {"ABCDEF", "ABCDEF", 30, 110},
        {"ABCDEFG", "ABCDEFG", 25, 95},
        {"ICE CREAM", "ICE_CREAM", 15, 84},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL", 9, 65},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", 8, 60},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL", 9, 65},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKL", 9, 65},
    };
    for (const Case& c : cases) {
        // One screen serves all rows, so leftovers would show: going from thirteen letters to
        // fourteen, the boxes drop to twelve, and the one that held M has to be hidden again.
        details->PackageDetailEvent(Pack(c.otherName), {}, 0);
        EXPECT_EQ(Boxes(), c.boxes) << c.otherName;
        EXPECT_EQ(details->setBoxGridLayout->spacing.x, c.spacing) << c.otherName;
        EXPECT_EQ(details->setBoxGridLayout->spacing.y, c.spacing) << c.otherName;
        EXPECT_EQ(details->setBoxGridLayout->cellSize.x, c.cell) << c.otherName;
        EXPECT_EQ(details->setBoxGridLayout->cellSize.y, c.cell) << c.otherName;
    }
    // A gap box has no letter and no box.
    details->PackageDetailEvent(Pack("ICE CREAM"), {}, 0);
    // Index 3 is the blank, after I, C and E at 0 to 2.
    EXPECT_EQ(details->fillBoxList[3]->fillTxt->text, "");
    EXPECT_FALSE(details->fillBoxList[3]->fillBox->enabled);
    // An empty other name shows no boxes and leaves the grid as it was.
    details->PackageDetailEvent(Pack(""), {}, 0);
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(details->boxesUsed, 0);
    // 84 is the nine-box size left by the ICE CREAM call just before, so that call must stay
    // directly ahead of the empty name.
    EXPECT_EQ(details->setBoxGridLayout->cellSize.x, 84);
}

TEST_F(PackScreensTest, UnlockAndPlayNeedsTheConnectionAndEnoughCoins) {
    struct Case {
        const char* what;
        bool offline;
        int coins;
        const char* dialog;
        bool opens;
        bool paidFor = false;  // paid on this device, its unlock not yet taken by the server
    };
    // The pack costs 250. The offline row has 500 coins, so only the connection can stop it; 249
    // and 250 lie on either side of the price; the last row has just 10 and opens only because of
    // its kept purchase.
    const Case cases[] = {
        {"offline", true, 500, "Go Online to view packs", false},
        {"one coin short", false, 249, "You don't have enough coins\n You can get some here!",
         false},
        {"exactly enough", false, 250, "", true},
        {"paid for already, few coins left", false, 10, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a scene of its own, with an empty dialog and a live button. The calls
        // still pair up with the framework's: the first TearDown closes the scene made for the
        // case, and the framework closes the last one.
        TearDown();
        SetUp();
        NetworkController::isDisconnect = c.offline;
        QuizCore::UserData::coins = c.coins;
        const auto pack = Pack("ZOO", 250);
        if (c.paidFor) {
            QuizController::PurchaseJournal::Entry entry;
            entry.unlock = UnlockedPackage::FromPackage(*pack);
            entry.userId = QuizCore::UserData::id;
            entry.price = 250;
            // Asserted because without the kept entry the row would silently become another
            // short-of-coins row.
            ASSERT_TRUE(QuizController::PurchaseJournal::Keep(entry));
        }
        details->PackageDetailEvent(pack, {}, 0);
        // Leaves only the sounds of GotoGamePlay to compare; the player also remembers those of
        // earlier rows.
        player.ClearPlayed();
        details->GotoGamePlay();
        EXPECT_EQ(modal->txtDescription->text, c.dialog);
        // An empty text stands for no dialog, and then there is no button label to check.
        if (*c.dialog) {
            EXPECT_EQ(modal->txtAction->text, "Okay");
        }
        EXPECT_EQ(player.played(), Strings{"tap_open.wav"});
        // Checked before another frame runs: the button and the current package change within the
        // call itself.
        EXPECT_EQ(details->buyPackBtn->interactable, !c.opens);
        EXPECT_EQ(QuizCore::UserGameData::currentPackage != nullptr, c.opens);
        loop().RunFrames(3);
        // Opening a pack to unlock downloads its archive; the coins are not taken here.
        EXPECT_EQ(net->RequestsTo(Cdn + "packs/animals.zip").size(), c.opens ? 1u : 0u);
        EXPECT_EQ(QuizCore::UserData::coins, c.coins);
        if (c.opens) {
            EXPECT_EQ(QuizCore::UserGameData::hintCoinValue, "15");
        }
    }
    // The short-of-coins dialog's button leads to the coin store.
    EXPECT_FALSE(store->IsVisible());
    // The scene has to be rebuilt first. The last row kept a purchase of this same pack for this
    // same user, and with it GotoGamePlay would open the pack at 10 coins instead of showing the
    // dialog.
    TearDown();
    SetUp();
    QuizCore::UserData::coins = 10;
    details->PackageDetailEvent(Pack("ZOO", 250), {}, 0);
    details->GotoGamePlay();
    modal->ActionClickEvent();
    loop().RunFrames(2);
    EXPECT_TRUE(store->IsVisible());
}

// Unlock & Play goes dead while the pack opens; an opening that ends in a dialog instead of the
// game screen gives it back, so the player can try again without leaving the screen.
TEST_F(PackScreensTest, AnOpeningThatEndsInADialogGivesUnlockAndPlayBack) {
    // Scripted before the first tap, so that the opening's request already meets the failure.
    net->On(Cdn + "packs/animals.zip",
            Platform::HttpScriptedTransport::Reply::Fail("Could not connect to server"));
    QuizCore::UserData::coins = 500;
    details->PackageDetailEvent(Pack("ZOO", 250), {}, 0);
    details->GotoGamePlay();
    EXPECT_FALSE(details->buyPackBtn->interactable) << "dead while the pack opens";
    loop().RunFor(1.0);
    EXPECT_EQ(modal->txtDescription->text,
              QuizController::GameplayController::DownloadFailedMessage);
    EXPECT_TRUE(details->buyPackBtn->interactable);
    EXPECT_EQ(QuizCore::UserData::coins, 500);
    details->GotoGamePlay();
    loop().RunFrames(3);
    // Requests are counted over the whole case: one from the first opening and one from the
    // second.
    EXPECT_EQ(net->RequestsTo(Cdn + "packs/animals.zip").size(), 2u) << "tried again";
}

TEST_F(PackScreensTest, AYourPacksTapGoesStraightToTheGameAndANewPackTapShowsTheDetails) {
    // Pack 3 goes to the new packs and pack 5, with 2 of its 8 questions attempted, to the
    // player's own. The assertion guards the [0] accesses below, which would read empty lists if
    // the reply were refused.
    ASSERT_TRUE(controller->ResponseTotalPacks(
        200, CatalogueReply({PackJson("3")}, {PackJson("5", 8, 2)}, {}), true));
    loop().Step();
    list->ViewAppeared();
    controller->yourPackageListObj[0]->SelectPackage();
    // Three frames are enough to prove the absence: further down, the details are visible after
    // only two.
    loop().RunFrames(3);
    EXPECT_FALSE(details->IsVisible());
    EXPECT_EQ(QuizCore::UserGameData::currentPackage, PackageListData::yourPackageList[0]);
    EXPECT_EQ(QuizCore::UserGameData::hintCoinValue, "10");

    player.ClearPlayed();
    list->TutorialShow();  // the first run's hint: a tile tap hides it
    controller->allPackageListObj[0]->SelectPackage();
    EXPECT_EQ(player.played(), (Strings{"side_open.wav", "tap_open.wav"}));
    EXPECT_FALSE(list->tutorialParts[0]->activeSelf());
    loop().RunFrames(2);
    EXPECT_TRUE(details->IsVisible());
    EXPECT_EQ(details->packageData, PackageListData::allPackageList[0]);
    // The pack list's overlay darkens with the fade-in event.
    loop().RunFor(0.5);
    EXPECT_NEAR(list->blackImgObj->colour.a, 0.7f, 0.001f);
}

TEST_F(PackScreensTest, BackLeavesTheDetailScreenAndLightensTheOverlay) {
    details->PackageDetailEvent(Pack("ZOO"), {}, 0);
    details->ShowPackDetails();
    loop().RunFrames(2);
    details->ViewAppeared();
    EXPECT_TRUE(PackDetailsView::isDarkFade);
    EXPECT_EQ(Events().back(), R"({"event":"Screen_Name","parameters":{"PackDetails_View":1.0}})");
    // Set to its darkened value by hand, so that ending at 0 shows a fade done by Back and not an
    // overlay that never darkened.
    list->blackImgObj->colour.a = 0.7f;
    player.ClearPlayed();
    details->Back();
    // The flag is static and would outlive this scene, so it matters that Back clears it.
    EXPECT_FALSE(PackDetailsView::isDarkFade);
    EXPECT_EQ(player.played(), Strings{"tap_close.wav"});
    loop().RunFor(0.6);
    EXPECT_FALSE(details->IsVisible());
    EXPECT_NEAR(list->blackImgObj->colour.a, 0, 0.001f);
}

TEST_F(PackScreensTest, TheBackKeyAsksQuitGameAndNoLeavesEverythingAsItWas) {
    list->ViewAppeared();
    scene().Input().PressBack();
    EXPECT_EQ(modal->txtDescription->text, "Quit Game?");
    EXPECT_EQ(modal->txtAction->text, "Yes");
    EXPECT_EQ(modal->txtCancel->text, "No");
    modal->CancelClickEvent();
    // Half a second at 60 frames a second, which gives a delayed quit time to show itself.
    loop().RunFrames(30);
    EXPECT_FALSE(loop().QuitRequested());
    EXPECT_TRUE(list->IsVisible());
    EXPECT_TRUE(list->InputActive());
    // The second press also proves that answering No leaves the question ready to be asked again.
    scene().Input().PressBack();
    modal->ActionClickEvent();
    EXPECT_TRUE(loop().QuitRequested());
}

TEST_F(PackScreensTest, TheBackKeyAsksNothingWhileThePackListIsNotInFront) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The lambdas capture the fixture and not the views. Each row rebuilds the scene before its
    // lambda runs, so a view pointer copied here would refer to the scene already torn down.
    const Case cases[] = {
        {"hidden behind the splash", [this] { list->SetVisible(false); }},
        {"disappearing", [this] { list->ViewWillDissappear(); }},
        {"the game screen over it", [this] { game->SetVisible(true); }},
        {"the detail screen over it", [this] { details->SetVisible(true); }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The list first appears as usual, a state in which the back key does ask, so the silence
        // that follows is due to the arrangement alone.
        list->ViewAppeared();
        c.arrange();
        scene().Input().PressBack();
        // Empty only because the dialog is new in every row; text from an earlier question would
        // otherwise remain in the label.
        EXPECT_EQ(modal->txtDescription->text, "") << c.what;
    }
}

TEST_F(PackScreensTest, TutorialStepZeroShowsAtOnceLaterStepsGrowOverAThirdOfASecond) {
    list->TutorialShow();
    EXPECT_TRUE(list->tutorialParts[0]->activeSelf());
    // Checked without running a frame: step 0 has its full size as soon as it is shown.
    EXPECT_FLOAT_EQ(list->tutorialParts[0]->localScale.x, 1);
    list->NextTutorial();
    EXPECT_FALSE(list->tutorialParts[0]->activeSelf());
    // Chosen by hand, so the case does not depend on which step NextTutorial leaves as the current
    // one.
    list->currentTutorial = 1;
    list->TutorialShow();
    Platform::GameObject& step = *list->tutorialParts[1];
    EXPECT_TRUE(step.activeSelf());
    EXPECT_FLOAT_EQ(step.localScale.x, 0);
    // 14 of the 21 frames are two thirds of the way, where an ease-out-back curve with the usual
    // overshoot constant of 1.70158 stands at about 1.09.
    loop().RunFrames(14);
    EXPECT_GT(step.localScale.x, 1) << "ease-out-back overshoots";
    loop().RunFrames(7);  // 21 frames: 0.35 s
    EXPECT_FLOAT_EQ(step.localScale.x, 1);
    // Equal to the number of steps, so it is the first index out of range; both calls have to
    // leave the list of steps alone.
    list->currentTutorial = 3;  // past the steps: nothing
    list->TutorialShow();
    list->NextTutorial();
    EXPECT_TRUE(step.activeSelf());
}

TEST_F(PackScreensTest, TheFirstRunOpensTheTutorialOneSecondAfterThePackListIsAboutToAppear) {
    QuizCore::UserGameData::isTutorialStart = true;
    // Switched on beforehand, so that the idle indicator at the end shows that the opening turned
    // it off.
    loading->EnableLoading(true);
    // SetUp has already run frames, so the delay is measured from the current count and not from
    // zero.
    const std::int64_t start = loop().FrameCount();
    list->ViewWillAppear(nullptr);
    // One frame short of the second: -1 means the call has not been made yet, and the next frame,
    // start + 60, is the one that makes it.
    loop().RunFrames(59);
    EXPECT_EQ(FrameOf("GotoTutorial"), -1);
    loop().RunFrames(1);
    EXPECT_EQ(FrameOf("GotoTutorial"), start + 60);
    EXPECT_EQ(QuizCore::UserGameData::tutorialIndex, 0);
    EXPECT_TRUE(list->tutorialParts[0]->activeSelf());
    EXPECT_FALSE(Busy());
    loop().RunFrames(2);
    EXPECT_TRUE(game->IsVisible());
}

TEST_F(PackScreensTest, TheRateCheckRunsHalfASecondAfterThePackListAppears) {
    struct Case {
        int score, reviewShown;
        bool offline, shows;
    };
    // The popup needs a score of 30, no earlier review and a connection, and each of the last
    // three rows misses just one of these.
    const Case cases[] = {{30, 0, false, true},
                          {45, 0, false, true},
                          {29, 0, false, false},
                          {30, 1, false, false},
                          {30, 0, true, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Written in every row, zeros included, so no row depends on what the one before it
        // stored. They must be in place before the list appears, which starts the check.
        Platform::Prefs::SetInt(QuizCore::PrefKeys::ShowRateScore, c.score);
        Platform::Prefs::SetInt(QuizCore::PrefKeys::ReviewShow, c.reviewShown);
        NetworkController::isDisconnect = c.offline;
        list->ViewAppeared();
        // 30 frames are half a second: after 29 the popup is still hidden in every row, even where
        // it is due.
        loop().RunFrames(29);
        EXPECT_FALSE(list->ratePopUp->activeSelf());
        loop().RunFrames(1);
        EXPECT_EQ(list->ratePopUp->activeSelf(), c.shows) << c.score;
        // Showing the popup sets the score to 15 and does not subtract: 45 also ends at 15, not
        // 30. The score then has to rise by another 15 before the next popup. Where nothing is
        // shown it stays untouched.
        EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::ShowRateScore),
                  c.shows ? 15 : c.score);
    }
    EXPECT_EQ(Events().front(), R"({"event":"Screen_Name","parameters":{"QuizPacks_View":1.0}})");
}

TEST_F(PackScreensTest, CoinsFollowThePlayControllerAndButtonsWaitForTheirScreens) {
    // The event is a static of the play controller, so the label follows it without the list
    // holding a pointer to that controller.
    QuizController::GameplayController::coinsUpdate.Invoke(140);
    EXPECT_EQ(list->coinsTxt->text, "140");
    EXPECT_TRUE(list->storeButton->activeSelf()) << "its segue leads to a screen";
    EXPECT_FALSE(list->settingsButton->activeSelf());
    EXPECT_FALSE(list->rateButton->activeSelf());
}

}  // namespace
