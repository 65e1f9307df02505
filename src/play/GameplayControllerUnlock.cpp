// The unlock report after a pack has been unpacked, and what opens the pack once the server has
// taken it. A purchase is in the purchase journal before its price is taken and stays there
// until the server has taken its unlock, so it is sent again (the connection back, the next
// start, the next opening of the pack: the outbox, SyncOutbox) and never paid twice.
#include <optional>
#include <utility>

#include "catalogue/QuizPacksController.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UnlockPackageList.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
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
    std::string body = SyncOutbox::UnlockReportBody({entry});
    if (body.empty()) {
        // No user id to send yet: the unlock waits with the others.
        KeepUnpaidReport(*pack);
        NotDelivered(pack);
        return;
    }
    Platform::StartRoutine(this, UnlockedPackageApi(std::move(body)), "UnlockedPackageApi");
}

void GameplayController::NotDelivered(const std::shared_ptr<QuizCore::PackageData>& pack) {
    outbox.UnlockNotDelivered();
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
    const auto verdict = SyncOutbox::JudgeUnlockReport(*request, "UnlockedPackageApi");
    if (!verdict.accepted) {
        if (pack) KeepUnpaidReport(*pack);
        NotDelivered(pack);
        co_return;
    }
    if (pack && verdict.Refused(pack->package_id)) {
        if (outbox.GiveBackRefused({pack->package_id})) PostGameCoins();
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

}  // namespace QuizController
