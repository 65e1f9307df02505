// The download overlay and the dialogs that end a download, drawn headless from the real flows on
// the scripted transport: the overlay at about half, the failed download, the pending unlock,
// questions that did not load.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/DownloadProgressScene.h"
#include "app/ModalScene.h"
#include "app/StoryboardScene.h"
#include "app/UiArt.h"
#include "app/UiPalette.h"
#include "app/ViewBuilder.h"
#include "core/PackageListData.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/render/Host.h"
#include "platform/render/Letterbox.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/store/Files.h"
#include "play/DownloadProgressView.h"
#include "play/GameplayController.h"
#include "support/ScreenShots.h"
#include "ui/ModalView.h"
#include "ui/UISegue.h"
#include "ui/UIView.h"

using namespace Platform;
using QuizController::GameplayController;
using Reply = HttpScriptedTransport::Reply;

namespace {

// Shared by the pack's zip_path and the scripted replies, so that the download request meets its
// reply.
const std::string ArchiveUrl = "http://server.test/content/packs/space.zip";

// The pack's 30 pictures, moon.jpg first, each a JPEG of its own colour with a noisy corner so
// that the archive takes a few frames to arrive.
std::string Archive() {
    Testing::TempDir dir;
    const auto path = dir.path() / "a.zip";
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<std::string> contents;
    // libzip does not copy these buffers (the last argument of zip_source_buffer, 0, leaves them
    // with the caller) and reads them at zip_close. The strings must therefore stay put until
    // then; the reserve keeps push_back from moving them.
    contents.reserve(30);
    std::uint32_t seed = 3;
    for (int i = 0; i < 30; ++i) {
        std::vector<std::uint8_t> rgba(64 * 64 * 4);
        // A fixed seed gives the same bytes on every run, and carrying it on from picture to
        // picture makes each one different. The product wraps at 32 bits by design, and the top
        // byte is used because the low bits of such a generator repeat quickly. Noise compresses
        // badly, which keeps the archive large.
        for (auto& c : rgba)
            c = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        // Every fourth byte is alpha; 255 makes the noise opaque.
        for (std::size_t p = 3; p < rgba.size(); p += 4) rgba[p] = 255;
        const auto picture = Picture::FromRgba(64, 64, rgba);
        contents.push_back(picture ? picture->EncodeJpeg() : std::string());
        const std::string name = i == 0 ? "moon.jpg" : "q" + std::to_string(i) + ".jpg";
        zip_file_add(za, name.c_str(),
                     zip_source_buffer(za, contents.back().data(), contents.back().size(), 0), 0);
    }
    // Closing is what writes the archive to disk, so it must come before the file is read back.
    zip_close(za);
    return Files::ReadAll(path).value_or("");
}

// What shows below the overlay: the pack's detail screen, as far as a picture of it needs.
UIToolkit::UI::UIView& BuildDetail(Scene& scene, GameObject& storyboard) {
    using App::ViewBuilder;
    namespace P = App::UiPalette;
    // Gives the storyboard a view to lead to without building the game's real detail screen. The
    // caller gets the UIView component, not its object.
    const auto parts =
        ViewBuilder::MakeView(scene, &storyboard, "PackDetails", App::StoryboardScene::ScreenDepth);
    auto& view = parts.view->AddComponent<UIToolkit::UI::UIView>();
    Image& backdrop = ViewBuilder::Backdrop(*parts.safeArea, "Background", P::Sky, false);
    backdrop.picture = App::UiArt::Art("background");
    // White leaves the art's own colours untinted; without the art the plain sky colour stays.
    if (backdrop.picture) backdrop.colour = Colour::White();
    GameObject& card =
        ViewBuilder::Panel(*parts.safeArea, "Card", {0, 200}, {1300, 1100}, P::Card, 70)
            .gameObject();
    ViewBuilder::Label(card, "Title", "Outer Space", {0, 400}, {1200, 150}, 96, P::Ink, true);
    ViewBuilder::Label(card, "Description", "Planets, stars and the craft that fly there.",
                       {0, 200}, {1150, 200}, 58, P::InkSoft);
    // The price shown is the package_price that SetUp gives the pack. No click handler is added
    // here: the tests start the download through Open().
    ViewBuilder::TextButton(card, "Play", "40", {0, -350}, {520, 180}, P::Leaf, P::OnColour, 80);
    return view;
}

class DownloadScreensTest : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        // These statics outlive a test, so each one starts by setting them afresh.
        NetworkController::isDisconnect = false;
        QuizCore::UserData::id = "57";
        QuizCore::UserData::coins = 100;
        pack = std::make_shared<QuizCore::PackageData>();
        pack->package_id = "9";
        pack->package_slug = "space";
        pack->package_name = "Outer Space";
        pack->zip_path = ArchiveUrl;
        pack->total_question = 30;
        // From 100 coins this price leaves 60, the balance that the scripted reward replies
        // return.
        pack->package_price = 40;
        QuizCore::PackageListData::allPackageList = {pack};
        QuizCore::UserGameData::currentPackage = pack;

        {
            // The block closes the build scope before the host is made and the first frame runs.
            Scene::BuildScope build(scene());
            parts = App::StoryboardScene::Build(
                scene(),
                [this](GameObject& storyboard) {
                    // A local that hides the member of the same name. The member is set further
                    // down, from the segue's target, while modal and overlay are filled in here as
                    // a side effect.
                    UIToolkit::UI::UIView* detail = &BuildDetail(scene(), storyboard);
                    modal = &App::ModalScene::Build(scene(), storyboard);
                    overlay = &App::DownloadProgressScene::Build(scene(), storyboard);
                    return detail;
                },
                0.1f);
            gameplay =
                &scene().CreateObject("GameplayController").AddComponent<GameplayController>();
        }
        host = std::make_unique<Host>(loop(), scene(),
                                      HostOptions{VideoMode::Headless, 0, 0, "screens", false});
        // Without a renderer there is nothing to take pictures with. A failed assertion in SetUp
        // skips the test's body, but TearDown still runs.
        ASSERT_NE(host->renderer(), nullptr);
        detail = parts.segueQuizPacks->targetView;
        loop().Step();
        // At most 600 frames, so a view that never comes fails the assertion below instead of
        // hanging the test. The second that follows lets it finish appearing.
        for (int i = 0; i < 600 && !detail->IsVisible(); ++i) loop().Step();
        loop().RunFor(1.0);
        ASSERT_TRUE(detail->IsVisible());
    }
    void TearDown() override {
        // An unpacking still at work must end before what it uses is taken down. The controller is
        // null if SetUp stopped early.
        if (gameplay && gameplay->unpacking) gameplay->unpacking->Wait();
        // The host was built on the loop and the scene, so it goes before the base class takes
        // those down.
        host.reset();
        NetTest::TearDown();
    }

    // Reads the saved file back, so later checks see what was really written. Failures are noted
    // without stopping the test, and an unreadable file gives an empty Picture.
    Picture Shoot(const std::string& name) {
        host->RenderFrame();
        const auto path = shots.Path(name);
        EXPECT_TRUE(host->SaveScreenshot(path)) << name;
        shots.Publish(name);
        auto frame = Picture::Load(path);
        EXPECT_TRUE(frame) << name;
        return frame ? *frame : Picture{};
    }
    // Takes a point in scene units, finds its pixel through the letterbox for this frame's size,
    // and scales the bytes from 0..255 to 0..1.
    static Colour At(const Picture& frame, Vec2 screen) {
        const Vec2 px = Letterbox(frame.width(), frame.height()).ToPixels(screen);
        const auto p = frame.PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
        return Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    // The tolerance is about seven steps of a byte in each channel: 7 / 255 = 0.027 passes, 8 /
    // 255 = 0.031 does not. Alpha is not compared.
    static bool Near(Colour a, Colour b) {
        return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f &&
               std::abs(a.b - b.b) < 0.03f;
    }
    void Open() {
        gameplay->DownloadPackage(pack, 0, [] {});
    }
    // Carries a download through its two jobs, the archive check and the unpacking. Wait() blocks
    // until a job is done, so the outcome does not depend on the machine's speed, and the Step()
    // after it lets the controller take the result.
    void FinishUnpacking() {
        // A check or an unpacking that ends at once is taken in the frame that started it.
        const auto started = [this] {
            return gameplay->archiveCheck || gameplay->unpacking || !gameplay->isDownloading;
        };
        for (int i = 0; i < 600 && !started(); ++i) loop().Step();
        ASSERT_TRUE(started()) << "no unpacking started";
        if (const auto check = gameplay->archiveCheck) {
            check->Wait();
            loop().Step();
        }
        // Looked up only now, because the step after the check may be the one that starts the
        // unpacking.
        if (const auto job = gameplay->unpacking) {
            job->Wait();
            loop().Step();
        }
    }

    App::StoryboardScene::Parts parts;
    // Plain pointers to components in the scene, not owned here and null until SetUp fills them.
    UIToolkit::UI::UIView* detail = nullptr;
    QuizView::ModalView* modal = nullptr;
    QuizView::DownloadProgressView* overlay = nullptr;
    GameplayController* gameplay = nullptr;
    std::shared_ptr<QuizCore::PackageData> pack;
    std::unique_ptr<Host> host;
    Testing::ScreenShots shots;
};

TEST_F(DownloadScreensTest, OverlayAtAboutHalf) {
    // The bytes are spread over 60 frames, so the 30 frames run below bring in half of them and
    // the label reads 50%.
    net->On(ArchiveUrl, Reply::Ok(Archive()).Spread().AfterFrames(60));
    Open();
    loop().RunFrames(30);
    ASSERT_TRUE(overlay->IsVisible());
    EXPECT_EQ(overlay->downloadingProgress->text, "50%");
    const Picture frame = Shoot("download-progress.png");
    // The bar: filled up to its middle, the track beyond.
    const Vec2 bar = overlay->downloadProgressBar->gameObject().WorldCentre();
    // At half full the fill ends at the bar's centre; 250 units to either side keeps both samples
    // well away from that edge.
    EXPECT_TRUE(Near(At(frame, bar + Vec2{-250, 0}), App::UiPalette::Leaf));
    EXPECT_FALSE(Near(At(frame, bar + Vec2{250, 0}), App::UiPalette::Leaf));
}

TEST_F(DownloadScreensTest, FailedDownloadDialog) {
    const std::string archive = Archive();
    // A quarter of the archive arrives, by about frame 150 of 600, and then nothing more. The
    // connection never reports an error, so the game itself has to give up within the six seconds
    // below.
    net->On(ArchiveUrl,
            Reply::Ok(archive).Spread().AfterFrames(600).StallAfter(archive.size() / 4));
    Open();
    loop().RunFor(6.0);
    EXPECT_EQ(modal->txtDescription->text, GameplayController::DownloadFailedMessage);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_TRUE(modal->IsVisible());
    Shoot("download-failed.png");
}

TEST_F(DownloadScreensTest, PendingUnlockMessage) {
    net->On(ArchiveUrl, Reply::Ok(Archive()));
    net->On(NetTesting::Base + "Rewards/update_reward_points",
            Reply::Ok(R"({"ResultCode":1,"Message":"Updated","response":{"coins":60}})"));
    // The coins are taken first, 100 down to 60, and only then does the unlock fail, which is why
    // the message speaks of a pending unlock and not of a failed download.
    net->On(NetTesting::Base + "Packages/unlock_package", Reply::Fail("Could not connect"));
    Open();
    FinishUnpacking();
    loop().RunFor(1.0);
    EXPECT_EQ(modal->txtDescription->text, GameplayController::PendingUnlockMessage);
    EXPECT_FALSE(overlay->IsVisible());
    Shoot("download-pending-unlock.png");
}

// Online, the server took the unlock but its question list cannot be read: the dialog says so,
// not that the player is offline.
TEST_F(DownloadScreensTest, QuestionsNotLoadedMessage) {
    net->On(ArchiveUrl, Reply::Ok(Archive()));
    net->On(NetTesting::Base + "Rewards/update_reward_points",
            Reply::Ok(R"({"ResultCode":1,"Message":"Updated","response":{"coins":60}})"));
    net->On(NetTesting::Base + "Packages/unlock_package",
            Reply::Ok(R"({"ResultCode":1,"Message":"Package unlocked"})"));
    // The request succeeds but its body is HTML where JSON is expected, so the failure lies in
    // reading the reply, not in the connection.
    net->On(NetTesting::Base + "Packages/get_package_questions",
            Reply::Ok("<html>Bad gateway</html>"));
    Open();
    FinishUnpacking();
    loop().RunFor(1.0);
    EXPECT_EQ(modal->txtDescription->text, GameplayController::QuestionsNotLoadedMessage);
    EXPECT_FALSE(overlay->IsVisible());
    Shoot("download-questions-not-loaded.png");
}

TEST_F(DownloadScreensTest, OverlayForAnArchiveSentWithoutItsLength) {
    net->On(ArchiveUrl, Reply::Ok(Archive()).UnknownLength().Spread().AfterFrames(60));
    Open();
    loop().RunFrames(40);
    ASSERT_TRUE(overlay->IsVisible());
    // Without a total there is no percentage, so the label shows the bytes received. The expected
    // text comes from the same formatter and the live count, so it holds whatever size the archive
    // has.
    EXPECT_EQ(overlay->downloadingProgress->text,
              QuizView::DownloadProgressView::BytesText(gameplay->zipDownloadWWW->BytesReceived()));
    EXPECT_GT(overlay->downloadProgressBar->fillAmount, 0);
    Shoot("download-progress-unknown-length.png");
}

TEST_F(DownloadScreensTest, PackNameTheGameCannotStore) {
    // The pack is shared, so the list and currentPackage see the new slug too. No reply is
    // scripted: the dialog has to come from the name alone.
    pack->package_slug = "user";
    Open();
    loop().RunFor(1.0);
    EXPECT_EQ(modal->txtDescription->text, GameplayController::BadPackNameMessage);
    EXPECT_TRUE(modal->IsVisible());
    Shoot("pack-name-refused-dialog.png");
}

}  // namespace
