// The coin ledger against the real marlowen-server on loopback, over libcurl, on the real clock:
// answers given offline reach the server before the next balance once the connection is back in
// the same run, so the balance is not clamped and the server keeps what the game shows; a pending
// unlock goes before the answers of its pack, which the server counts only for a pack it knows
// is the user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/GameSceneView.h"
#include "catalogue/QuizPacksController.h"
#include "core/GameSettings.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/QuizOfTheDay.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "net/NetworkController.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpCurlTransport.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "play/PurchaseJournal.h"
#include "support/GameTest.h"
#include "support/ServerProcess.h"
#include "support/WallClock.h"

using Platform::Files;
using QuizController::GameplayController;
using QuizController::SyncOutbox;
using QuizCore::UserData;
using Testing::ServerProcess;

namespace {

const std::string AnswersPath = "Packages/store_user_answer";
const std::string CoinsPath = "Rewards/update_reward_points";
const std::string UnlockPath = "Packages/unlock_package";

// libcurl, noting the path and body of every request to the game's API as it is sent.
class RecordingTransport : public Platform::HttpTransport {
  public:
    struct Sent {
        std::string path;
        std::string body;
    };
    explicit RecordingTransport(std::string base) : base_(std::move(base)) {}

    void Start(Platform::HttpRequest& request) override {
        if (request.Url().rfind(base_, 0) == 0) {
            const std::string path = request.Url().substr(base_.size());
            sent.push_back({path, request.Body()});
            if (path == losePath && repliesToLose > 0) {
                // A copy goes to the server, which does all it would; the game's request then
                // ends as if the reply had been lost on the way back.
                --repliesToLose;
                auto copy = std::make_shared<Platform::HttpRequest>(
                    request.Method(), request.Url(), request.Body(), request.Headers());
                lost_.push_back({copy, &request});
                curl_.Start(*copy);
                return;
            }
        }
        curl_.Start(request);
    }
    void Cancel(Platform::HttpRequest& request) override { curl_.Cancel(request); }
    void Poll(std::vector<Platform::HttpRequest*>& finished) override {
        curl_.Poll(finished);
        for (auto& done : finished) {
            for (auto at = lost_.begin(); at != lost_.end(); ++at) {
                if (done != at->first.get()) continue;
                at->second->Finish(0, "Empty reply from server");
                done = at->second;
                lost_.erase(at);
                break;
            }
        }
    }
    void Flush() override { curl_.Flush(); }
    void Fetch(Platform::HttpRequest& request, double timeoutSeconds) override {
        curl_.Fetch(request, timeoutSeconds);
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& s : sent) paths.push_back(s.path);
        return paths;
    }

    std::vector<Sent> sent;
    // The replies of the next `repliesToLose` requests to this path never reach the game.
    std::string losePath;
    int repliesToLose = 0;

  private:
    std::string base_;
    std::vector<std::pair<std::shared_ptr<Platform::HttpRequest>, Platform::HttpRequest*>> lost_;
    Platform::HttpCurlTransport curl_;
};

std::string Text(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

class AnswerLogServerTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        savedSettings_ = QuizCore::GameSettings::Current();
        server_ = std::make_unique<ServerProcess>(scratch_.path() / "marlowen.db", Content());
        const std::string base = server_->Origin() + "/brennick_admin/api_v1_0/";
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = base;
        settings.probeUrl = server_->Origin() + "/probe.html";
        Platform::StaticState::ResetAll();
        wire_ = std::make_shared<RecordingTransport>(base);
        Platform::HttpClient::SetTransport(wire_);
        realLoop_ = std::make_unique<Platform::Loop>(Platform::ClockKind::Real, 60);
        wall_ = std::make_unique<Testing::WallClock>(*realLoop_);
        scene_ = std::make_unique<Platform::Scene>(*realLoop_);
        NetworkController::isDisconnect = false;
        QuizView::GameSceneView::isTransition = true;
        gameplay_ = &scene_->CreateObject("GameplayController").AddComponent<GameplayController>();
        QuizController::QuizPacksController::instace = &packs_;
        const auto user = Register();
        UserData::id = Text(user["id"]);
        UserData::coins = std::stoi(Text(user["coins"]));
        UserData::score = 0;
        wire_->sent.clear();
    }
    void TearDown() override {
        scene_.reset();
        Platform::HttpClient::DisposeAll();
        Platform::HttpClient::SetTransport(nullptr);
        wall_.reset();
        realLoop_.reset();
        server_.reset();
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    static std::filesystem::path Content() { return SourceDir() / "content" / "build"; }

    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return wall_->RunUntil(done, seconds);
    }
    // As the game posts: with the device's credential, keeping the one a reply gives.
    nlohmann::json Post(const char* path, const Platform::HttpForm& form) {
        auto request = ServerRequest::FormPost(APIConstant::Url(path), form);
        EXPECT_TRUE(RunUntil([&] { return request->IsDone(); }));
        EXPECT_TRUE(request->Succeeded()) << request->Error();
        auto reply = nlohmann::json::parse(request->ResponseBody(), nullptr, false);
        DeviceCredential::TakeFrom(reply);
        return reply;
    }
    // The device's user as the server keeps it: registering again returns the same user.
    nlohmann::json Register() {
        return Post(APIConstant::registerDeviceUrl,
                    Platform::HttpForm()
                        .AddField("identity_id", "ledger-device")
                        .AddField("token", "")
                        .AddField("device_type", "linux")
                        .AddField("ip_address", "127.0.0.1"))["data"];
    }
    int ServerCoins() { return std::stoi(Text(Register()["coins"])); }
    // The user's pack as the server lists it (total_attemping), or -1 when it is not the user's.
    int ServerProgress(const std::string& packageId) {
        const auto reply = Post(APIConstant::getTotalPacksUrl,
                                Platform::HttpForm().AddField("user_id", UserData::id));
        for (const char* list : {"your_packages", "completed_packages"}) {
            for (const auto& pack : reply.value(list, nlohmann::json::array())) {
                if (Text(pack["package_id"]) == packageId)
                    return std::stoi(Text(pack["total_attemping"]));
            }
        }
        return -1;
    }
    // A pack of the catalogue made the current pack, with its questions as the list.
    void Play(const std::string& packageId) {
        const auto catalogue = nlohmann::json::parse(*Files::ReadAll(Content() / "catalogue.json"));
        for (const auto& entry : catalogue["packs"]) {
            if (Text(entry["package_id"]) != packageId) continue;
            auto pack = std::make_shared<QuizCore::PackageData>();
            pack->package_id = packageId;
            pack->package_slug = entry["package_slug"].get<std::string>();
            pack->package_price = entry["package_price"].get<int>();
            pack->total_question = static_cast<int>(entry["questions"].size());
            QuizCore::PackageListData::yourPackageList = {pack};
            QuizCore::UserGameData::currentPackage = pack;
            questions_.clear();
            for (const auto& q : entry["questions"]) {
                auto question = std::make_shared<QuizCore::QuestionData>();
                question->question_id = Text(q["question_id"]);
                question->answer = q["answer"].get<std::string>();
                questions_.push_back(question);
            }
            QuizCore::PackageQuestion::packageQuestionList = questions_;
            return;
        }
        FAIL() << "no pack " << packageId;
    }
    // A right answer as the board gives it: the coins fly to the counter, the answer is logged.
    void Answer(std::size_t index) {
        gameplay_->UpdateCoins(5);
        QuizCore::UserGameData::currentPackage->total_attemping += 1;
        gameplay_->PostScore(questions_.at(index), "0");
    }
    // Every exchange of the answer log has ended, with `posts` balance posts sent in all.
    bool Settled(std::size_t posts) {
        return RunUntil([&] {
            std::size_t sent = 0;
            for (const auto& s : wire_->sent) sent += s.path == CoinsPath;
            return sent == posts && !gameplay_->postRewardWWW && !gameplay_->postScoredWWW &&
                   !gameplay_->outbox.IsResendingAnswers();
        });
    }
    // The highest balance the server justifies now: it keeps that of an impossible one.
    int Bound() {
        UserData::coins = 99999;
        gameplay_->PostGameCoins();
        EXPECT_TRUE(Settled(1));
        EXPECT_LT(UserData::coins, 99999) << "the ledger clamps";
        wire_->sent.clear();
        return UserData::coins;
    }

    Testing::TempDir scratch_;
    std::unique_ptr<ServerProcess> server_;
    std::shared_ptr<RecordingTransport> wire_;
    std::unique_ptr<Platform::Loop> realLoop_;
    std::unique_ptr<Platform::Scene> scene_;
    GameplayController* gameplay_ = nullptr;
    QuizController::QuizPacksController packs_;
    std::vector<std::shared_ptr<QuizCore::QuestionData>> questions_;
    QuizCore::GameSettings savedSettings_;
    std::unique_ptr<Testing::WallClock> wall_;
};

TEST_F(AnswerLogServerTest, ABalancePostedRightAfterTheConnectionReturnsIsNotClamped) {
    Play("1");  // a starter pack: the user's from the registration on
    const int bound = Bound();
    NetworkController::isDisconnect = true;
    Answer(0);
    Answer(1);
    EXPECT_TRUE(wire_->sent.empty());
    EXPECT_EQ(UserData::coins, bound + 10);

    // Back online, and a balance goes out (a daily reward, a hint) before the watch has looked.
    NetworkController::isDisconnect = false;
    gameplay_->PostGameCoins();
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(wire_->Paths(), (std::vector<std::string>{AnswersPath, CoinsPath}));
    EXPECT_EQ(UserData::coins, bound + 10) << "the server kept the balance as posted";
    EXPECT_EQ(ServerCoins(), UserData::coins);
    EXPECT_EQ(ServerProgress("1"), 2);
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
    EXPECT_FALSE(Files::Exists(dataDir() / "StoreData.json"));
}

TEST_F(AnswerLogServerTest, AnswersGivenOfflineCountBeforeTheNextBalanceOnceTheConnectionIsBack) {
    Play("1");  // a starter pack: the user's from the registration on
    const int bound = Bound();

    NetworkController::isDisconnect = true;
    Answer(0);
    Answer(1);
    ASSERT_EQ(StoreUserQuestion::storeAnswerArray.size(), 2u);
    EXPECT_TRUE(wire_->sent.empty());
    EXPECT_EQ(UserData::coins, bound + 10);

    NetworkController::isDisconnect = false;
    ASSERT_TRUE(RunUntil([] { return StoreUserQuestion::storeAnswerArray.empty(); }, 5.0))
        << "the connection watch sends the queue";
    EXPECT_EQ(Platform::Prefs::GetInt(QuizCore::PrefKeys::SaveAnswer), 0);
    EXPECT_FALSE(Files::Exists(dataDir() / "StoreData.json"));

    Answer(2);
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(wire_->Paths(), (std::vector<std::string>{AnswersPath, AnswersPath, CoinsPath}));
    EXPECT_EQ(wire_->sent.back().body, "{\"user_id\" : " + UserData::id + ",\"coins\" : " +
                                           std::to_string(bound + 15) + ",\"score\" : 3}");
    EXPECT_EQ(UserData::coins, bound + 15) << "the server kept the balance as posted";
    EXPECT_EQ(ServerCoins(), UserData::coins);
    EXPECT_EQ(ServerProgress("1"), 3);
}

TEST_F(AnswerLogServerTest, ABalanceAtReconnectGoesAfterThePendingUnlockAndTheAnswers) {
    Play("3");  // a paid pack, paid for while its unlock report could not get through
    const auto& pack = QuizCore::UserGameData::currentPackage;
    ASSERT_GT(pack->package_price, 0);
    ASSERT_EQ(ServerProgress("3"), -1) << "not the user's yet";
    const int bound = Bound();
    // The unpacking takes the price and posts it; a lower balance is always kept.
    gameplay_->UpdateCoins(-pack->package_price);
    gameplay_->PostGameCoins();
    ASSERT_TRUE(Settled(1));
    ASSERT_EQ(UserData::coins, bound - pack->package_price);
    wire_->sent.clear();
    const std::string pending = R"({"unlock_packages":[{"package_id":"3","total_question":")" +
                                std::to_string(pack->total_question) +
                                R"(","total_attemping":"0","percentage":"0","hint_coin":"0",)"
                                R"("unlocked_on":"2026-12-24T06:00:00"}]})";
    SaveFile::WriteJson(dataDir() / std::string(QuizController::PurchaseJournal::FileName),
                        pending);

    NetworkController::isDisconnect = true;
    Answer(0);
    Answer(1);
    const int shown = bound - pack->package_price + 10;
    EXPECT_EQ(UserData::coins, shown);

    // Back online, and a balance goes out before the watch has looked.
    NetworkController::isDisconnect = false;
    gameplay_->PostGameCoins();
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(wire_->Paths(), (std::vector<std::string>{UnlockPath, AnswersPath, CoinsPath}));
    EXPECT_EQ(UserData::coins, shown) << "not clamped to the bound of an unlock without answers";
    EXPECT_EQ(ServerCoins(), shown);
    EXPECT_EQ(ServerProgress("3"), 2) << "both answers counted, for a pack now the user's";
    EXPECT_EQ(SyncOutbox::PendingUnlockCount(), 0u);
    EXPECT_TRUE(StoreUserQuestion::storeAnswerArray.empty());
}

TEST_F(AnswerLogServerTest, AQuizRewardWhoseReplyIsLostIsPaidOnceAndTheServerKeepsIt) {
    bool fetched = false;
    gameplay_->GetQuizOfTheDayData([&](bool ok, const std::string&) { fetched = ok; });
    ASSERT_TRUE(RunUntil([&] { return fetched; }));
    const int reward = std::stoi(QuizCore::QuizOfTheDay::todayQuiz->level);
    const int start = UserData::coins;

    // The server stores the answer and credits it; its yes is lost.
    wire_->losePath = "General/quiz_answer_store";
    wire_->repliesToLose = 1;
    gameplay_->QuizGamePost();
    ASSERT_TRUE(RunUntil([&] { return !gameplay_->quizAnswerWWW; }));
    EXPECT_EQ(UserData::coins, start);
    EXPECT_EQ(ServerCoins(), start + reward) << "credited on the server";
    // A balance post in between (a hint, the daily reward) takes the server back to the game's.
    gameplay_->PostGameCoins();
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(ServerCoins(), start);

    // The report again, as the retry sends it: the same yes, paid once, and posted.
    ASSERT_TRUE(gameplay_->ResendQuizReport());
    ASSERT_TRUE(RunUntil([&] { return !gameplay_->quizAnswerWWW; }));
    ASSERT_TRUE(Settled(2));
    EXPECT_EQ(UserData::coins, start + reward);
    EXPECT_EQ(ServerCoins(), start + reward);
    EXPECT_FALSE(gameplay_->ResendQuizReport()) << "nothing left to send";
    gameplay_->QuizGamePost();  // reported once more: the yes pays nothing more
    ASSERT_TRUE(RunUntil([&] { return !gameplay_->quizAnswerWWW; }));
    EXPECT_EQ(UserData::coins, start + reward);
}

}  // namespace
