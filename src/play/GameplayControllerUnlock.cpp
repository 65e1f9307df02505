// The unlock report after a pack has been unpacked, and what opens the pack once the server has
// taken it. A purchase is in the purchase journal before its price is taken and stays there
// until the server has taken its unlock, so it is sent again (the connection back, the next
// start, the next opening of the pack) and never paid twice. The connection watch that sends it
// again sends the queued answers after it too.
#include <algorithm>
#include <optional>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/PackageListData.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/StoreUserQuestion.h"
#include "core/UnlockPackageList.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"
#include "play/PurchaseJournal.h"
#include "ui/ModalView.h"

namespace QuizController {

using Platform::Log;
using QuizCore::UserData;
using QuizCore::UserGameData;

namespace {

// What the server said of an unlock report: whether it took it, and the packs it refused for
// good (unknown or withdrawn) while storing the others.
struct Verdict {
    bool accepted = false;
    std::vector<std::string> refused;
};

// Taken only when the transfer succeeded and the reply says ResultCode 1: a refused report would
// lose a purchase already paid for.
Verdict Judge(const Platform::HttpRequest& request, std::string_view what) {
    Verdict verdict;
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

bool Refused(const Verdict& verdict, std::string_view packId) {
    return std::find(verdict.refused.begin(), verdict.refused.end(), packId) !=
           verdict.refused.end();
}

// The report body of these entries under the current user; empty when there is no user id to
// send yet.
std::string ReportBody(const std::vector<PurchaseJournal::Entry>& entries) {
    std::string body;
    QuizCore::RunReader("UnlockReport", [&] {
        UnlockPackageList report;
        for (const auto& entry : entries) report.unlock_packages.push_back(entry.unlock);
        body = QuizCore::JsonWriter::Write(report);
    });
    return body;
}

}  // namespace

bool GameplayController::IsPaidFor(const QuizCore::PackageData& pack) {
    return pack.is_unlocked != 0 || PurchaseJournal::Find(UserData::id, pack.package_id);
}

bool GameplayController::PlayableFromDisk(const QuizCore::PackageData& pack) {
    if (!SaveFile::IsSafeName(pack.package_slug) || SaveFile::IsGameFileName(pack.package_slug))
        return false;
    return Platform::Files::Exists(SaveFile::InDataDir(pack.package_slug + ".json")) &&
           CountTotalFiles(SaveFile::InDataDir(pack.package_slug)) == pack.total_question;
}

bool GameplayController::TakePrice(const QuizCore::PackageData& pack) {
    PurchaseJournal::Entry entry;
    entry.unlock = UnlockedPackage::FromPackage(pack);
    entry.userId = UserData::id;
    entry.price = pack.package_price;
    entry.coinsBefore = UserData::coins;
    entry.charged = false;
    // Written and synced before the balance changes: a kill from here on leaves a purchase the
    // next start completes, never a price taken for nothing.
    if (!PurchaseJournal::Keep(entry)) return false;
    UpdateCoins(-pack.package_price);
    QuizCore::RunReader("TakePrice", [] { SaveFile::SaveUserData(); });
    entry.charged = true;
    PurchaseJournal::Keep(entry);
    PostGameCoins();
    return true;
}

void GameplayController::SettleJournal() {
    // A kill between the journal's entry and user.json's balance leaves an entry not marked
    // charged: the balance tells which of the two writes landed.
    auto entries = PurchaseJournal::Read(UserData::id);
    bool changed = false;
    for (auto& entry : entries) {
        if (entry.charged || entry.userId != UserData::id) continue;
        if (UserData::coins == entry.coinsBefore && entry.price != 0) {
            Log::Info("PendingUnlocks: the price of pack " + entry.unlock->package_id +
                      " is taken now");
            UpdateCoins(-entry.price);
            QuizCore::RunReader("SettleJournal", [] { SaveFile::SaveUserData(); });
        }
        entry.charged = true;
        changed = true;
    }
    if (changed) PurchaseJournal::Write(entries);
}

bool GameplayController::GiveBackRefused(const std::vector<std::string>& packIds) {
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
    UpdateCoins(refund);
    QuizCore::RunReader("GiveBackRefused", [] { SaveFile::SaveUserData(); });
    return true;
}

void GameplayController::KeepUnpaidReport(const QuizCore::PackageData& pack) {
    if (PurchaseJournal::Find(UserData::id, pack.package_id)) return;
    // An owned pack downloaded again: nothing was paid now, but the server may not have it yet.
    PurchaseJournal::Entry entry;
    entry.unlock = UnlockedPackage::FromPackage(pack);
    entry.userId = UserData::id;
    PurchaseJournal::Keep(entry);
}

void GameplayController::UnlockedSelectpackagePackageApi() {
    const auto pack = UserGameData::currentPackage;
    if (!pack) {
        Log::Error("UnlockedSelectpackagePackageApi: no current pack");
        isDownloading = false;
        return;
    }
    PurchaseJournal::Entry entry;
    entry.unlock = UnlockedPackage::FromPackage(*pack);
    std::string body = ReportBody({entry});
    if (body.empty()) {
        // No user id to send yet: the unlock waits with the others.
        KeepUnpaidReport(*pack);
        NotDelivered(pack);
        return;
    }
    Platform::StartRoutine(this, UnlockedPackageApi(std::move(body)), "UnlockedPackageApi");
}

void GameplayController::NotDelivered(const std::shared_ptr<QuizCore::PackageData>& pack) {
    pendingLastTry = Platform::Loop::Current().Time();
    ResendWhenOnline();
    // A pack paid for whose pictures and questions are on disk is the player's to play now.
    const bool onDisk = pack && PlayableFromDisk(*pack);
    if (onDisk) {
        Platform::StartRoutine(this, OpenFromDisk(pack), "LoadUnlockedQuestions");
        return;
    }
    EndDownload(PendingUnlockMessage);
}

Platform::Routine GameplayController::OpenFromDisk(std::shared_ptr<QuizCore::PackageData> pack) {
    co_await LoadUnlockedQuestions(pack);
    if (!zipDownloadWWW) isDownloading = false;
}

Platform::Routine GameplayController::UnlockedPackageApi(std::string jsonData) {
    auto request =
        ServerRequest::JsonAscii(APIConstant::Url(APIConstant::unlockPackageUrl), jsonData);
    co_await Platform::WaitFor(*request);
    const auto pack = UserGameData::currentPackage;
    const Verdict verdict = Judge(*request, "UnlockedPackageApi");
    if (!verdict.accepted) {
        if (pack) KeepUnpaidReport(*pack);
        NotDelivered(pack);
        co_return;
    }
    if (pack && Refused(verdict, pack->package_id)) {
        if (GiveBackRefused({pack->package_id})) PostGameCoins();
        EndDownload(PackRefusedMessage);
        co_return;
    }
    if (pack) PurchaseJournal::Remove(UserData::id, {pack->package_id});
    if (pack && QuizPacksController::instace) QuizPacksController::instace->MovePackge(pack);
    if (pack) co_await LoadUnlockedQuestions(pack);
    // A missing picture may have started the pack's archive again: that chain ends it.
    if (!zipDownloadWWW) isDownloading = false;
}
Platform::Routine GameplayController::LoadUnlockedQuestions(
    std::shared_ptr<QuizCore::PackageData> pack) {
    // The list is handed to the reply handler with the continuation wrapped, to learn whether it
    // opened the pack; without that the overlay would stay at 100% for good.
    bool opened = false;
    const auto hand = [&](long code, const std::string& text, bool isSave) {
        auto continuation = getAllData;
        getAllData = [&opened, continuation] {
            opened = true;
            if (continuation) continuation();
        };
        const bool taken = ResponseGetQuestion(code, text, isSave);
        getAllData = std::move(continuation);
        return taken;
    };
    std::optional<std::string> file;
    QuizCore::RunReader("LoadUnlockedQuestions", [&] {
        file = Platform::Files::ReadAll(SaveFile::NamedPath(pack->package_slug, ".json"));
    });
    // Only a missing connection is worth waiting for; a list refused, failed by the server or
    // unreadable is told as such, since going online again would change nothing.
    const char* notOpened = QuestionsNotLoadedMessage;
    if (file) {
        hand(0, *file, false);
    } else if (NetworkController::isDisconnect) {
        notOpened = PendingUnlockMessage;
    } else {
        Platform::HttpForm form;
        form.AddField("user_id", QuizCore::UserData::id).AddField("package_id", pack->package_id);
        auto request =
            ServerRequest::FormPost(APIConstant::Url(APIConstant::getPacksQuestionsUrl), form);
        co_await Platform::WaitFor(*request);
        if (request->Succeeded()) {
            hand(request->ResponseCode(), request->ResponseBody(), true);
        } else {
            Log::Error(request->Error());
            if (request->Failure() == Platform::HttpFailure::Network)
                notOpened = PendingUnlockMessage;
        }
    }
    // The server knows the pack is the player's: it opens from the started packs later.
    if (!opened && !std::exchange(listTakenByRepair, false)) EndDownload(notOpened);
}

// ---- Pending unlocks ------------------------------------------------------------------------

std::size_t GameplayController::PendingUnlockCount() {
    return PurchaseJournal::Count();
}

void GameplayController::SendPendingUnlocks(std::function<void()> then) {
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
    std::string body = ReportBody(pending);
    if (body.empty()) return run();
    std::vector<std::string> ids;
    for (const auto& entry : pending) ids.push_back(entry.unlock->package_id);
    Platform::StartRoutine(this,
                           PendingUnlocksApi(std::move(body), std::move(ids), std::move(then)),
                           "PendingUnlocksApi");
}

Platform::Routine GameplayController::PendingUnlocksApi(std::string jsonData,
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
    const Verdict verdict = Judge(*request, "PendingUnlocksApi");
    if (verdict.accepted && userId == UserData::id) {
        std::vector<std::string> delivered;
        for (const std::string& id : packIds)
            if (!Refused(verdict, id)) delivered.push_back(id);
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
        if (paid || refunded) PostGameCoins();
        if (auto* packs = QuizPacksController::instace) {
            for (const std::string& id : delivered) {
                auto& all = QuizCore::PackageListData::allPackageList;
                const auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) {
                    return p && p->package_id == id;
                });
                if (at != all.end()) packs->MovePackge(*at);
            }
        }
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

// ---- The connection watch -------------------------------------------------------------------

void GameplayController::ResendWhenOnline() {
    if (NetworkController::isDisconnect) offlineSinceLastTry = true;
    if (Platform::IsInvoking(this, "WatchConnection")) return;
    Platform::InvokeRepeating(this, "WatchConnection", ConnectionWatchSeconds,
                              ConnectionWatchSeconds, [this] { WatchConnection(); });
}

void GameplayController::WatchConnection() {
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
