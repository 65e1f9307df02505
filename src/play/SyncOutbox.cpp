#include "play/SyncOutbox.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PrefKeys.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UnlockPackageList.h"
#include "core/UserData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "net/UserController.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "play/PurchaseJournal.h"

namespace QuizController {

using Platform::Log;
using Platform::Prefs;
using QuizCore::PrefKeys;
using QuizCore::UserData;

namespace {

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

SyncOutbox::SyncOutbox(Hooks hooks) : hooks(std::move(hooks)) {}

SyncOutbox::~SyncOutbox() {
    // The watch and the routines point at this outbox: none may outlive it.
    if (Platform::Loop::HasCurrent()) Platform::Loop::Current().ForgetOwner(this);
}

void SyncOutbox::ChangeCoins(int delta) {
    if (hooks.changeCoins) {
        hooks.changeCoins(delta);
    } else {
        UserData::coins += delta;
    }
}

// ---- The queued answers -----------------------------------------------------------------------

bool SyncOutbox::IsDelivered(const Platform::HttpRequest& request) {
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
        if (!delivered) Log::Error("ErrorApi\tError : " + ServerReply::Reason(reply));
    });
    return delivered;
}

void SyncOutbox::ResendStoredAnswers(std::function<void(bool delivered)> then) {
    if (then) resendWaiters.push_back(std::move(then));
    if (answersResending) return;
    answersResending = true;
    // Whatever made this one, the watch waits for the connection to go and come back again.
    offlineSinceLastTry = false;
    SendPendingUnlocks([this] { SendStoredAnswers(); });
}

void SyncOutbox::SendStoredAnswers() {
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

Platform::Routine SyncOutbox::ResendStoredAnswersApi(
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

void SyncOutbox::EndResend(bool delivered) {
    answersResending = false;
    // A waiter may start the next resend; it collects its own waiters.
    auto waiters = std::exchange(resendWaiters, {});
    for (auto& waiter : waiters) waiter(delivered);
}

// ---- The balance post -------------------------------------------------------------------------

void SyncOutbox::PostBalanceAfterAnswers(std::function<void()> post) {
    // The post that waits sends the balance of its moment, which holds this change too.
    if (waitingPost) return;
    if (!answersResending && StoreUserQuestion::storeAnswerArray.empty()) {
        if (post) post();
        return;
    }
    // Before the answers behind it are stored the server would clamp this balance. An empty
    // action still marks the wait.
    waitingPost = post ? std::move(post) : [] {};
    ResendStoredAnswers([this](bool) { PostWaitingBalance(); });
    if (waitingPost) {
        Platform::Invoke(this, "PostWaitingBalance", ResendWaitSeconds, [this] {
            Log::Error("PostGameCoins: the stored answers are still on their way");
            PostWaitingBalance();
        });
    }
}

void SyncOutbox::PostWaitingBalance() {
    auto post = std::exchange(waitingPost, nullptr);
    if (!post) return;
    Platform::CancelInvoke(this, "PostWaitingBalance");
    // Even when the resend failed: the balance is the player's, and a clamp keeps what the
    // server can justify; the answers stay queued for the next try.
    post();
}

void SyncOutbox::PostBalance(std::function<void()> ended) {
    if (ended) balanceWaiters.push_back(std::move(ended));
    if (hooks.postBalance) {
        hooks.postBalance();
    } else {
        BalancePostEnded();
    }
}

void SyncOutbox::BalancePostEnded() {
    // A waiter may post again; who waits for that one waits for its own end.
    auto waiters = std::exchange(balanceWaiters, {});
    for (auto& waiter : waiters) waiter();
}

// ---- The pending unlocks ----------------------------------------------------------------------

bool SyncOutbox::UnlockVerdict::Refused(std::string_view packId) const {
    return std::find(refused.begin(), refused.end(), packId) != refused.end();
}

SyncOutbox::UnlockVerdict SyncOutbox::JudgeUnlockReport(const Platform::HttpRequest& request,
                                                        std::string_view what) {
    UnlockVerdict verdict;
    if (!request.Succeeded()) {
        Log::Error(std::string(what) + ": " + request.Error());
        return verdict;
    }
    QuizCore::RunReader(what, [&] {
        const auto reply = ServerReply::Parse(request.ResponseBody());
        if (!ServerReply::IsSuccess(reply)) {
            Log::Error(ServerReply::RefusalLine(reply));
            return;
        }
        if (QuizCore::JsonReader::Has(reply, "refused")) {
            verdict.refused = QuizCore::JsonReader::Texts(reply, "refused");
        }
        verdict.accepted = true;
    });
    return verdict;
}

std::string SyncOutbox::UnlockReportBody(const std::vector<PurchaseJournal::Entry>& entries) {
    std::string body;
    QuizCore::RunReader("UnlockReport", [&] {
        UnlockPackageList report;
        for (const auto& entry : entries) report.unlock_packages.push_back(entry.unlock);
        body = QuizCore::JsonWriter::Write(report);
    });
    return body;
}

std::size_t SyncOutbox::PendingUnlockCount() {
    return PurchaseJournal::Count();
}

void SyncOutbox::SettleJournal() {
    // A kill between the journal's entry and user.json's balance leaves an entry not marked
    // charged: the balance tells which of the two writes landed.
    auto entries = PurchaseJournal::Read(UserData::id);
    bool changed = false;
    for (auto& entry : entries) {
        if (entry.charged || entry.userId != UserData::id) continue;
        if (UserData::coins == entry.coinsBefore && entry.price != 0) {
            Log::Info("PendingUnlocks: the price of pack " + entry.unlock->package_id +
                      " is taken now");
            ChangeCoins(-entry.price);
            QuizCore::RunReader("SettleJournal", [] { SaveFile::SaveUserData(); });
        }
        entry.charged = true;
        changed = true;
    }
    if (changed) PurchaseJournal::Write(entries);
}

bool SyncOutbox::GiveBackRefused(const std::vector<std::string>& packIds) {
    if (packIds.empty()) return false;
    int refund = 0;
    for (const auto& entry : PurchaseJournal::ForUser(UserData::id)) {
        if (std::find(packIds.begin(), packIds.end(), entry.unlock->package_id) == packIds.end())
            continue;
        Log::Error("PendingUnlocks: the server refused pack " + entry.unlock->package_id);
        if (entry.charged) refund += entry.price;
    }
    PurchaseJournal::Remove(UserData::id, packIds);
    if (refund == 0) return false;
    // The pack cannot be had: the player keeps the coins instead.
    ChangeCoins(refund);
    QuizCore::RunReader("GiveBackRefused", [] { SaveFile::SaveUserData(); });
    return true;
}

void SyncOutbox::UnlockNotDelivered() {
    pendingLastTry = Platform::Loop::Current().Time();
    ResendWhenOnline();
}

void SyncOutbox::SendPendingUnlocks(std::function<void()> then) {
    const auto run = [&then] {
        if (then) std::exchange(then, nullptr)();
    };
    // What follows the unlocks (the stored answers) must not overtake the report on its way.
    if (pendingUnlockWWW && !pendingUnlockWWW->IsDone()) {
        if (then) unlockWaiters.push_back(std::move(then));
        return;
    }
    SettleJournal();
    // Another user's purchases wait until that user is signed in again: the pack is theirs.
    const auto pending = PurchaseJournal::ForUser(UserData::id);
    if (pending.empty()) return run();
    if (NetworkController::isDisconnect) {
        ResendWhenOnline();
        return run();
    }
    std::string body = UnlockReportBody(pending);
    if (body.empty()) return run();
    std::vector<std::string> ids;
    for (const auto& entry : pending) ids.push_back(entry.unlock->package_id);
    Platform::StartRoutine(this,
                           PendingUnlocksApi(std::move(body), std::move(ids), std::move(then)),
                           "PendingUnlocksApi");
}

Platform::Routine SyncOutbox::PendingUnlocksApi(std::string jsonData,
                                                std::vector<std::string> packIds,
                                                std::function<void()> then) {
    auto request =
        ServerRequest::JsonAscii(APIConstant::Url(APIConstant::unlockPackageUrl), jsonData);
    pendingUnlockWWW = request;
    pendingLastTry = Platform::Loop::Current().Time();
    const std::string userId = UserData::id;
    // The start-up waits for this report, so it gets a limit the single report does not have.
    Platform::Invoke(this, "PendingUnlockTimeout", PendingUnlockTimeoutSeconds,
                     [request] { request->Dispose(); });
    co_await Platform::WaitFor(*request);
    Platform::CancelInvoke(this, "PendingUnlockTimeout");
    if (pendingUnlockWWW == request) pendingUnlockWWW.reset();
    const UnlockVerdict verdict = JudgeUnlockReport(*request, "PendingUnlocksApi");
    if (verdict.accepted && userId == UserData::id) {
        std::vector<std::string> delivered;
        for (const std::string& id : packIds)
            if (!verdict.Refused(id)) delivered.push_back(id);
        bool paid = false;
        for (const auto& entry : PurchaseJournal::ForUser(userId)) {
            const auto& id = entry.unlock->package_id;
            if (entry.price > 0 &&
                std::find(delivered.begin(), delivered.end(), id) != delivered.end())
                paid = true;
        }
        // Unlocks kept meanwhile stay for the next report; refused packs give their coins back.
        PurchaseJournal::Remove(userId, delivered);
        const bool refunded = GiveBackRefused(verdict.refused);
        Log::Info("PendingUnlocks: " + std::to_string(delivered.size()) + " delivered");
        // A run killed before its balance post left the server the balance with the price:
        // the balance as it is here goes out now (posting it again changes nothing).
        if ((paid || refunded) && hooks.postBalance) hooks.postBalance();
        if (hooks.unlocksTaken) hooks.unlocksTaken(delivered);
    } else if (verdict.accepted) {
        // Taken for the user who was signed in when it left; the journal still names that user.
        PurchaseJournal::Remove(userId, packIds);
    } else {
        ResendWhenOnline();
    }
    auto waiters = std::exchange(unlockWaiters, {});
    if (then) then();
    for (auto& waiter : waiters) waiter();
}

// ---- The connection watch ---------------------------------------------------------------------

void SyncOutbox::ResendWhenOnline() {
    if (NetworkController::isDisconnect) offlineSinceLastTry = true;
    if (Platform::IsInvoking(this, "WatchConnection")) return;
    Platform::InvokeRepeating(this, "WatchConnection", ConnectionWatchSeconds,
                              ConnectionWatchSeconds, [this] { WatchConnection(); });
}

void SyncOutbox::WatchConnection() {
    const bool unlocks = !PurchaseJournal::ForUser(UserData::id).empty();
    if (!unlocks && StoreUserQuestion::storeAnswerArray.empty()) {
        Platform::CancelInvoke(this, "WatchConnection");
        return;
    }
    if (NetworkController::isDisconnect) {
        offlineSinceLastTry = true;
        return;
    }
    if (pendingUnlockWWW || IsResendingAnswers()) return;
    if (offlineSinceLastTry) {
        // Back online: the unlocks, then the answers, as at start-up.
        offlineSinceLastTry = false;
        ResendStoredAnswers({});
        return;
    }
    const double now = Platform::Loop::Current().Time();
    // The answers' resend sends the pending unlocks first, so it stands for both.
    if (!StoreUserQuestion::storeAnswerArray.empty() &&
        now - answersLastTry >= StoredAnswersRetrySeconds) {
        ResendStoredAnswers({});
        return;
    }
    if (unlocks && now - pendingLastTry >= PendingUnlockRetrySeconds) SendPendingUnlocks({});
}

}  // namespace QuizController
