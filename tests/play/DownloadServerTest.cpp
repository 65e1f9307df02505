// Buying a paid pack against the real marlowen-server on loopback, over libcurl, on the real
// clock: the overlay climbs to 100%, the price is taken and the first question loads; a server
// that stops answering mid-download costs nothing; a server killed before the unlock report
// leaves a pending unlock that the next start delivers, once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/QuizPacksController.h"
#include "core/GameSettings.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "net/NetworkController.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"
#include "play/DownloadFixture.h"
#include "support/GameTest.h"
#include "support/ServerProcess.h"
#include "support/WallClock.h"

using Platform::Files;
using QuizController::GameplayController;
using QuizController::SyncOutbox;
using QuizCore::PackageListData;
using QuizCore::UserData;
using Testing::ServerProcess;

namespace {

// Each test gets its own scratch directory, server process, database and newly registered user, so
// the coins and owned packs one test leaves on its server do not reach the next. The real loop is
// stepped only through RunUntil, which Post also uses, so nothing moves on between those calls.
class DownloadServerTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Copied before StartServer overwrites the addresses; TearDown puts the copy back.
        savedSettings_ = QuizCore::GameSettings::Current();
        StartServer();
        Platform::StaticState::ResetAll();
        Platform::HttpClient::SetTransport(nullptr);  // libcurl
        realLoop_ = std::make_unique<Platform::Loop>(Platform::ClockKind::Real, 60);
        wall_ = std::make_unique<Testing::WallClock>(*realLoop_);
        scene_ = std::make_unique<Platform::Scene>(*realLoop_);
        NetworkController::isDisconnect = false;
        modal_ = &PlayTesting::BuildModal(*scene_);
        overlay_ = &PlayTesting::BuildOverlay(*scene_);
        gameplay_ = &scene_->CreateObject("GameplayController").AddComponent<GameplayController>();
        // A static pointer to this fixture's own member, so it has to be set again for every test.
        QuizController::QuizPacksController::instace = &packs_;
        // Comes last because it posts over the network: the server must be up, the settings must
        // point at it and wall_ must be there to step the loop.
        Register();
    }
    // The order matters: scene_ and wall_ were built on a reference to the loop, so both go before
    // realLoop_, and the server stays up until the client side is gone.
    void TearDown() override {
        // gameplay_ points to a component that lives in the scene, so the unpacking job is waited
        // for before scene_.reset(). It is null if SetUp broke off early, and unpacking is null
        // when no job was started.
        if (gameplay_ && gameplay_->unpacking) gameplay_->unpacking->Wait();
        scene_.reset();
        Platform::HttpClient::DisposeAll();
        wall_.reset();
        realLoop_.reset();
        server_.reset();
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    // Called again by the last test after a kill. The database path stays the same, so the new
    // process finds the registered user, and the settings are rewritten because the origin is
    // asked of the new process.
    void StartServer() {
        server_ = std::make_unique<ServerProcess>(scratch_.path() / "marlowen.db",
                                                  SourceDir() / "content" / "build");
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = server_->Origin() + "/brennick_admin/api_v1_0/";
        settings.probeUrl = server_->Origin() + "/probe.html";
    }
    // Steps the loop on the wall clock, a frame every 1/60 s, until done() or the time is up.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        // Returns false when the time runs out, so callers wrap it in an assertion. The third
        // argument runs the functions in watches_, which is how a test samples the screen while it
        // waits.
        return wall_->RunUntil(done, seconds, [this] {
            for (const auto& watch : watches_) watch();
        });
    }
    // As the game posts: with the device's credential, keeping the one a reply gives.
    nlohmann::json Post(const char* path, const Platform::HttpForm& form) {
        auto request = ServerRequest::FormPost(APIConstant::Url(path), form);
        EXPECT_TRUE(RunUntil([&] { return request->IsDone(); }));
        EXPECT_TRUE(request->Succeeded()) << request->Error();
        // With exceptions turned off, a body that is not JSON gives a discarded value here instead
        // of throwing.
        auto reply = nlohmann::json::parse(request->ResponseBody(), nullptr, false);
        DeviceCredential::TakeFrom(reply);
        return reply;
    }
    // Evens out ids and numbers that may come as text or as numbers: both "7" and 7 give 7,
    // whereas dump() alone would keep the quotes around the text.
    static std::string Text(const nlohmann::json& value) {
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    // The reply sets the user id that later posts send and the coins that the tests compare with;
    // Post has already taken the credential from it.
    void Register() {
        const auto reply = Post(APIConstant::registerDeviceUrl,
                                Platform::HttpForm()
                                    .AddField("identity_id", "download-test-device")
                                    .AddField("token", "")
                                    .AddField("device_type", "linux")
                                    .AddField("ip_address", "127.0.0.1"));
        UserData::id = Text(reply["data"]["id"]);
        UserData::coins = std::stoi(Text(reply["data"]["coins"]));
    }
    // The catalogue as the server has it for the user: list name -> package ids.
    std::vector<std::string> ServerList(const char* list) {
        // Asks the server anew at each call, so it shows the server's own record and not the
        // client's lists.
        const auto reply = Post(APIConstant::getTotalPacksUrl,
                                Platform::HttpForm().AddField("user_id", UserData::id));
        std::vector<std::string> ids;
        for (const auto& pack : reply[list]) ids.push_back(Text(pack["package_id"]));
        return ids;
    }
    // The cheapest pack to buy, made the current pack as the detail screen does.
    std::shared_ptr<QuizCore::PackageData> ChoosePaidPack() {
        const auto reply = Post(APIConstant::getTotalPacksUrl,
                                Platform::HttpForm().AddField("user_id", UserData::id));
        // The list is filled with shared pointers and the chosen one is returned, so a test can
        // later look for the very same object in another list.
        PackageListData::allPackageList.clear();
        for (const auto& json : reply["packages"]) {
            PackageListData::allPackageList.push_back(
                QuizController::QuizPacksController::PaserPackageData(json));
        }
        std::shared_ptr<QuizCore::PackageData> cheapest;
        for (const auto& pack : PackageListData::allPackageList) {
            // Free packs are passed over, and the strict comparison keeps the first of equal
            // prices: of 0, 50, 40 and 40 the third is chosen.
            if (pack->package_price > 0 &&
                (!cheapest || pack->package_price < cheapest->package_price)) {
                cheapest = pack;
            }
        }
        // This does not stop the test. A null pack goes back to the caller, which is why each test
        // asserts on it before using it.
        EXPECT_TRUE(cheapest) << "no paid pack in the catalogue";
        QuizCore::UserGameData::currentPackage = cheapest;
        return cheapest;
    }

    // Declared before server_, so it is destroyed after it and the directory outlasts the process
    // that keeps its database there.
    Testing::TempDir scratch_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Platform::Loop> realLoop_;
    std::unique_ptr<Platform::Scene> scene_;
    QuizView::ModalView* modal_ = nullptr;
    QuizView::DownloadProgressView* overlay_ = nullptr;
    GameplayController* gameplay_ = nullptr;
    QuizController::QuizPacksController packs_;
    // These functions may capture a test's local variables by reference, so RunUntil must not be
    // called once the test body has returned.
    std::vector<std::function<void()>> watches_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<Testing::WallClock> wall_;
};

TEST_F(DownloadServerTest, BuyingAPaidPackShowsTheOverlayClimbAndOpensTheFirstQuestion) {
    const auto pack = ChoosePaidPack();
    ASSERT_TRUE(pack);
    ASSERT_GE(UserData::coins, pack->package_price);
    const int coins = UserData::coins;
    std::vector<std::string> shown;
    watches_.push_back([&] {
        const std::string& text = overlay_->downloadingProgress->text;
        // Notes a text only when it differs from the last one: frames showing 0%, 0%, 37% leave
        // two entries.
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    });
    int opened = 0;
    gameplay_->DownloadPackage(pack, 0, [&] { ++opened; });
    ASSERT_TRUE(RunUntil([&] { return opened > 0; })) << "the pack never opened";
    EXPECT_EQ(modal_->txtDescription->text, "");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "0%");
    EXPECT_EQ(shown.back(), "100%");
    // std::stoi stops at the percent sign, so 9% comes before 10%; compared as text, 10% would
    // come first.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return std::stoi(a) < std::stoi(b);
    })) << "the percent only climbs";
    EXPECT_EQ(UserData::coins, coins - pack->package_price) << "the server's balance adopted";

    const auto& questions = QuizCore::PackageQuestion::packageQuestionList;
    ASSERT_EQ(static_cast<int>(questions.size()), pack->total_question);
    const std::string image = questions.front()->question_image;
    // The part after the last slash. Without a slash, npos + 1 is 0 and the whole name is kept.
    const std::string picture = image.substr(image.rfind('/') + 1);
    EXPECT_TRUE(Files::Exists(dataDir() / pack->package_slug / picture)) << picture;
    EXPECT_EQ(GameplayController::CountTotalFiles(dataDir() / pack->package_slug),
              pack->total_question);
    EXPECT_EQ(PackageListData::yourPackageList.front(), pack);
    const auto yours = ServerList("your_packages");
    EXPECT_EQ(std::count(yours.begin(), yours.end(), pack->package_id), 1);
}

TEST_F(DownloadServerTest, ServerThatStopsAnsweringMidDownloadCostsNothing) {
    const auto pack = ChoosePaidPack();
    ASSERT_TRUE(pack);
    const int coins = UserData::coins;
    // A stopped process keeps its sockets open, so no connection error arrives and the game has to
    // notice the silence itself.
    server_->Signal(SIGSTOP);
    gameplay_->DownloadPackage(pack, 0, [] {});
    // The stall is judged after 101 checks, one a frame at most, so a loaded machine's slow
    // frames stretch it; what this waits for is the outcome, not its speed.
    ASSERT_TRUE(RunUntil([&] { return !modal_->txtDescription->text.empty(); }, 40.0));
    EXPECT_EQ(modal_->txtDescription->text, GameplayController::DownloadFailedMessage);
    EXPECT_EQ(UserData::coins, coins);
    // Neither a finished archive nor a partial one may stay behind.
    EXPECT_EQ(Files::List(dataDir(), ".zip"), std::vector<Files::Path>{});
    EXPECT_EQ(Files::List(dataDir(), ".part"), std::vector<Files::Path>{});
    EXPECT_EQ(GameplayController::CountTotalFiles(dataDir() / pack->package_slug), 0);
    // The server has to run again before ServerList posts to it, or that request would wait in
    // vain.
    server_->Signal(SIGCONT);
    const auto all = ServerList("packages");
    EXPECT_NE(std::find(all.begin(), all.end(), pack->package_id), all.end())
        << "still not the user's";
}

TEST_F(DownloadServerTest, ServerKilledBeforeTheUnlockReportLeavesAPendingUnlockForTheNextStart) {
    const auto pack = ChoosePaidPack();
    ASSERT_TRUE(pack);
    gameplay_->DownloadPackage(pack, 0, [] {});
    // The archive is whole; the unpacking waits its second, and the server goes meanwhile.
    ASSERT_TRUE(RunUntil([&] { return gameplay_->isDownloading && !gameplay_->zipDownloadWWW; }));
    // SIGKILL cannot be caught, so the server gets no chance to finish anything, and the unlock
    // report has nobody to take it.
    server_->Signal(SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return !modal_->txtDescription->text.empty(); }));
    EXPECT_EQ(modal_->txtDescription->text, GameplayController::PendingUnlockMessage);
    // The purchase outlives the lost report as a single entry, which the restart below works off.
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 1u);
    EXPECT_EQ(GameplayController::CountTotalFiles(dataDir() / pack->package_slug),
              pack->total_question)
        << "the pictures are kept";

    // The next start: the server is back, and the pending unlock goes before anything else.
    StartServer();
    bool went = false;
    gameplay_->outbox.SendPendingUnlocks([&] { went = true; });
    ASSERT_TRUE(RunUntil([&] { return went; }));
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
    // Sent again with nothing pending: the server's record must stay as it is.
    gameplay_->outbox.SendPendingUnlocks([] {});
    const auto yours = ServerList("your_packages");
    EXPECT_EQ(std::count(yours.begin(), yours.end(), pack->package_id), 1) << "counted once";
    const auto all = ServerList("packages");
    EXPECT_EQ(std::find(all.begin(), all.end(), pack->package_id), all.end());
}

}  // namespace
