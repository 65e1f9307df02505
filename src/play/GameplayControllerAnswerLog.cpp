// The answer log, score and coin sync of GameplayController: every right or skipped answer raises
// the score and is reported; every coin change is posted as the whole balance. Both exchanges
// have a 5 s watchdog, and an answer that cannot be reported (or that the server refuses) waits in
// StoreData.json until the queue goes out again: at the next start, when the connection returns,
// or before the next balance post, which the server would otherwise clamp.
#include <algorithm>
#include <string_view>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/CurrentTimeConstant.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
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

// StoreData.json from the whole queue.
void WriteQueue(std::string_view what) {
    QuizCore::RunReader(what, [] {
        ::PostScore queue;
        queue.answer_array = StoreUserQuestion::storeAnswerArray;
        SaveFile::StoreScoreData(queue);
    });
}

// The same answers, field by field.
bool SameEntry(const AnswerArray& a, const AnswerArray& b) {
    const auto same = [](const std::shared_ptr<Answers>& x, const std::shared_ptr<Answers>& y) {
        if (!x || !y) return x == y;
        return x->question_id == y->question_id && x->user_answer == y->user_answer &&
               x->is_skip == y->is_skip && x->answered_on == y->answered_on &&
               x->is_attempt == y->is_attempt;
    };
    return a.package_id == b.package_id &&
           std::equal(a.answer.begin(), a.answer.end(), b.answer.begin(), b.answer.end(), same);
}

}  // namespace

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
    if (!IsDelivered(*request)) {
        OnPostScore = nullptr;
        if (auto question = std::exchange(offlineData, nullptr))
            StoreOffline(question, isSkipOffline);
        co_return;
    }
    offlineData = nullptr;
    PostGameCoins();
}

bool GameplayController::IsDelivered(const Platform::HttpRequest& request) {
    if (!request.Succeeded()) {
        Log::Error("ErrorApi\t" + request.Error());
        return false;
    }
    // Only the reply's own word counts: a refusal (an unknown user, a storage failure) must keep
    // the answers queued, so ResultCode is the one key read. A reply that cannot be read is no
    // word at all.
    bool delivered = false;
    QuizCore::RunReader("PostScoreApi", [&] {
        const auto reply = ServerReply::Parse(request.ResponseBody());
        delivered = ServerReply::IsSuccess(reply);
        if (!delivered) {
            Log::Error("ErrorApi\tError : " + QuizCore::JsonReader::OptionalText(reply, "Message"));
        }
    });
    return delivered;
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
    ResendWhenOnline();
}

void GameplayController::SaveUserAnswerLocally() {
    Prefs::SetInt(PrefKeys::SaveAnswer, 1);
    WriteQueue("SaveUserAnswerLocally");
    Platform::Invoke(this, "NextQuestion", NextQuestionDelaySeconds, [this] { NextQuestion(); });
}

// ---- The queue sent again within the run ----------------------------------------------------

void GameplayController::ResendStoredAnswers(std::function<void(bool delivered)> then) {
    if (then) resendWaiters.push_back(std::move(then));
    if (answersResending) return;
    answersResending = true;
    // Whatever made this one, the watch waits for the connection to go and come back again.
    offlineSinceLastTry = false;
    SendPendingUnlocks([this] { SendStoredAnswers(); });
}

void GameplayController::SendStoredAnswers() {
    // Whatever comes of this try (sent, refused, waiting for the registration), the watch tries
    // again only a while later.
    answersLastTry = Platform::Loop::Current().Time();
    // A snapshot: answers queued while it is on its way are not in it and stay queued.
    std::vector<std::shared_ptr<AnswerArray>> sent = StoreUserQuestion::storeAnswerArray;
    if (sent.empty()) return EndResend(true);
    if (NetworkController::isDisconnect) {
        ResendWhenOnline();
        return EndResend(false);
    }
    // The server knows no user 0: answers given before the registration go out with the
    // registered id, which the start-up resends them with.
    if (!UserController::IsRegisteredId(UserData::id)) {
        Log::Info("Stored answers wait for the registration");
        return EndResend(false);
    }
    std::string body;
    const bool built = QuizCore::RunReader("ResendStoredAnswers", [&] {
        ::PostScore report;
        report.answer_array = sent;
        body = QuizCore::JsonWriter::Write(report);
    });
    if (!built) return EndResend(false);
    Platform::StartRoutine(this, ResendStoredAnswersApi(std::move(body), std::move(sent)),
                           "ResendStoredAnswersApi");
}

Platform::Routine GameplayController::ResendStoredAnswersApi(
    std::string jsonData, std::vector<std::shared_ptr<AnswerArray>> sent) {
    auto request = ServerRequest::JsonUtf8(APIConstant::Url(APIConstant::storeUserAnswerUrl),
                                           std::move(jsonData));
    co_await Platform::WaitFor(*request);
    const bool delivered = IsDelivered(*request);
    if (delivered) {
        // The start-up replaces the queue with the file's entries, so the answers sent are found
        // by what they hold rather than by which entries they were: each one sent leaves once.
        auto& queue = StoreUserQuestion::storeAnswerArray;
        for (const auto& entry : sent) {
            const auto at = std::find_if(queue.begin(), queue.end(), [&](const auto& queued) {
                return queued && SameEntry(*queued, *entry);
            });
            if (at != queue.end()) queue.erase(at);
        }
        if (queue.empty()) {
            // The file goes before the key: a crash between the two leaves a key with no file,
            // which the start-up takes as nothing queued.
            Platform::Files::Delete(SaveFile::InDataDir(SaveFile::StoreDataFile));
            Prefs::SetInt(PrefKeys::SaveAnswer, 0);
        } else {
            WriteQueue("ResendStoredAnswers");
        }
        Log::Info("Stored answers delivered: " + std::to_string(sent.size()));
    } else {
        ResendWhenOnline();
    }
    EndResend(delivered);
}

void GameplayController::EndResend(bool delivered) {
    answersResending = false;
    // A waiter may start the next resend; it collects its own waiters.
    auto waiters = std::exchange(resendWaiters, {});
    for (auto& waiter : waiters) waiter(delivered);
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
    // The post that waits sends the balance of its moment, which holds this change too.
    if (balanceWaiting) return;
    if (!answersResending && StoreUserQuestion::storeAnswerArray.empty()) return PostBalanceNow();
    // Before the answers behind it are stored the server would clamp this balance.
    balanceWaiting = true;
    ResendStoredAnswers([this](bool) { PostWaitingBalance(); });
    if (balanceWaiting) {
        Platform::Invoke(this, "PostWaitingBalance", ResendWaitSeconds, [this] {
            Log::Error("PostGameCoins: the stored answers are still on their way");
            PostWaitingBalance();
        });
    }
}

void GameplayController::PostWaitingBalance() {
    if (!balanceWaiting) return;
    balanceWaiting = false;
    Platform::CancelInvoke(this, "PostWaitingBalance");
    // Gone offline meanwhile: kept locally, as any post offline.
    if (NetworkController::isDisconnect) {
        KeepCoinsLocally();
        RunWaitingActions();
        return;
    }
    // Even when the resend failed: the balance is the player's, and a clamp keeps what the
    // server can justify; the answers stay queued for the next try.
    PostBalanceNow();
}

void GameplayController::PostBalanceNow() {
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
    bool confirmed = false;
    if (request->Succeeded()) {
        Log::Info(request->ResponseBody());
        // A reply that cannot be read counts as refused, so the next question and a paid hint
        // still come.
        QuizCore::RunReader("PostRewardCoins", [&] {
            const auto reply = ServerReply::Parse(request->ResponseBody());
            if (!ServerReply::IsSuccess(reply)) {
                Log::Error("Error PostRewardCoins\t" +
                           QuizCore::JsonReader::OptionalText(reply, "Message"));
                return;
            }
            const int coins =
                QuizCore::JsonReader::Int(QuizCore::JsonReader::Object(reply, "response"), "coins");
            UserData::coins = coins;
            confirmed = true;
        });
    } else {
        Log::Error(request->Error());
    }
    if (confirmed) {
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
    ResendStoredAnswers([this, then = std::move(then)](bool) mutable {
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
    bool confirmed = false;
    if (request->Succeeded()) {
        Log::Info(request->ResponseBody());
        QuizCore::RunReader("PostBalanceBeforeSwitch", [&] {
            const auto reply = ServerReply::Parse(request->ResponseBody());
            if (!ServerReply::IsSuccess(reply)) {
                Log::Error("Error PostBalanceBeforeSwitch\t" +
                           QuizCore::JsonReader::OptionalText(reply, "Message"));
                return;
            }
            UserData::coins =
                QuizCore::JsonReader::Int(QuizCore::JsonReader::Object(reply, "response"), "coins");
            confirmed = true;
        });
    } else {
        Log::Error(request->Error());
    }
    if (confirmed) {
        Prefs::SetInt(PrefKeys::SaveCoins, 0);
        QuizCore::RunReader("PostBalanceBeforeSwitch", [] { SaveFile::SaveUserData(); });
        coinsUpdate.Invoke(UserData::coins);
    } else {
        KeepCoinsLocally();
    }
    if (then) then(confirmed);
}

void GameplayController::KeepCoinsLocally() {
    QuizCore::RunReader("KeepCoinsLocally", [] { SaveFile::SaveUserData(); });
    coinsUpdate.Invoke(UserData::coins);
    Prefs::SetInt(PrefKeys::SaveCoins, 1);
}

void GameplayController::RunWaitingActions() {
    if (auto action = std::exchange(OnPostScore, nullptr)) action();
    if (auto action = std::exchange(OnHintSuccess, nullptr)) {
        Platform::CancelInvoke(this, "HintPostLimit");
        action();
    }
}

}  // namespace QuizController
