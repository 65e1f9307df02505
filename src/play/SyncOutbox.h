#pragma once
// What waits on this device to reach the server, and what sends it again: the answers queued in
// StoreData.json, the unlocks of the purchase journal, and a balance post that must not overtake
// them (the server counts a balance only as far as the answers it has stored justify, and a
// pack's answers only once the pack is the user's). While anything waits, a connection watch
// sends it again once the connection has come back and, online, a while after its last try.
//
// The play controller owns one and does the balance post itself; the outbox reaches the rest of
// the game only through its hooks, so it runs without a controller or a board. Its delayed calls
// and routines belong to the outbox (Platform::Owner) and end with it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PostScore.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "play/PurchaseJournal.h"

namespace QuizController {

class SyncOutbox {
  public:
    // What the outbox asks of its owner; an empty hook is left out.
    struct Hooks {
        // Adds coins (negative to spend) to the balance and shows it: a price a killed run did not
        // take, or the refund of a pack the server refused. Without it only the balance changes.
        std::function<void(int delta)> changeCoins;
        // Posts the whole balance; the owner calls BalancePostEnded() once that post has ended.
        std::function<void()> postBalance;
        // The server took the unlocks of these packs: they move to the started packs.
        std::function<void(const std::vector<std::string>& packIds)> unlocksTaken;
    };

    // The start-up goes on without the pending unlocks' report after this long.
    static constexpr double PendingUnlockTimeoutSeconds = 5.0;
    // Online, a pending unlock is tried again this often; at once when the connection returns.
    static constexpr double PendingUnlockRetrySeconds = 60.0;
    // Online, queued answers are sent again this often (a refused or failed resend, say); at once
    // when the connection returns, and before every balance post.
    static constexpr double StoredAnswersRetrySeconds = 60.0;
    // How often the connection watch looks, while unlocks are pending or answers queued.
    static constexpr double ConnectionWatchSeconds = 2.0;
    // A balance post waits for the resend in flight at most this long (the answer report's own
    // limit), so that a stalled one cannot hold back the next question or a paid hint; it then
    // goes out all the same.
    static constexpr double ResendWaitSeconds = 5.0;

    explicit SyncOutbox(Hooks hooks = {});
    SyncOutbox(const SyncOutbox&) = delete;
    SyncOutbox& operator=(const SyncOutbox&) = delete;
    ~SyncOutbox();

    // ---- The queued answers ----
    // The pending unlocks first, then the whole queue as one answer report under the current
    // user. One resend at a time: a call while one is on its way waits for its end. `then` hears
    // whether the answers were delivered (true when none were queued). Only a reply with
    // ResultCode 1 delivers: the answers sent leave the queue, and with the last of them
    // StoreData.json and "SaveAnswer" go; otherwise everything stays queued. No watchdog: the
    // start-up waits as long as the transfer does.
    void ResendStoredAnswers(std::function<void(bool delivered)> then);
    bool IsResendingAnswers() const { return answersResending; }
    // True only for a transfer that succeeded with a reply saying ResultCode 1; logs why not.
    static bool IsDelivered(const Platform::HttpRequest& request);

    // ---- The balance post ----
    // Runs `post` (the balance post itself) now when no answers are queued or on their way;
    // otherwise once their resend has ended, or ResendWaitSeconds have passed. A call while one
    // post waits joins it: that post sends the balance of its own moment, which holds this change.
    void PostBalanceAfterAnswers(std::function<void()> post);
    // A balance post through the owner's hook; `ended` runs once, when that post (or the one it
    // joined) has ended, failed or timed out, or at once offline.
    void PostBalance(std::function<void()> ended);
    // The owner's balance post has ended: whoever waits for it through PostBalance runs, once.
    void BalancePostEnded();

    // ---- The pending unlocks ----
    // Sends the current user's pending unlocks (nothing when there are none), then runs `then`
    // once: at start-up, before the stored answers and the catalogue. While a report of them is
    // on its way, `then` waits for its end.
    void SendPendingUnlocks(std::function<void()> then);
    // How many unlocks wait in the purchase journal.
    static std::size_t PendingUnlockCount();
    // Takes the price of a journaled purchase whose run was killed before it could.
    void SettleJournal();
    // The server refused these packs for good: their entries go and their prices come back
    // (saved, not posted); true when coins came back.
    bool GiveBackRefused(const std::vector<std::string>& packIds);
    // What the server said of an unlock report: whether it took it, and the packs it refused for
    // good (unknown or withdrawn) while storing the others.
    struct UnlockVerdict {
        bool accepted = false;
        std::vector<std::string> refused;
        bool Refused(std::string_view packId) const;
    };
    // Taken only when the transfer succeeded and the reply says ResultCode 1: a refused report
    // would lose a purchase already paid for. Faults are logged under `what`.
    static UnlockVerdict JudgeUnlockReport(const Platform::HttpRequest& request,
                                           std::string_view what);
    // The unlock report body of these entries under the current user; empty when there is no
    // user id to send yet.
    static std::string UnlockReportBody(const std::vector<PurchaseJournal::Entry>& entries);
    // The unlock report of a pack in play did not get through: the watch sends it again
    // PendingUnlockRetrySeconds from now, or once the connection has come back.
    void UnlockNotDelivered();

    // ---- The connection watch ----
    // Starts the watch unless it runs, noting whether the device is offline now: what is pending
    // or queued goes out again once the connection has come back.
    void ResendWhenOnline();
    // One look of the watch, every ConnectionWatchSeconds while unlocks are pending or answers
    // queued: once the connection has come back, the pending unlocks and then the queued answers;
    // online, the queued answers (after any pending unlocks) StoredAnswersRetrySeconds after
    // their last try, and the pending unlocks PendingUnlockRetrySeconds after theirs. Ends itself
    // when nothing waits.
    void WatchConnection();

  private:
    Platform::Routine ResendStoredAnswersApi(std::string jsonData,
                                             std::vector<std::shared_ptr<AnswerArray>> sent);
    // The queued answers' report, once the pending unlocks have been sent.
    void SendStoredAnswers();
    void EndResend(bool delivered);
    // The balance post that waited for a resend, once it has ended or waited long enough.
    void PostWaitingBalance();
    Platform::Routine PendingUnlocksApi(std::string jsonData, std::vector<std::string> packIds,
                                        std::function<void()> then);
    void ChangeCoins(int delta);

    Hooks hooks;

    // From a resend's start (its pending unlocks included) to its end, and who waits for it.
    bool answersResending = false;
    std::vector<std::function<void(bool)>> resendWaiters;
    // The balance post that waits for the resend in flight; later posts join it.
    std::function<void()> waitingPost;
    // Who waits for the end of the owner's next balance post.
    std::vector<std::function<void()>> balanceWaiters;
    // The report of the pending unlocks in flight, and who waits for its end.
    Platform::HttpClient::Request pendingUnlockWWW;
    std::vector<std::function<void()>> unlockWaiters;
    // What the watch goes by: the device was offline since the last resend, and when (loop
    // seconds) the pending unlocks and the queued answers were last tried.
    bool offlineSinceLastTry = false;
    double pendingLastTry = -1;
    double answersLastTry = -1;
};

}  // namespace QuizController
