// A pack's pictures: played from disk when they are all there, otherwise downloaded as one archive
// with the progress overlay, unpacked on a worker thread while the frames go on, paid for when the
// pack was locked, then reported as unlocked. Also the starter archives unpacked from the assets
// on the first run.
#include <system_error>
#include <utility>

#include "core/PackageData.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "play/DownloadProgressView.h"
#include "play/GameplayController.h"
#include "play/PackArchiveCheck.h"
#include "play/PurchaseJournal.h"
#include "ui/ModalView.h"

namespace QuizController {

using Platform::Log;
using QuizView::DownloadProgressView;

namespace {

void ShowProgress(float progress) {
    if (auto* overlay = DownloadProgressView::instance) overlay->ShowProgressDownloading(progress);
}

}  // namespace

void GameplayController::ShowNotOpened(const char* message) {
    if (auto* modal = QuizView::ModalView::instance) {
        modal->DisplayModalView(message, "Okay", "", nullptr);
    }
    packNotOpened.Invoke();
}

int GameplayController::CountTotalFiles(const std::filesystem::path& dir) {
    return static_cast<int>(Platform::Files::List(dir, ".jpg").size());
}

void GameplayController::DownloadPackage(const std::shared_ptr<QuizCore::PackageData>& data,
                                         int packageIndex, std::function<void()> action) {
    if (isDownloading) {
        // The overlay blocks the screens while a download runs; a second entry would share its
        // single slots.
        Log::Error("DownloadPackage: a download is already running");
        return;
    }
    getAllData = std::move(action);
    if (!data) return;
    // A slug that would leave the data directory, or take the place of one of the game's own
    // files, is refused here, before anything is made; the player hears why nothing opens.
    std::filesystem::path dir;
    if (!QuizCore::RunReader("DownloadPackage",
                             [&] { dir = SaveFile::NamedPath(data->package_slug); })) {
        ShowNotOpened(BadPackNameMessage);
        return;
    }
    if (!Platform::Files::MakeDirectories(dir)) {
        Log::Error("DownloadPackage: could not make " + dir.string());
    }
    const bool complete = CountTotalFiles(dir) == data->total_question;
    if (complete && PurchaseJournal::Find(QuizCore::UserData::id, data->package_id)) {
        // Paid for, not yet taken by the server: the report again, and never the price again.
        isDownloading = true;
        if (NetworkController::isDisconnect) {
            NotDelivered(data);
        } else {
            UnlockedSelectpackagePackageApi();
        }
        return;
    }
    if (packageIndex != 0 && complete) {
        GetPackageQuestions(data, packageIndex);
        return;
    }
    if (NetworkController::isDisconnect) {
        ShowNotOpened(OfflineDownloadMessage);
        return;
    }
    // The archive is named after the checked slug: package_name is display text.
    isDownloading = true;
    isPurchase = packageIndex == 0 && !IsPaidFor(*data);
    downloadRoutine = Platform::StartRoutine(
        this, DownloadZipFile(data->zip_path, data->package_slug, data), "DownloadZipFile");
}

Platform::Routine GameplayController::DownloadZipFile(std::string url, std::string filename,
                                                      std::shared_ptr<QuizCore::PackageData> pack) {
    if (auto* overlay = DownloadProgressView::instance) overlay->ShowPopUp();
    ShowProgress(0);
    const auto target = SaveFile::NamedPath(filename, ".zip");
    // Streamed into a part file that becomes the archive only once whole, so a stalled or failed
    // download leaves no file behind.
    auto request = Platform::HttpClient::Download(url, target);
    zipDownloadWWW = request;
    lastDownloadValue = 0;
    countDownloadSeconds = 0;
    progressRoutine =
        Platform::StartRoutine(this, DownloadingProgress(request), "DownloadingProgress");
    co_await Platform::WaitFor(*request);
    if (zipDownloadWWW == request) zipDownloadWWW.reset();
    Platform::StopRoutine(progressRoutine);
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        EndDownload(request->Failure() == Platform::HttpFailure::File ? NoRoomMessage
                                                                      : DownloadFailedMessage);
        co_return;
    }
    Platform::StartRoutine(this, DeCompressFile(filename + ".zip", std::move(pack)),
                           "DeCompressFile");
}

Platform::Routine GameplayController::DownloadingProgress(Platform::HttpClient::Request req) {
    while (!req->IsDone()) {
        // A stall is judged by the bytes: an archive sent without its length has no percent.
        CheckDownloadProgress(req->BytesReceived());
        if (req->IsDone()) co_return;  // the stall check ended it
        if (req->ExpectedLength() > 0 || req->BytesReceived() == 0) {
            ShowProgress(static_cast<float>(req->DownloadProgress()));
        } else if (auto* overlay = DownloadProgressView::instance) {
            overlay->ShowBytesDownloading(req->BytesReceived());
        }
        co_await Platform::WaitForSeconds(ProgressCheckSeconds);
    }
}

void GameplayController::CheckDownloadProgress(std::uint64_t received) {
    if (received != lastDownloadValue) {
        lastDownloadValue = received;
        countDownloadSeconds = 0;
        return;
    }
    countDownloadSeconds += 1;
    if (countDownloadSeconds <= StallCheckLimit) return;
    Log::Error("Download stalled: no progress in " + std::to_string(StallCheckLimit + 1) +
               " checks");
    Platform::StopRoutine(downloadRoutine);
    // Disposing removes the part file; the routine of this very check ends on its own.
    if (auto request = std::exchange(zipDownloadWWW, nullptr)) request->Dispose();
    EndDownload(DownloadFailedMessage);
}

void GameplayController::EndDownload(const char* message) {
    isDownloading = false;
    if (auto* overlay = DownloadProgressView::instance) overlay->DismissPopUp();
    ShowNotOpened(message);
}

Platform::Routine GameplayController::DeCompressFile(std::string fileName,
                                                     std::shared_ptr<QuizCore::PackageData> pack) {
    co_await Platform::WaitForSeconds(UnpackDelaySeconds);
    const auto archive = SaveFile::InDataDir(fileName);
    if (!pack || !SaveFile::IsSafeName(pack->package_slug) ||
        SaveFile::IsGameFileName(pack->package_slug)) {
        Log::Error("DeCompressFile: no pack to unpack " + fileName + " into");
        std::error_code ec;
        std::filesystem::remove(archive, ec);
        EndDownload(UnpackFailedMessage);
        co_return;
    }
    // The archive is looked at before anything is unpacked or paid: a pack short of a picture,
    // or with one too many, would be paid for and then downloaded and paid for again.
    auto check = PackArchiveCheck::Start(archive, pack->total_question);
    archiveCheck = check;
    co_await Platform::WaitFor(*check);
    archiveCheck.reset();
    if (!check->Outcome().ok) {
        Log::Error("DeCompressFile: " + fileName + ": " + check->Outcome().error);
        std::error_code ec;
        std::filesystem::remove(archive, ec);
        EndDownload(UnpackFailedMessage);
        co_return;
    }
    // The frames go on while the worker unpacks; nothing of the pack changes before it is done.
    auto job = Platform::ZipExtractor::StartExtract(
        archive, SaveFile::InDataDir(pack->package_slug), true,
        Platform::ZipExtractor::Limits::ForPack(pack->total_question));
    unpacking = job;
    co_await Platform::WaitFor(*job);
    unpacking.reset();
    if (!job->Outcome().ok) {
        // The pack's directory is as it was and no coins are taken.
        Log::Error("DeCompressFile: " + job->Outcome().error);
        EndDownload(UnpackFailedMessage);
        co_return;
    }
    ShowProgress(1);
    if (std::exchange(isPurchase, false) && !IsPaidFor(*pack) && !TakePrice(*pack)) {
        // No journal, no purchase: the pictures stay, the coins too.
        EndDownload(UnpackFailedMessage);
        co_return;
    }
    UnlockedSelectpackagePackageApi();
}

void GameplayController::SweepLeftovers() {
    // What a killed run left: archives and their part files, and the extractor's directories.
    // Nothing is downloading or unpacking before the first frame, so none of them is in use.
    const auto dir = Platform::Files::DataDir();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool archive = name.ends_with(".zip") || name.ends_with(".zip.part");
        const bool unpack = name.starts_with(".unpack-");
        if (!archive && !unpack) continue;
        std::error_code removed;
        std::filesystem::remove_all(it->path(), removed);
        if (removed) {
            Log::Error("SweepLeftovers: " + name + ": " + removed.message());
        } else {
            Log::Info("SweepLeftovers: removed " + name);
        }
    }
}

// ---- The starter archives -----------------------------------------------------------------

void GameplayController::DefaultPacksDownload() {
    downloadPackIndex = 0;
    downloadJsonIndex = 0;
    if (dumpPackgeNames.empty()) return;
    Platform::StartRoutine(this, getFilePaths(dumpPackgeNames.front()), "getFilePaths");
}

Platform::Routine GameplayController::getFilePaths(std::string fileName) {
    co_await Platform::WaitForSeconds(UnpackDelaySeconds);
    if (!SaveFile::IsSafeName(fileName) || SaveFile::IsGameFileName(fileName)) {
        Log::Error("getFilePaths: refused the starter name \"" + fileName + "\"");
        co_return;
    }
    Platform::Files::MakeDirectories(SaveFile::InDataDir(fileName));
    const auto source = Platform::Files::AssetsDir() / StarterAssetsDir / (fileName + ".zip");
    auto request = Platform::HttpClient::Download(Platform::HttpClient::FileUrl(source),
                                                  SaveFile::InDataDir(fileName + ".zip"));
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        // The remaining starter archives are not unpacked.
        Log::Error(request->Error());
        co_return;
    }
    Platform::StartRoutine(this, DeCompressDefault(fileName + ".zip"), "DeCompressDefault");
}

Platform::Routine GameplayController::DeCompressDefault(std::string fileName) {
    // A starter archive holds its pack's directory; only that directory is filled from it.
    const std::string slug = fileName.substr(0, fileName.size() - std::string_view(".zip").size());
    auto job = Platform::ZipExtractor::StartExtract(SaveFile::InDataDir(fileName),
                                                    SaveFile::InDataDir(slug), true,
                                                    Platform::ZipExtractor::Limits{}, slug);
    co_await Platform::WaitFor(*job);
    if (!job->Outcome().ok) {
        // That pack then downloads like any other when it is opened; the chain goes on.
        Log::Error("DeCompressDefault: " + job->Outcome().error);
    }
    co_await Platform::WaitForSeconds(UnpackDelaySeconds);
    downloadPackIndex += 1;
    if (static_cast<std::size_t>(downloadPackIndex) < dumpPackgeNames.size()) {
        Platform::StartRoutine(
            this, getFilePaths(dumpPackgeNames[static_cast<std::size_t>(downloadPackIndex)]),
            "getFilePaths");
    }
}

}  // namespace QuizController
