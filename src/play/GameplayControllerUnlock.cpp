// The unlock report after a pack has been unpacked, and what opens the pack once the server has
// taken it. A report that does not get through after the price was taken is kept as a pending
// unlock and sent again (the connection back, the next start), so a purchase is never lost. The
// connection watch that sends it again sends the queued answers after it too.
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
#include "platform/Files.h"
#include "platform/HttpForm.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "play/GameplayController.h"

namespace QuizController {

using Platform::Log;
using QuizCore::UserGameData;

namespace {

using Entries = std::vector<std::shared_ptr<UnlockedPackage>>;

Platform::Files::Path PendingPath() {
    return SaveFile::InDataDir(GameplayController::PendingUnlockFile);
}

// The unlock_packages of a report body or of the pending file.
Entries ReadEntries(const std::string& text) {
    Entries entries;
    const auto tree = QuizCore::JsonReader::Parse(text);
    QuizCore::JsonReader::ForEachObject(tree, "unlock_packages", [&](const nlohmann::json& e) {
        auto entry = std::make_shared<UnlockedPackage>();
        entry->package_id = QuizCore::JsonReader::Text(e, "package_id");
        entry->total_question = QuizCore::JsonReader::Text(e, "total_question");
        entry->total_attemping = QuizCore::JsonReader::Text(e, "total_attemping");
        entry->percentage = QuizCore::JsonReader::Text(e, "percentage");
        entry->hint_coin = QuizCore::JsonReader::Text(e, "hint_coin");
        entry->unlocked_on = QuizCore::JsonReader::Text(e, "unlocked_on");
        entries.push_back(std::move(entry));
    });
    return entries;
}

Entries ReadPending() {
    Entries entries;
    const auto text = Platform::Files::ReadAll(PendingPath());
    if (!text) return entries;
    QuizCore::RunReader("PendingUnlocks", [&] { entries = ReadEntries(*text); });
    return entries;
}

void WritePending(const Entries& entries) {
    if (entries.empty()) {
        Platform::Files::Delete(PendingPath());
        return;
    }
    QuizCore::JsonWriter::Json tree = QuizCore::JsonWriter::Json::object();
    tree["unlock_packages"] = QuizCore::JsonWriter::List(entries);
    if (!Platform::Files::WriteAtomic(PendingPath(), QuizCore::JsonWriter::Text(tree))) {
        Log::Error("PendingUnlocks: could not write " + PendingPath().string());
    }
}

// Adds the report's packs to the pending file; a pack already there keeps one entry, the newer.
void KeepPending(const std::string& reportBody) {
    Entries pending = ReadPending();
    Entries fresh;
    if (!QuizCore::RunReader("PendingUnlocks", [&] { fresh = ReadEntries(reportBody); })) return;
    for (const auto& entry : fresh) {
        std::erase_if(pending, [&](const auto& p) { return p->package_id == entry->package_id; });
        pending.push_back(entry);
    }
    WritePending(pending);
    Log::Info("PendingUnlocks: " + std::to_string(pending.size()) + " kept for later");
}

// Taken only when the transfer succeeded and the reply says ResultCode 1: a refused report would
// lose a purchase already paid for.
bool Accepted(const Platform::HttpRequest& request, std::string_view what) {
    if (!request.Succeeded()) {
        Log::Error(std::string(what) + ": " + request.Error());
        return false;
    }
    bool accepted = false;
    QuizCore::RunReader(what, [&] {
        const auto reply = ServerReply::Parse(request.ResponseBody());
        accepted = ServerReply::IsSuccess(reply);
        if (!accepted) Log::Error(ServerReply::RefusalLine(reply));
    });
    return accepted;
}

}  // namespace

void GameplayController::UnlockedSelectpackagePackageApi() {
    const auto pack = UserGameData::currentPackage;
    if (!pack) {
        Log::Error("UnlockedSelectpackagePackageApi: no current pack");
        isDownloading = false;
        return;
    }
    const auto entry = UnlockedPackage::FromPackage(*pack);
    std::string body;
    const bool built = QuizCore::RunReader("UnlockedSelectpackagePackageApi", [&] {
        UnlockPackageList report;
        report.unlock_packages.push_back(entry);
        body = QuizCore::JsonWriter::Write(report);
    });
    if (!built) {
        // No user id to send yet: the unlock waits with the others.
        QuizCore::JsonWriter::Json tree = QuizCore::JsonWriter::Json::object();
        tree["unlock_packages"] = QuizCore::JsonWriter::List(Entries{entry});
        KeepPending(QuizCore::JsonWriter::Text(tree));
        EndDownload(PendingUnlockMessage);
        pendingLastTry = Platform::Loop::Current().Time();
        ResendWhenOnline();
        return;
    }
    Platform::StartRoutine(this, UnlockedPackageApi(std::move(body)), "UnlockedPackageApi");
}

Platform::Routine GameplayController::UnlockedPackageApi(std::string jsonData) {
    auto request =
        ServerRequest::JsonAscii(APIConstant::Url(APIConstant::unlockPackageUrl), jsonData);
    co_await Platform::WaitFor(*request);
    const auto pack = UserGameData::currentPackage;
    if (!Accepted(*request, "UnlockedPackageApi")) {
        KeepPending(jsonData);
        EndDownload(PendingUnlockMessage);
        pendingLastTry = Platform::Loop::Current().Time();
        ResendWhenOnline();
        co_return;
    }
    if (pack && QuizPacksController::instace) QuizPacksController::instace->MovePackge(pack);
    if (pack) co_await LoadUnlockedQuestions(pack);
    isDownloading = false;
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
        ResponseGetQuestion(code, text, isSave);
        getAllData = std::move(continuation);
    };
    std::optional<std::string> file;
    QuizCore::RunReader("LoadUnlockedQuestions", [&] {
        file = Platform::Files::ReadAll(SaveFile::NamedPath(pack->package_slug, ".json"));
    });
    if (file) {
        hand(0, *file, false);
    } else if (!NetworkController::isDisconnect) {
        Platform::HttpForm form;
        form.AddField("user_id", QuizCore::UserData::id).AddField("package_id", pack->package_id);
        auto request =
            ServerRequest::FormPost(APIConstant::Url(APIConstant::getPacksQuestionsUrl), form);
        co_await Platform::WaitFor(*request);
        if (request->Succeeded()) {
            hand(request->ResponseCode(), request->ResponseBody(), true);
        } else {
            Log::Error(request->Error());
        }
    }
    if (!opened) {
        // The server knows the pack is the player's; it opens from the pack list once online.
        EndDownload(PendingUnlockMessage);
    }
}

// ---- Pending unlocks ------------------------------------------------------------------------

std::size_t GameplayController::PendingUnlockCount() {
    return ReadPending().size();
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
    const Entries pending = ReadPending();
    if (pending.empty()) return run();
    if (NetworkController::isDisconnect) {
        ResendWhenOnline();
        return run();
    }
    std::string body;
    std::vector<std::string> ids;
    const bool built = QuizCore::RunReader("SendPendingUnlocks", [&] {
        UnlockPackageList report;  // the user signed in now, whoever paid
        report.unlock_packages = pending;
        body = QuizCore::JsonWriter::Write(report);
    });
    if (!built) return run();
    for (const auto& entry : pending) ids.push_back(entry->package_id);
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
    // The start-up waits for this report, so it gets a limit the single report does not have.
    Platform::Invoke(this, "PendingUnlockTimeout", PendingUnlockTimeoutSeconds,
                     [request] { request->Dispose(); });
    co_await Platform::WaitFor(*request);
    Platform::CancelInvoke(this, "PendingUnlockTimeout");
    if (pendingUnlockWWW == request) pendingUnlockWWW.reset();
    if (Accepted(*request, "PendingUnlocksApi")) {
        // Unlocks kept meanwhile stay for the next report.
        Entries rest = ReadPending();
        std::erase_if(rest, [&](const auto& entry) {
            return std::find(packIds.begin(), packIds.end(), entry->package_id) != packIds.end();
        });
        WritePending(rest);
        Log::Info("PendingUnlocks: " + std::to_string(packIds.size()) + " delivered");
        if (auto* packs = QuizPacksController::instace) {
            for (const std::string& id : packIds) {
                auto& all = QuizCore::PackageListData::allPackageList;
                const auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) {
                    return p && p->package_id == id;
                });
                if (at != all.end()) packs->MovePackge(*at);
            }
        }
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
    const bool unlocks = PendingUnlockCount() > 0;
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
