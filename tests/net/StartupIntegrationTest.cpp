// The start-up chain and the answer log against the real marlowen-server on loopback, over
// libcurl, on the real clock: a first run, a first run while the server is down, answers queued
// offline and resent at the next start, and the server killed in the middle of an answer report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/GameSceneView.h"
#include "core/GameSettings.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "net/ServerContent.h"
#include "net/ServerRequest.h"
#include "net/StartupScene.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/sdk/Device.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"
#include "support/ServerProcess.h"
#include "support/WallClock.h"

using namespace NetTesting;
using Platform::Files;
using Platform::Prefs;
using QuizController::GameplayController;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using Testing::ServerProcess;

namespace {

class StartupIntegrationTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The settings are one object shared by the whole process, so they are copied here and put
        // back in TearDown.
        savedSettings_ = QuizCore::GameSettings::Current();
        content_ = std::make_unique<ServerContent>(scratch_.path());
        server_ = std::make_unique<ServerProcess>(scratch_.path() / "marlowen.db", content_->Dir());
        // The URLs can be set only once the server is running, because its origin includes the
        // port.
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = server_->Origin() + "/brennick_admin/api_v1_0/";
        settings.probeUrl = server_->Origin() + "/probe.html";
        settings.addressEchoUrl = server_->Origin() + "/ip";
        // A fixed id makes the device the same on each machine and across the restarts within a
        // test.
        Files::WriteAtomic(dataDir() / "machine-id", "fedcba9876543210fedcba9876543210\n");
        Platform::Device::SetMachineIdPath(dataDir() / "machine-id");
        // Comes last, when the server, settings and machine id are ready. Later restarts do not
        // repeat those steps, so they must survive NewRun.
        NewRun();
    }
    void TearDown() override {
        // The game and its requests go first, while the server object still exists.
        EndRun();
        server_.reset();
        Platform::Device::SetMachineIdPath({});
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    // A fresh process as far as the game can tell: every static reset, a new loop and scene, the
    // data directory and preferences kept.
    void NewRun() {
        EndRun();
        Platform::StaticState::ResetAll();
        Platform::HttpClient::SetTransport(nullptr);  // libcurl
        realLoop_ = std::make_unique<Platform::Loop>(Platform::ClockKind::Real, 60);
        wall_ = std::make_unique<Testing::WallClock>(*realLoop_);
        scene_ = std::make_unique<Platform::Scene>(*realLoop_);
        NetworkController::isDisconnect = false;
    }
    void EndRun() {
        game_.reset();
        scene_.reset();
        Platform::HttpClient::DisposeAll();
        wall_.reset();
        realLoop_.reset();
    }
    StartupScene& Start(bool withWatch) {
        game_ = std::make_unique<StartupScene>(*scene_, withWatch);
        game_->gameplay->dumpPackgeNames.clear();
        game_->gameplay->dumpPackgeID.clear();
        for (const auto& pack : content_->Starters()) {
            game_->gameplay->dumpPackgeNames.push_back(pack.slug);
            game_->gameplay->dumpPackgeID.push_back(pack.id);
        }
        return *game_;
    }
    // Steps the loop on the wall clock, a frame every 1/60 s of real time with its measured
    // length, as the game runs, until done() or the time is up; false on time-out.
    bool RunUntil(const std::function<bool()>& done, double seconds = 15.0) {
        return wall_->RunUntil(done, seconds);
    }
    bool Registered() {
        return RunUntil([&] {
            if (!log_->Contains("GetTotalPacks")) return false;
            for (const auto& pack : content_->Starters()) {
                if (!Files::Exists(dataDir() / (pack.slug + ".json"))) return false;
            }
            return true;
        });
    }
    // total_attemping of a pack as the server keeps it for the user, from the catalogue.
    int ServerProgress(const std::string& packageId) {
        // As the game asks: with the device's credential.
        auto request =
            ServerRequest::FormPost(APIConstant::Url(APIConstant::getTotalPacksUrl),
                                    Platform::HttpForm().AddField("user_id", UserData::id));
        EXPECT_TRUE(RunUntil([&] { return request->IsDone(); }));
        const auto reply = nlohmann::json::parse(request->ResponseBody(), nullptr, false);
        for (const char* list : {"your_packages", "completed_packages", "packages"}) {
            if (!reply.contains(list)) continue;
            for (const auto& pack : reply[list]) {
                const auto& id = pack["package_id"];
                if ((id.is_string() ? id.get<std::string>() : id.dump()) != packageId) continue;
                const auto& count = pack["total_attemping"];
                return count.is_string() ? std::stoi(count.get<std::string>()) : count.get<int>();
            }
        }
        ADD_FAILURE() << "pack " << packageId << " not in " << request->ResponseBody();
        return -1;
    }
    // The first starter pack in play, with its first questions as the list.
    void PlayFirstStarter() {
        const auto& starter = content_->Starters().front();
        auto pack = std::make_shared<QuizCore::PackageData>();
        pack->package_id = starter.id;
        pack->package_slug = starter.slug;
        pack->total_question = static_cast<int>(starter.questions.size());
        QuizCore::PackageListData::yourPackageList = {pack};
        QuizCore::UserGameData::currentPackage = pack;
        questions_.clear();
        for (const auto& q : starter.questions) {
            auto question = std::make_shared<QuizCore::QuestionData>();
            question->question_id = q.id;
            question->answer = q.answer;
            questions_.push_back(question);
        }
        QuizCore::PackageQuestion::packageQuestionList = questions_;
        QuizView::GameSceneView::isTransition = true;
    }
    void Answer(std::size_t index) {
        QuizCore::UserGameData::currentPackage->total_attemping += 1;
        game_->gameplay->PostScore(questions_.at(index), "0");
    }
    // A request and its reply as JSON, on the wall clock.
    nlohmann::json Finish(const Platform::HttpClient::Request& request) {
        EXPECT_TRUE(RunUntil([&] { return request->IsDone(); }));
        return nlohmann::json::parse(request->ResponseBody(), nullptr, false);
    }
    // An identity of the server's provider: its social id and a token for one login.
    std::pair<std::string, std::string> SignUp(const std::string& email) {
        const auto reply = Finish(Platform::HttpClient::Post(
            server_->Origin() + "/identity/sign_up", Platform::HttpForm()
                                                         .AddField("kind", "facebook")
                                                         .AddField("name", "Ada")
                                                         .AddField("email", email)
                                                         .AddField("password", "correct horse")));
        return {reply["data"]["social_id"], reply["data"]["id_token"]};
    }
    Platform::HttpForm SocialLoginForm(const std::string& socialId, const std::string& userId,
                                       const std::string& token) {
        return Platform::HttpForm()
            .AddField("social_id", socialId)
            .AddField("type", "android")
            .AddField("username", "Ada")
            .AddField("email", "ada@example.com")
            .AddField("user_id", userId)
            .AddField("profile_picture", "https://example.com/me.png")
            .AddField("id_token", token);
    }
    // Two answers of the first starter pack queued offline, as the last run left them.
    void QueueTwoAnswersOffline() {
        PlayFirstStarter();
        NetworkController::isDisconnect = true;
        Answer(0);
        Answer(1);
        ASSERT_EQ(QueuedInFile(), 2u);
    }
    // The server's store as it was before device credentials: no user has one.
    void ServerForgetsCredentials() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((scratch_.path() / "marlowen.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM device_credentials", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Whether any line of the log holds the text anywhere.
    bool Logged(const std::string& text) const {
        for (const auto& line : log_->Lines()) {
            if (line.text.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t QueuedInFile() const {
        const auto text = Files::ReadAll(dataDir() / "StoreData.json");
        if (!text) return 0;
        return nlohmann::json::parse(*text)["answer_array"].size();
    }

    Testing::TempDir scratch_;
    std::unique_ptr<ServerContent> content_;
    std::unique_ptr<ServerProcess> server_;
    // The loop, scene, game and wall clock belong to one run and are replaced by NewRun. The
    // scratch directory, content and server last for the whole test, across restarts.
    std::unique_ptr<Platform::Loop> realLoop_;
    std::unique_ptr<Platform::Scene> scene_;
    std::unique_ptr<StartupScene> game_;
    // Kept here so that Answer can name a question by its index.
    std::vector<std::shared_ptr<QuizCore::QuestionData>> questions_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<Testing::WallClock> wall_;
};

TEST_F(StartupIntegrationTest, AFirstRunRegistersSavesTheUserAndFetchesTheStarterLists) {
    auto& game = Start(true);
    ASSERT_TRUE(Registered()) << "start-up did not reach the catalogue";
    // "0" is the id of a user who has not been registered yet.
    EXPECT_NE(UserData::id, "0");
    EXPECT_EQ(Prefs::GetString(PrefKeys::UserID), UserData::id);
    EXPECT_EQ(game.users->ipAddress, "127.0.0.1") << "from the server's echo page";
    const auto user = nlohmann::json::parse(*Files::ReadAll(dataDir() / "user.json"));
    EXPECT_EQ(user["data"]["id"], UserData::id);
    EXPECT_EQ(user["data"]["coins"], UserData::coins);
    for (const auto& pack : content_->Starters()) {
        const auto file = nlohmann::json::parse(*Files::ReadAll(dataDir() / (pack.slug + ".json")));
        // The sizes must agree before the first question is looked at.
        ASSERT_EQ(file["questions"].size(), pack.questions.size()) << pack.slug;
        EXPECT_EQ(file["questions"][0]["answer"], pack.questions[0].answer) << pack.slug;
    }
    // The condition is never true, so this simply runs the game for the full 1.5 s; the false it
    // returns is expected.
    RunUntil([] { return false; }, 1.5);  // a probe or two
    EXPECT_FALSE(NetworkController::isDisconnect) << "the probe page is over 500 bytes";
}

TEST_F(StartupIntegrationTest, AnOfflineFirstRunShowsTheNoticeThenRegistersOnceTheServerIsUp) {
    // The server is down: nothing listens on its port, so every probe is refused.
    const int port = server_->Port();
    // Killed before the scene exists, so that even the first probe is refused. The port was noted
    // because the settings keep pointing at it, and it must be free by the time the replacement
    // starts: the assignment below builds the new server before it drops the old object.
    server_->Signal(SIGKILL);
    auto& game = Start(true);
    bool busy = false;
    ASSERT_TRUE(RunUntil([&] {
        // Collected over the frames, because the indicator is already off again when the notice
        // appears.
        busy |= game.loadingIndicator->activeSelf();
        return game.popUp->IsShown();
    }));
    EXPECT_TRUE(busy) << "busy while the first probe was out";
    EXPECT_FALSE(game.loadingIndicator->activeSelf());
    EXPECT_TRUE(NetworkController::isDisconnect);
    EXPECT_FALSE(Files::Exists(dataDir() / "analytics.jsonl")) << "no registration was sent";

    // Played meanwhile: two answers wait in the queue, as user 0.
    PlayFirstStarter();
    // The failed probe has set isDisconnect, so these answers go to the file without being sent.
    Answer(0);
    Answer(1);
    EXPECT_EQ(QueuedInFile(), 2u);
    const auto early = nlohmann::json::parse(*Files::ReadAll(dataDir() / "user.json"));
    EXPECT_EQ(early["data"]["id"], "0");

    game.tryAgain->Click();
    RunUntil([] { return false; }, 0.5);
    EXPECT_TRUE(game.popUp->IsShown()) << "Try again while still offline leaves the notice up";

    // The server comes back on its port; the next probe sees it.
    server_ =
        std::make_unique<ServerProcess>(scratch_.path() / "marlowen.db", content_->Dir(), port);
    ASSERT_TRUE(RunUntil([] { return !NetworkController::isDisconnect; }));
    // Being online again does not close the notice by itself; this second click does, and start-up
    // goes on from there.
    game.tryAgain->Click();
    EXPECT_FALSE(game.popUp->IsShown());
    ASSERT_TRUE(RunUntil([&] {
        // The flag drops to 0 only when the queue has been dealt with, so both conditions are
        // needed before the server is asked for its count.
        return log_->Contains("GetTotalPacks") && Prefs::GetInt(PrefKeys::SaveAnswer) == 0;
    })) << "registered and resent the queue";
    EXPECT_NE(UserData::id, "0");
    const auto user = nlohmann::json::parse(*Files::ReadAll(dataDir() / "user.json"));
    EXPECT_EQ(user["data"]["id"], UserData::id);
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    // The answers were queued under id "0" but must count for the id given at registration.
    EXPECT_EQ(ServerProgress(content_->Starters().front().id), 2)
        << "both answers given before the registration, counted once each";
}

// The catalogue request of a returning player goes out at 1 s with the first probe: offline it
// fails, and the saved catalogue, not the set-up notice, must answer it.
TEST_F(StartupIntegrationTest, AReturningPlayerWhoStartsOfflineGetsThePacksOnDisk) {
    Start(true);
    ASSERT_TRUE(Registered());
    const std::string userId = UserData::id;
    const auto ids = [](const QuizCore::PackageList& list) {
        std::vector<std::string> out;
        for (const auto& pack : list) out.push_back(pack->package_id);
        return out;
    };
    const auto all = ids(QuizCore::PackageListData::allPackageList);
    const auto your = ids(QuizCore::PackageListData::yourPackageList);
    ASSERT_FALSE(all.empty() && your.empty());

    server_->Signal(SIGKILL);
    log_->Clear();
    NewRun();
    auto& game = Start(true);
    ASSERT_TRUE(RunUntil([&] {
        return log_->Contains("GetTotalPacks: the saved catalogue is shown") ||
               game.popUp->IsShown();
    }));
    RunUntil([] { return false; }, 1.0);  // the probe's verdict lands too
    EXPECT_TRUE(NetworkController::isDisconnect);
    EXPECT_FALSE(game.popUp->IsShown()) << "a game set up before is not told to set up";
    EXPECT_FALSE(game.loadingIndicator->activeSelf());
    EXPECT_EQ(UserData::id, userId);
    EXPECT_EQ(ids(QuizCore::PackageListData::allPackageList), all);
    EXPECT_EQ(ids(QuizCore::PackageListData::yourPackageList), your);
    for (const auto& pack : content_->Starters())
        EXPECT_TRUE(Files::Exists(dataDir() / (pack.slug + ".json"))) << pack.slug;
}

TEST_F(StartupIntegrationTest, AnswersGivenOfflineAreResentAtTheNextStartAndCountedOnce) {
    Start(false);
    ASSERT_TRUE(Registered());
    // A copy, because NewRun resets the static it comes from.
    const std::string userId = UserData::id;
    const auto& starter = content_->Starters().front();
    ASSERT_GE(starter.questions.size(), 2u);
    EXPECT_EQ(ServerProgress(starter.id), 0);

    PlayFirstStarter();
    // Set by hand, as this run was started without the watch. The server itself stays up
    // throughout.
    NetworkController::isDisconnect = true;
    Answer(0);
    Answer(1);
    EXPECT_EQ(QueuedInFile(), 2u);
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    // Keeps the queue as written, to be sent a second time further down.
    const std::string queue = *Files::ReadAll(dataDir() / "StoreData.json");

    // Without this the wait below would end at once on the line logged by the first run.
    log_->Clear();
    NewRun();
    Start(false);
    ASSERT_TRUE(RunUntil([&] { return log_->Contains("GetTotalPacks"); }));
    // Already 0 when the catalogue line appears, so the resend is finished by then.
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    EXPECT_EQ(UserData::id, userId) << "the returning user comes from user.json";
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    EXPECT_EQ(ServerProgress(starter.id), 2);

    // A resend whose reply was lost: the same queue goes out again at the next start.
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "StoreData.json", queue));
    // The flag has to go back with the file, because it is what makes a start look for the queue.
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    log_->Clear();
    NewRun();
    Start(false);
    ASSERT_TRUE(RunUntil([&] { return log_->Contains("GetTotalPacks"); }));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 0);
    // Four answers have now been sent for two questions, and the count has to stay at 2.
    EXPECT_EQ(ServerProgress(starter.id), 2) << "the server counts each answer once";
}

TEST_F(StartupIntegrationTest, KillingTheServerMidReportLeavesTheGamePlayingAndTheAnswerQueued) {
    Start(false);
    ASSERT_TRUE(Registered());
    PlayFirstStarter();
    std::vector<double> nextQuestionAt;
    // Notes the loop time of each call with true, which is the one that brings the next question.
    GameplayController::updateAns.Add([&](bool full) {
        if (full) nextQuestionAt.push_back(realLoop_->Time());
    });

    // A stopped process keeps its listening socket, so the system still completes the connection,
    // but nothing reads the request or answers it.
    server_->Signal(SIGSTOP);  // the report connects and is sent, but no reply comes
    Answer(0);
    const double answeredAt = realLoop_->Time();
    // Runs a full second to show that a silent server alone does not queue the answer this early.
    ASSERT_FALSE(RunUntil([&] { return QueuedInFile() > 0; }, 1.0)) << "queued before the kill";
    // Works on a stopped process as well; the system closes its sockets, and the game sees the
    // connection break.
    server_->Signal(SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return QueuedInFile() > 0; }, 10.0));
    const double queuedAt = realLoop_->Time();
    // The watchdog would act 5 s after the answer. The kill comes after about 1 s, so a shorter
    // gap shows that the broken connection was noticed.
    EXPECT_LT(queuedAt - answeredAt, 5.0) << "the broken connection, not the watchdog, queued it";
    EXPECT_FALSE(log_->Contains("ErrorApi\tno reply within 5 s"));
    EXPECT_EQ(Prefs::GetInt(PrefKeys::SaveAnswer), 1);
    const auto stored = nlohmann::json::parse(*Files::ReadAll(dataDir() / "StoreData.json"));
    EXPECT_EQ(stored["answer_array"][0]["answer"][0]["question_id"], questions_[0]->question_id);

    ASSERT_TRUE(RunUntil([&] { return !nextQuestionAt.empty(); }, 3.0)) << "play goes on";
    // The one-second pause runs from the moment the report failed, not from the answer. The
    // tolerance of 0.05 s is three frames at 60 a second.
    EXPECT_NEAR(nextQuestionAt[0] - queuedAt, 1.0, 0.05);
    Answer(1);  // still playing, now with the server gone: queued again
    // Two entries show that the second answer is added to the stored queue and does not replace
    // the first.
    ASSERT_TRUE(RunUntil([&] { return QueuedInFile() == 2; }, 10.0));
}

}  // namespace

namespace {

// The way out of a dead user: a device whose requests the server refuses registers again instead
// of ending every start on an empty pack list, takes the user it is given, and sends what it had
// queued as that user.
TEST_F(StartupIntegrationTest, ADeviceWhoseGuestWasMergedAwayAdoptsTheAccountAndPlays) {
    Start(false);
    ASSERT_TRUE(Registered());
    const std::string guest = UserData::id;
    // Another device made the account for this identity.
    const auto [socialId, firstToken] = SignUp("ada@example.com");
    const auto other = Finish(Platform::HttpClient::Post(
        APIConstant::Url(APIConstant::registerDeviceUrl), Platform::HttpForm()
                                                              .AddField("identity_id", "other")
                                                              .AddField("token", "QWE789")
                                                              .AddField("device_type", "android")
                                                              .AddField("ip_address", "0.0.0.0")));
    auto link = std::make_shared<Platform::HttpRequest>(
        Platform::HttpMethod::Post, APIConstant::Url(APIConstant::socialLoginUrl),
        SocialLoginForm(socialId, other["data"]["id"], firstToken).Encode(),
        std::vector<Platform::HttpHeader>{
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"Authorization", "Bearer " + other["credential"].get<std::string>()}});
    const auto linked = Finish(Platform::HttpClient::Send(link));
    ASSERT_EQ(linked["ResultCode"], 1) << linked.dump();
    const std::string account = linked["data"]["id"];

    // This device signs in to it too, merging its guest, and is killed before the reply: its
    // user.json and credential are still the guest's, and two answers wait in its queue.
    // (Still offline as far as the game knows, so this run sends nothing of its own.)
    QueueTwoAnswersOffline();
    const auto signIn = Finish(Platform::HttpClient::Post(
        server_->Origin() + "/identity/sign_in", Platform::HttpForm()
                                                     .AddField("kind", "facebook")
                                                     .AddField("email", "ada@example.com")
                                                     .AddField("password", "correct horse")));
    const auto merged = Finish(
        ServerRequest::FormPost(APIConstant::Url(APIConstant::socialLoginUrl),
                                SocialLoginForm(socialId, guest, signIn["data"]["id_token"])));
    ASSERT_EQ(merged["data"]["id"], account) << merged.dump();
    const std::string guestCredential = DeviceCredential::Current();

    log_->Clear();
    NewRun();
    Start(false);
    ASSERT_TRUE(RunUntil(
        [&] {
            return UserData::id == account && Prefs::GetInt(PrefKeys::SaveAnswer) == 0 &&
                   log_->Contains("GetTotalPacks");
        },
        30.0))
        << "the device took the account and resent its queue";
    EXPECT_TRUE(log_->Contains("The server refused this device as user " + guest +
                               "; the device registers again"));
    EXPECT_NE(DeviceCredential::Current(), guestCredential);
    const auto user = nlohmann::json::parse(*Files::ReadAll(dataDir() / "user.json"));
    EXPECT_EQ(user["data"]["id"], account);
    EXPECT_EQ(ServerProgress(content_->Starters().front().id), 2)
        << "the answers queued as the guest count for the account";
    EXPECT_FALSE(Logged(DeviceCredential::Current())) << "the credential is never logged";
}

TEST_F(StartupIntegrationTest, ADeviceWhoseCredentialIsRefusedRegistersAFreshGuestAndPlays) {
    Start(false);
    ASSERT_TRUE(Registered());
    const std::string guest = UserData::id;
    QueueTwoAnswersOffline();
    // A credential the server never gave (a restored backup of another install, say).
    ASSERT_TRUE(Files::WriteAtomic(dataDir() / "device-key",
                                   "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));

    log_->Clear();
    NewRun();
    Start(false);
    ASSERT_TRUE(RunUntil(
        [&] {
            return UserData::id != guest && Prefs::GetInt(PrefKeys::SaveAnswer) == 0 &&
                   log_->Contains("GetTotalPacks");
        },
        30.0))
        << "registered again and resent the queue";
    EXPECT_NE(DeviceCredential::Current(), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(ServerProgress(content_->Starters().front().id), 2);
    EXPECT_FALSE(Logged(DeviceCredential::Current())) << "the credential is never logged";
}

TEST_F(StartupIntegrationTest, AnOlderInstallWithoutACredentialGetsOneForItsOwnUser) {
    Start(false);
    ASSERT_TRUE(Registered());
    const std::string guest = UserData::id;
    // As an install from before credentials left its data directory; the server forgets it too.
    ASSERT_TRUE(std::filesystem::remove(dataDir() / "device-key"));
    ServerForgetsCredentials();

    log_->Clear();
    NewRun();
    Start(false);
    ASSERT_TRUE(RunUntil([&] { return log_->Contains("GetTotalPacks"); }));
    EXPECT_TRUE(log_->Contains("No device credential; the device registers for one"));
    EXPECT_EQ(UserData::id, guest) << "the same user, now with a credential";
    EXPECT_TRUE(DeviceCredential::Has());
    EXPECT_EQ(ServerProgress(content_->Starters().front().id), 0);
}

}  // namespace
