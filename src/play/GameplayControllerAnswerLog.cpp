// The answer log, score and coin sync of GameplayController: every right or skipped answer raises
// the score and is reported; every coin change is posted as the whole balance. Both exchanges
// have a 5 s watchdog, and an answer that cannot be reported (or that the server refuses) waits in
// StoreData.json until the outbox (SyncOutbox) sends the queue again: at the next start, when the
// connection returns, or before the next balance post, which the server would otherwise clamp.
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/CurrentTimeConstant.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PackageListData.h"
#include "core/PostScore.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "net/UserController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"

namespace QuizController {

using Platform::Log;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;
using QuizCore::UserGameData;

namespace {

std::string CurrentPackageId() {
    return UserGameData::currentPackage ? UserGameData::currentPackage->package_id : std::string();
}

// One AnswerArray of the current pack holding one answer given now.
std::shared_ptr<AnswerArray> AnswerOf(const QuizCore::QuestionData& question,
                                      const std::string& isSkip) {
    auto answers = std::make_shared<Answers>();
    answers->question_id = question.question_id;
    answers->user_answer = question.answer;
    answers->is_skip = isSkip;
    answers->answered_on = CurrentTimeConstant::CurrentTime();
    answers->is_attempt = "1";
    auto entry = std::make_shared<AnswerArray>();
    entry->package_id = CurrentPackageId();
    entry->answer.push_back(std::move(answers));
    return entry;
}

void StoreCurrentPackProgress() {
    if (auto* packs = QuizPacksController::instace)
        packs->StoreJsonFile(UserGameData::currentPackage);
}

// The balance in a reward update reply that says ResultCode 1; nothing (logged) for a refusal
// or a reply that cannot be read, which count as refused so that the waiting actions still run.
std::optional<int> ConfirmedBalance(const std::string& body, std::string_view what) {
    std::optional<int> coins;
    QuizCore::RunReader(what, [&] {
        const auto reply = ServerReply::Parse(body);
        if (!ServerReply::IsSuccess(reply)) {
            Log::Error("Error " + std::string(what) + "\t" + ServerReply::Reason(reply));
            return;
        }
        coins = QuizCore::JsonReader::Int(QuizCore::JsonReader::Object(reply, "response"), "coins");
    });
    return coins;
}

}  // namespace

GameplayController::GameplayController()
    : outbox({.changeCoins = [this](int delta) { UpdateCoins(delta); },
              .postBalance = [this] { PostGameCoins(); },
              .unlocksTaken =
                  [](const std::vector<std::string>& packIds) {
                      auto* packs = QuizPacksController::instace;
                      if (!packs) return;
                      for (const std::string& id : packIds) {
                          auto& all = QuizCore::PackageListData::allPackageList;
                          const auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) {
                              return p && p->package_id == id;
                          });
                          if (at != all.end()) packs->MovePackge(*at);
                      }
                  }}) {}

std::string GameplayController::CoinBody(const std::string& userId, int coins, int score) {
    return "{\"user_id\" : " + userId + ",\"coins\" : " + std::to_string(coins) +
           ",\"score\" : " + std::to_string(score) + "}";
}

void GameplayController::PostScore(const std::shared_ptr<QuizCore::QuestionData>& questionData,
                                   const std::string& isSkip) {
    if (!questionData) return;
    UpdateScore();
    if (NetworkController::isDisconnect) {
        StoreOffline(questionData, isSkip);
        return;
    }
    QuizCore::RunReader("PostScore", [&] {
        ::PostScore report;
        report.answer_array.push_back(AnswerOf(*questionData, isSkip));
        std::string json = QuizCore::JsonWriter::Write(report);
        offlineData = questionData;
        isSkipOffline = isSkip;
        OnPostScoreApi(std::move(json), [this] {
            StoreCurrentPackProgress();
            if (isSkipAnswer) {
                NextQuestion();
            } else {
                Platform::Invoke(this, "NextQuestion", NextQuestionDelaySeconds,
                                 [this] { NextQuestion(); });
            }
        });
    });
}

void GameplayController::UpdateScore() {
    UserData::score += 1;
    // A full disk must not cost the answer its report: the score reaches the server anyway.
    QuizCore::RunReader("UpdateScore", [] { SaveFile::SaveUserData(); });
    scoreUpdate.Invoke(UserData::score);
    Prefs::SetInt(PrefKeys::ShowRateScore, Prefs::GetInt(PrefKeys::ShowRateScore) + 1);
}

void GameplayController::OnPostScoreApi(std::string jsonData,
                                        std::function<void()> postScoreAction) {
    OnPostScore = std::move(postScoreAction);
    Platform::StartRoutine(this, PostScoreApi(std::move(jsonData)), "PostScoreApi");
}

Platform::Routine GameplayController::PostScoreApi(std::string jsonData) {
    auto request = ServerRequest::JsonUtf8(APIConstant::Url(APIConstant::storeUserAnswerUrl),
                                           std::move(jsonData));
    postScoredWWW = request;
    // Only a report tied to a question has a watchdog: without one there is nothing to queue.
    if (offlineData) {
        Platform::Invoke(this, "CheckIsPostScoreFailed", ReportTimeoutSeconds,
                         [this] { CheckIsPostScoreFailed(); });
    }
    co_await Platform::WaitFor(*request);
    Platform::CancelInvoke(this, "CheckIsPostScoreFailed");
    // The watchdog got here first (or a newer report took the slot): this one is handled.
    if (postScoredWWW != request) co_return;
    postScoredWWW.reset();
    if (!SyncOutbox::IsDelivered(*request)) {
        OnPostScore = nullptr;
        if (auto question = std::exchange(offlineData, nullptr))
            StoreOffline(question, isSkipOffline);
        co_return;
    }
    offlineData = nullptr;
    PostGameCoins();
}

void GameplayController::CheckIsPostScoreFailed() {
    if (postScoredWWW) postScoredWWW->Dispose();
    postScoredWWW.reset();
    Log::Error("ErrorApi\tno reply within 5 s");
    OnPostScore = nullptr;
    if (auto question = std::exchange(offlineData, nullptr)) StoreOffline(question, isSkipOffline);
}

void GameplayController::StoreOffline(const std::shared_ptr<QuizCore::QuestionData>& questionData,
                                      const std::string& isSkip) {
    StoreUserQuestion::storeAnswerArray.push_back(AnswerOf(*questionData, isSkip));
    StoreCurrentPackProgress();
    SaveUserAnswerLocally();
    outbox.ResendWhenOnline();
}

void GameplayController::SaveUserAnswerLocally() {
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    QuizCore::RunReader("SaveUserAnswerLocally", [] {
        ::PostScore queue;
        queue.answer_array = StoreUserQuestion::storeAnswerArray;
        SaveFile::StoreScoreData(queue);
    });
    Platform::Invoke(this, "NextQuestion", NextQuestionDelaySeconds, [this] { NextQuestion(); });
}

void GameplayController::UpdateCoins(int coins) {
    UserData::coins += coins;
    coinsUpdate.Invoke(UserData::coins);
}

void GameplayController::PostGameCoins() {
    if (NetworkController::isDisconnect) {
        KeepCoinsLocally();
        RunWaitingActions();
        return;
    }
    outbox.PostBalanceAfterAnswers([this] { PostBalanceNow(); });
}

void GameplayController::PostBalanceNow() {
    // Gone offline while the post waited for the queued answers: kept locally, as any post
    // offline.
    if (NetworkController::isDisconnect) {
        KeepCoinsLocally();
        RunWaitingActions();
        return;
    }
    Platform::StartRoutine(this, PostRewardCoins(UserData::coins), "PostRewardCoins");
}

Platform::Routine GameplayController::PostRewardCoins(int totalRewardCoins) {
    auto request =
        ServerRequest::JsonAscii(APIConstant::Url(APIConstant::updateRewardsPointsUrl),
                                 CoinBody(UserData::id, totalRewardCoins, UserData::score));
    postRewardWWW = request;
    // Only the newest post is watched: the watchdog of an older one would give up on this one
    // before its 5 s.
    Platform::CancelInvoke(this, "CheckIsPostRewardFailed");
    Platform::Invoke(this, "CheckIsPostRewardFailed", ReportTimeoutSeconds,
                     [this] { CheckIsPostRewardFailed(); });
    co_await Platform::WaitFor(*request);
    if (postRewardWWW != request) {
        // A newer post went out after this one (or the watchdog gave up on this one): its balance
        // and its time-out decide. The waiting actions still run at the first end.
        if (request->Succeeded())
            Log::Info("PostRewardCoins: older reply " + request->ResponseBody());
        RunWaitingActions();
        co_return;
    }
    postRewardWWW.reset();
    Platform::CancelInvoke(this, "CheckIsPostRewardFailed");
    std::optional<int> confirmed;
    if (request->Succeeded()) {
        Log::Info(request->ResponseBody());
        confirmed = ConfirmedBalance(request->ResponseBody(), "PostRewardCoins");
    } else {
        Log::Error(request->Error());
    }
    if (confirmed) {
        UserData::coins = *confirmed;
        Prefs::SetInt(PrefKeys::SaveCoins, 0);
        // A full disk must not cost the player the hint or the next question.
        QuizCore::RunReader("PostRewardCoins", [] { SaveFile::SaveUserData(); });
        coinsUpdate.Invoke(UserData::coins);
    } else {
        KeepCoinsLocally();
    }
    RunWaitingActions();
}

void GameplayController::CheckIsPostRewardFailed() {
    // Out of the slot first, so that the abandoned post's routine sees it is no longer the one.
    if (auto request = std::exchange(postRewardWWW, nullptr)) request->Dispose();
    KeepCoinsLocally();
    RunWaitingActions();
}

void GameplayController::HintCoinsUpdate(std::function<void()> onAsction) {
    OnHintSuccess = std::move(onAsction);
    // The hint comes within the post's own 5 s, whatever the post waits for first (the queued
    // answers' resend may hold it back that long again).
    Platform::CancelInvoke(this, "HintPostLimit");
    Platform::Invoke(this, "HintPostLimit", ReportTimeoutSeconds, [this] {
        Log::Error("HintCoinsUpdate: the balance post has not ended; the hint comes");
        if (auto action = std::exchange(OnHintSuccess, nullptr)) action();
    });
    PostGameCoins();
}

void GameplayController::PostBalanceBeforeSwitch(std::function<void(bool posted)> then) {
    if (!UserController::IsRegisteredId(UserData::id)) {
        if (then) then(true);
        return;
    }
    if (NetworkController::isDisconnect) {
        KeepCoinsLocally();
        if (then) then(false);
        return;
    }
    // The answers first: before they are stored the server would clamp the balance. Even when
    // they stay queued the balance goes, as every post does; the clamp keeps what it can justify.
    outbox.ResendStoredAnswers([this, then = std::move(then)](bool) mutable {
        if (NetworkController::isDisconnect) {
            KeepCoinsLocally();
            if (then) then(false);
            return;
        }
        Platform::StartRoutine(this, PostBalanceBeforeSwitchApi(std::move(then)),
                               "PostBalanceBeforeSwitchApi");
    });
}

Platform::Routine GameplayController::PostBalanceBeforeSwitchApi(
    std::function<void(bool posted)> then) {
    auto request =
        ServerRequest::JsonAscii(APIConstant::Url(APIConstant::updateRewardsPointsUrl),
                                 CoinBody(UserData::id, UserData::coins, UserData::score));
    // Its own watchdog, apart from the posts of play: the player waits on the sign-in screen.
    Platform::Invoke(this, "PostBalanceBeforeSwitchTimeout", ReportTimeoutSeconds,
                     [request] { request->Dispose(); });
    co_await Platform::WaitFor(*request);
    Platform::CancelInvoke(this, "PostBalanceBeforeSwitchTimeout");
    std::optional<int> confirmed;
    if (request->Succeeded()) {
        Log::Info(request->ResponseBody());
        confirmed = ConfirmedBalance(request->ResponseBody(), "PostBalanceBeforeSwitch");
    } else {
        Log::Error(request->Error());
    }
    if (confirmed) {
        UserData::coins = *confirmed;
        Prefs::SetInt(PrefKeys::SaveCoins, 0);
        QuizCore::RunReader("PostBalanceBeforeSwitch", [] { SaveFile::SaveUserData(); });
        coinsUpdate.Invoke(UserData::coins);
    } else {
        KeepCoinsLocally();
    }
    if (then) then(confirmed.has_value());
}

void GameplayController::KeepCoinsLocally() {
    QuizCore::RunReader("KeepCoinsLocally", [] { SaveFile::SaveUserData(); });
    coinsUpdate.Invoke(UserData::coins);
    Prefs::SetInt(PrefKeys::SaveCoins, 1);
}

void GameplayController::RunWaitingActions() {
    if (auto action = std::exchange(OnPostScore, nullptr)) action();
    outbox.BalancePostEnded();
    if (auto action = std::exchange(OnHintSuccess, nullptr)) {
        Platform::CancelInvoke(this, "HintPostLimit");
        action();
    }
}

}  // namespace QuizController
