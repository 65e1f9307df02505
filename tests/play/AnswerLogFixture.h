/*
 * Pins down what the answer log tests depend on and builds the JSON text they expect back. SetUp
 * fills the static game state and hooks the static events before it creates the controller; a test
 * then gives answers, lets frames run and compares requests and saved files with what ReportOf and
 * EntryOf return. Both builders use the stamp read off the pinned clock, so they need SetUp to
 * have run. SetUp also empties the recordings, because tests with a table of cases call TearDown
 * and SetUp again inside one test.
 */
#pragma once
// A play controller in the middle of a pack, on the scripted transport: user 57 with 120 coins and
// score 32 plays pack 7 ("city", 8 questions, first among your packs). The timestamp is pinned,
// and the frames in which the next question was brought on are recorded (the game screen is
// being entered, so NextQuestion resets the board at once).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/GameSceneView.h"
#include "catalogue/QuizPacksController.h"
#include "core/CurrentTimeConstant.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/NetTest.h"
#include "net/NetworkController.h"
#include "platform/scene/GameObject.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"

namespace PlayTesting {

using NetTesting::Base;
using NetTesting::Reply;
using QuizController::GameplayController;

inline const std::string AnswerUrl = Base + "Packages/store_user_answer";
inline const std::string CoinsUrl = Base + "Rewards/update_reward_points";

inline std::shared_ptr<QuizCore::QuestionData> Question(const std::string& id,
                                                        const std::string& answer) {
    auto q = std::make_shared<QuizCore::QuestionData>();
    q->question_id = id;
    q->answer = answer;
    return q;
}

// The balance goes in as a bare JSON number. A reply that repeats the balance just posted leaves
// the player's coins as they are.
inline std::string CoinReply(int coins) {
    return R"({"ResultCode":1,"Message":"Updated","response":{"coins":)" + std::to_string(coins) +
           "}}";
}

class AnswerLogFixture : public NetTesting::NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        nextQuestionFrames.clear();
        coinEvents.clear();
        NetworkController::isDisconnect = false;
        CurrentTimeConstant::SetClock([] {
            using namespace std::chrono;
            return system_clock::time_point(sys_days{year{2020} / March / 7} + hours{18});
        });
        // Read only after the clock is pinned: the answered_on of a report has to come out as this
        // very text.
        stamp = CurrentTimeConstant::CurrentTime();
        QuizCore::UserData::id = "57";
        QuizCore::UserData::coins = 120;
        QuizCore::UserData::score = 32;
        pack = std::make_shared<QuizCore::PackageData>();
        pack->package_id = "7";
        pack->package_slug = "city";
        pack->total_question = 8;
        QuizCore::PackageListData::yourPackageList = {pack};
        QuizCore::UserGameData::currentPackage = pack;
        // The last letter of the first answer takes two bytes in UTF-8, so a report that loses the
        // encoding cannot match.
        questions = {Question("701", "CAF\xC3\x89"), Question("702", "BRIDGE"),
                     Question("703", "TOWER")};
        QuizCore::PackageQuestion::packageQuestionList = questions;
        // The static pointer leads to a member of this fixture object, so it has to be set anew
        // for each test.
        QuizController::QuizPacksController::instace = &packs;
        QuizView::GameSceneView::isTransition = true;
        GameplayController::updateAns.Add([this](bool full) {
            if (full) nextQuestionFrames.push_back(loop().FrameCount());
        });
        GameplayController::coinsUpdate.Add([this](int coins) { coinEvents.push_back(coins); });
        gameplay = &scene().CreateObject("GameplayController").AddComponent<GameplayController>();
    }

    // A read that yields nothing gives "<missing>", which keeps an absent file apart from an empty
    // one.
    std::string File(const std::string& name) const {
        return Platform::Files::ReadAll(dataDir() / name).value_or("<missing>");
    }
    // The report body of one answer to pack 7, as the writer puts it.
    std::string ReportOf(const std::string& questionId, const std::string& answer,
                         const std::string& isSkip, const std::string& userId = "57") const {
        return R"({"user_id":)" + userId + R"(,"answer_array":[)" +
               EntryOf(questionId, answer, isSkip) + "]}";
    }
    // One array element with a single question in it. The texts go in as they are, so none of them
    // may need JSON escaping.
    std::string EntryOf(const std::string& questionId, const std::string& answer,
                        const std::string& isSkip) const {
        return R"({"package_id":"7","answer":[{"question_id":")" + questionId +
               R"(","user_answer":")" + answer + R"(","is_skip":")" + isSkip +
               R"(","answered_on":")" + stamp + R"(","is_attempt":"1"}]})";
    }

    GameplayController* gameplay = nullptr;
    QuizController::QuizPacksController packs;
    std::shared_ptr<QuizCore::PackageData> pack;
    std::vector<std::shared_ptr<QuizCore::QuestionData>> questions;
    std::string stamp;
    std::vector<std::int64_t> nextQuestionFrames;
    std::vector<int> coinEvents;
};

}  // namespace PlayTesting
