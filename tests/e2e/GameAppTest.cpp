// The whole game headless against the real marlowen-server on loopback: the splash while the
// device registers, the catalogue, the pack list with the starter packs under "your packs", a tap
// into a pack, a question played on the game screen, and back to the list with the pack's
// progress; the first run's tutorial; the screens a player meets on the way (a long catalogue
// scrolled, the detail screen of a paid pack, the offline dialog, the quit dialog).
//
// The game runs on the virtual clock, so every delay of the start-up is exact to the frame, while
// each frame also gives the real world a few milliseconds (GameApp::Options::realSecondsPerFrame)
// in which the server's replies, which arrive in real time, come back within a few frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "board/GameSceneView.h"
#include "board/QuestionCharacter.h"
#include "catalogue/PackDetailsView.h"
#include "catalogue/QuizPackData.h"
#include "catalogue/QuizPacksController.h"
#include "catalogue/QuizPacksView.h"
#include "core/BoardText.h"
#include "core/GameSettings.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "e2e/ServerGameTest.h"
#include "net/InternetPopUp.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Text.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/CatalogueReply.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"
#include "support/ServerProcess.h"
#include "ui/LoadingManager.h"
#include "ui/LoadingView.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"

namespace {

using Platform::Files;
using QuizController::QuizPackData;
using QuizCore::PackageListData;
using Strings = std::vector<std::string>;

class GameAppTest : public Testing::ServerGameTest {
  protected:
    void TutorialDone() {
        ServerGameTest::TutorialDone();
        TodaysRewardTaken();
    }

    // The number of packs the shipped content holds, in one language ("en" for a pack that
    // names none) or in all.
    static std::size_t ShippedPacks(const std::string& language = {}) {
        const auto catalogue = SourceDir() / "content" / "build" / "catalogue.json";
        const auto packs = nlohmann::json::parse(Files::ReadAll(catalogue).value())["packs"];
        std::size_t n = 0;
        for (const auto& pack : packs)
            n += language.empty() || pack.value("language", std::string("en")) == language;
        return n;
    }

    // The tile's title labels of a section's container, in display order.
    static Strings Titles(const Platform::GameObject* container) {
        Strings titles;
        for (const auto& child : container->children()) {
            if (auto* tile = child->GetComponent<QuizPackData>()) {
                titles.push_back(tile->packTitle->text);
            }
        }
        return titles;
    }
    bool BoardReady() const {
        const QuizView::GameSceneView& board = app_->gameScreen();
        return board.IsVisible() && board.currentQuestionData &&
               !QuizView::GameSceneView::isTransition && app_->scene().Input().enabled() &&
               !Platform::IsInvoking(&app_->gameScreen(), "ManageCharacterSet");
    }
};

TEST_F(GameAppTest, AFreshStartPlaysAStarterPackAndComesBackToItsProgress) {
    TutorialDone();
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    auto& splash = *app.storyboard().loadingView;
    ASSERT_EQ(app.storyboard().segueQuizPacks->targetView, &app.packList());

    app.RunFor(0.5);
    EXPECT_TRUE(splash.IsVisible());
    EXPECT_FALSE(app.packList().IsVisible());
    Shot("game-splash.png");
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10)) << "the pack list never came";
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_TRUE(Files::Exists(dataDir() / "user.json"));
    EXPECT_TRUE(Files::Exists(dataDir() / "QuizPack.json"));

    // The starter packs are the player's own; the others wait to be unlocked.
    auto& catalogue = app.catalogue();
    EXPECT_EQ(Titles(catalogue.yourPackParent), (Strings{"Animals", "Food"}));
    // The player's language is English here: the other languages' packs wait behind their
    // own button.
    EXPECT_EQ(Titles(catalogue.allPackParent).size(), ShippedPacks("en") - 2);
    EXPECT_EQ(Titles(catalogue.otherLanguagePackParent).size(),
              ShippedPacks() - ShippedPacks("en"));
    EXPECT_TRUE(Titles(catalogue.completePackParent).empty());
    EXPECT_EQ(app.packList().coinsTxt->text, std::to_string(QuizCore::UserData::coins));
    // Every picture of a tile near the screen arrives from the server and lands in the cache
    // (the tiles further down the list wait until it comes near them).
    ASSERT_TRUE(RunUntil(
        [&] {
            for (const auto* list : {&catalogue.yourPackageListObj, &catalogue.allPackageListObj})
                for (const QuizPackData* tile : *list)
                    if (tile->nearScreen() && (!tile->packPictureLoaded() || !tile->thumbnailImage))
                        return false;
            return true;
        },
        5));
    EXPECT_TRUE(Files::Exists(dataDir() / "DownloadFile" / "animals.jpg"));

    // Tap Animals: a pack of your own goes straight to the game screen.
    QuizPackData& animals = *catalogue.yourPackageListObj.at(0);
    const int questions = animals.packageData->total_question;
    ASSERT_GT(questions, 0);
    ASSERT_TRUE(app.scene().Input().TapObject(animals.gameObject()));
    ASSERT_TRUE(RunUntil([this] { return BoardReady(); }, 5)) << "the game screen never played";
    EXPECT_FALSE(app.packDetails().IsVisible());
    EXPECT_EQ(QuizCore::UserGameData::currentPackage, animals.packageData);
    const std::string first = app.gameScreen().currentQuestionData->answer;
    EXPECT_EQ(app.gameScreen().packTitle->text, "Animals");
    EXPECT_EQ(app.gameScreen().packImage->picture, animals.thumbnailImage);
    Shot("game-board.png");
    TapAnswer();
    ASSERT_TRUE(RunUntil(
        [&] { return app.gameScreen().currentQuestionData->answer != first && BoardReady(); }, 8))
        << "the next question never came after " << first;
    EXPECT_EQ(animals.packageData->total_attemping, 1);

    // Back to the list: the tile shows the pack's progress, and so does the catalogue file.
    app.gameScreen().Back();
    ASSERT_TRUE(RunUntil([this] { return PackListUp() && !app_->gameScreen().IsVisible(); }, 3));
    const int percent = QuizController::QuizPacksController::GetPercentage(*animals.packageData);
    EXPECT_EQ(animals.packPercantage->text, std::to_string(percent) + "%");
    EXPECT_EQ(catalogue.yourPackageListObj.at(0), &animals) << "the pack played is first";
    app.RunFor(0.5);
    Shot("pack-list-progress.png");
    const auto file = nlohmann::json::parse(Files::ReadAll(dataDir() / "QuizPack.json").value());
    EXPECT_EQ(file["your_packages"][0]["package_slug"], "animals");
    EXPECT_EQ(file["your_packages"][0]["total_attemping"], 1);
    EXPECT_EQ(file["your_packages"][0]["percentage"], percent);

    // The back key on the pack list asks before quitting.
    app.scene().Input().PressBack();
    app.RunFor(0.6);
    EXPECT_EQ(app.modal().txtDescription->text, "Quit Game?");
    Shot("pack-list-quit.png");
    app.modal().CancelClickEvent();
    app.RunFor(0.6);
    EXPECT_FALSE(app.loop().QuitRequested());
    EXPECT_TRUE(PackListUp());
}

// The screens name what their scene left unset as they start; the game's scene leaves nothing.
TEST_F(GameAppTest, TheGameSceneSetsEveryValueItsScreensCheck) {
    TutorialDone();
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    app.RunFor(0.1);
    for (const std::string& line : log_) {
        EXPECT_EQ(line.find("scene values not set"), std::string::npos) << line;
    }
}

TEST_F(GameAppTest, AFirstRunOpensTheTutorialOneSecondAfterThePackListComes) {
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(QuizCore::UserGameData::isTutorialStart);
    // The splash is gone 0.6 s after the pack list began to appear (the splash's fade): the
    // tutorial is 0.4 s away.
    ASSERT_TRUE(RunUntil([this] { return !app_->storyboard().loadingView->IsVisible(); }, 6));
    app.RunFor(0.3);
    EXPECT_FALSE(Logged("GotoTutorial"));
    ASSERT_TRUE(RunUntil([this] { return Logged("GotoTutorial"); }, 0.2));
    EXPECT_EQ(QuizCore::UserGameData::tutorialIndex, 0);
    ASSERT_TRUE(RunUntil([this] { return app_->gameScreen().IsVisible(); }, 1));
    EXPECT_FALSE(app.loading().loadingOject->activeSelf());
}

TEST_F(GameAppTest, ScreensOfTheCatalogue) {
    TutorialDone();
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 10));

    // The first run's hint, on the first of your packs at the top of the list.
    app.packList().currentTutorial = 0;
    app.packList().TutorialShow();
    app.RunFor(0.1);
    Shot("pack-list-tutorial-hint.png");
    app.packList().NextTutorial();

    // A long catalogue, scrolled half way down.
    auto& catalogue = app.catalogue();
    catalogue.DeleteAllPacks();
    app.RunFor(0.1);
    ASSERT_TRUE(catalogue.ResponseTotalPacks(
        200,
        Testing::CatalogueReply({.contentDir = SourceDir() / "content" / "build",
                                 .origin = server_->Origin(),
                                 .count = 30,
                                 .firstId = 1000,
                                 .progressStep = 5}),
        false));
    // The pictures of every tile near the screen, from the server (a few downloads at a time)
    // or the cache; the tiles further down hold none until the list comes near them.
    const auto nearTilesLoaded = [&] {
        for (const auto* tiles : {&catalogue.allPackageListObj, &catalogue.yourPackageListObj,
                                  &catalogue.completePackListObj})
            for (const QuizPackData* tile : *tiles)
                if (tile->nearScreen() && !tile->packPictureLoaded()) return false;
        return true;
    };
    ASSERT_TRUE(RunUntil(nearTilesLoaded, 15));
    ASSERT_EQ(catalogue.completePackListObj.size(), 10u)
        << catalogue.allPackageListObj.size() << " " << catalogue.yourPackageListObj.size();
    const QuizPackData& last = *catalogue.completePackListObj.back();
    EXPECT_FALSE(last.nearScreen());
    EXPECT_FALSE(last.packPictureLoaded());
    EXPECT_FALSE(last.thumbnailImage);
    EXPECT_TRUE(catalogue.yourPackageListObj.front()->packPictureLoaded());
    Platform::ScrollView& scroll = app.packScroll();
    EXPECT_GT(scroll.MaxOffset(), 4000);
    // The first run's hand rides with the list: scrolled, it still points at the first of your
    // packs, never at whatever tile slid under it.
    app.packList().currentTutorial = 0;
    app.packList().TutorialShow();
    app.RunFor(0.1);
    const Platform::GameObject& hand = *app.packList().tutorialParts.at(0);
    const Platform::GameObject& firstPack = catalogue.yourPackageListObj.at(0)->gameObject();
    const Platform::Vec3 pointed = hand.WorldPosition() - firstPack.WorldPosition();
    scroll.ScrollTo(300);
    app.RunFor(0.2);
    const Platform::Vec3 scrolled = hand.WorldPosition() - firstPack.WorldPosition();
    EXPECT_NEAR(scrolled.x, pointed.x, 0.5);
    EXPECT_NEAR(scrolled.y, pointed.y, 0.5) << "the hand stayed put while the list scrolled";
    Shot("pack-list-tutorial-hint-scrolled.png");
    app.packList().NextTutorial();
    // The last packs to unlock over the first completed ones.
    scroll.ScrollIntoView(catalogue.completePackListObj.at(0)->gameObject());
    app.RunFor(0.1);
    EXPECT_TRUE(catalogue.completePackListObj.at(0)->nearScreen());
    EXPECT_FALSE(catalogue.yourPackageListObj.front()->nearScreen())
        << "the top of the list is far now";
    EXPECT_FALSE(catalogue.yourPackageListObj.front()->packPictureLoaded());
    ASSERT_TRUE(RunUntil(nearTilesLoaded, 15));
    app.RunFor(0.1);
    Shot("pack-list-scrolled.png");

    // The detail screen of a paid pack whose other name has two words, the first such pack of
    // the locked list.
    QuizPackData* paid = nullptr;
    for (QuizPackData* tile : catalogue.allPackageListObj) {
        const auto& data = *tile->packageData;
        if (!paid && data.package_price > 0 &&
            data.package_other_name.find(' ') != std::string::npos)
            paid = tile;
    }
    ASSERT_NE(paid, nullptr);
    scroll.ScrollIntoView(paid->gameObject());
    app.RunFor(0.2);
    ASSERT_TRUE(app.scene().Input().TapObject(paid->gameObject()));
    app.RunFor(1.2);
    auto& details = app.packDetails();
    EXPECT_TRUE(details.IsVisible());
    EXPECT_EQ(details.packPrice->text, std::to_string(paid->packageData->package_price));
    // One box a letter (a character, whatever its bytes) and one for the blank.
    const auto& other = paid->packageData->package_other_name;
    EXPECT_EQ(details.boxesUsed, std::count_if(other.begin(), other.end(), [](char c) {
                  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
              }));
    Shot("pack-details-paid.png");

    // Offline, the unlock is refused with the dialog.
    NetworkController::isDisconnect = true;
    app.scene().Input().TapObject(details.buyPackBtn->gameObject());
    app.RunFor(0.8);
    EXPECT_EQ(app.modal().txtDescription->text, "Go Online to view packs");
    Shot("pack-details-offline.png");
    app.modal().ActionClickEvent();
    app.RunFor(0.6);
    EXPECT_TRUE(details.IsVisible()) << "nothing else changes";
    NetworkController::isDisconnect = false;
}

// A first run that cannot reach the server shows the connection notice, which says why: the
// machine's network down, or the server not answering at its address (the network up, or the
// server on this machine). Try again does nothing until a probe gets through.
struct NoticeCase {
    const char* name;
    bool networkUp;
    std::string title;
    std::string message;  // "ADDRESS" stands for the server's host and port
    const char* shot;
};

// The case's name in ctest's list, instead of its bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionNoticeTest : public GameAppTest,
                             public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(ConnectionNoticeTest, AFirstRunThatCannotReachTheServerSaysWhyUntilItCan) {
    const NoticeCase& c = GetParam();
    InternetPopUp::networkUp = [&c] { return c.networkUp; };
    auto& settings = QuizCore::GameSettings::Current();
    const std::string probe = settings.probeUrl;
    settings.probeUrl = server_->Origin() + "/no-such-page";  // every probe fails
    App::GameApp& app = Start(true);
    ASSERT_TRUE(app.Ready());
    app.RunFor(0.9);
    NetworkController::isDisconnect = true;  // as the failed probes will leave it
    app.RunFor(0.6);                         // 1.5 s: the user check found no connection
    InternetPopUp& notice = app.notice();
    EXPECT_TRUE(notice.IsShown());
    EXPECT_FALSE(Files::Exists(dataDir() / "user.json")) << "nothing is sent while offline";
    std::string message = c.message;
    if (const auto at = message.find("ADDRESS"); at != std::string::npos)
        message.replace(at, 7, server_->Origin().substr(7));
    ASSERT_NE(notice.title, nullptr);
    ASSERT_NE(notice.message, nullptr);
    EXPECT_EQ(notice.title->text, c.title) << c.name;
    EXPECT_EQ(notice.message->text, message) << c.name;

    app.RunFor(1.0);  // the pack list comes up, empty, behind the notice
    ASSERT_TRUE(app.host().SaveScreenshot(shots_.Path(c.shot)));
    shots_.Publish(c.shot);

    ASSERT_NE(notice.closeButton, nullptr);
    app.scene().Input().TapObject(notice.closeButton->gameObject());
    app.RunFor(0.2);
    EXPECT_TRUE(notice.IsShown()) << "Try again while still offline leaves the notice up";

    settings.probeUrl = probe;  // the connection is back; the probe at 3 s sees it
    app.RunFor(1.0);
    ASSERT_FALSE(NetworkController::isDisconnect);
    app.scene().Input().TapObject(notice.closeButton->gameObject());
    app.RunFor(0.2);
    EXPECT_FALSE(notice.IsShown());
    // The user check runs 1 s after Try again, registers the device, and the catalogue follows.
    ASSERT_TRUE(RunUntil([this] { return PackListUp(); }, 5));
    EXPECT_TRUE(Files::Exists(dataDir() / "user.json"));
    EXPECT_EQ(Titles(app.catalogue().yourPackParent), (Strings{"Animals", "Food"}));
}

INSTANTIATE_TEST_SUITE_P(
    Notices, ConnectionNoticeTest,
    ::testing::Values(
        NoticeCase{"the network is down", false, "You're offline",
                   "Marlowen needs the internet once to set up your game. Connect, then tap Try "
                   "again.",
                   "game-offline.png"},
        NoticeCase{"the server does not answer", true, "Server not answering",
                   "Can't reach the game server at ADDRESS. Check that it runs and that its "
                   "address is right, then tap Try again.",
                   "game-server-unreachable.png"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) {
        return info.param.networkUp ? std::string("ServerNotAnswering")
                                    : std::string("NetworkDown");
    });

}  // namespace
