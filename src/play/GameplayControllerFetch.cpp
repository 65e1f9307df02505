// Question lists from the server: a pack's list when it has no question file yet, and the starter
// packs' lists right after a fresh registration, so that the starter packs play without a
// connection from then on.
#include <utility>

#include "core/QuestionReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/UserData.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

namespace QuizController {

using Platform::Log;
using QuizCore::UserData;

namespace {

void HideLoading() {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
}

// Starts the post and hands the request back without waiting; both callers pass it to a routine
// that awaits it. The user id is read here, so a request carries the id held at the moment it is
// built.
Platform::HttpClient::Request PostQuestionList(const std::string& packageId) {
    Platform::HttpForm form;
    form.AddField("user_id", UserData::id).AddField("package_id", packageId);
    return ServerRequest::FormPost(APIConstant::Url(APIConstant::getPacksQuestionsUrl), form);
}

}  // namespace

// Needs a real pack in data: its package_id is read without a check. The reply is handled later,
// in WaitForQuestions, so nothing has been loaded yet when this returns.
void GameplayController::GetPackageQuestionsApi(
    const std::shared_ptr<QuizCore::PackageData>& data) {
    if (NetworkController::isDisconnect) {
        if (auto* modal = QuizView::ModalView::instance) {
            modal->DisplayModalView("Go online to download your pack.", "Okay", "", nullptr);
        }
        return;
    }
    Platform::StartRoutine(this, WaitForQuestions(PostQuestionList(data->package_id)),
                           "WaitForQuestions");
}

Platform::Routine GameplayController::WaitForQuestions(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    // The player tapped a pack: a list that does not come says why nothing opens.
    if (!request->Succeeded()) {
        HideLoading();
        Log::Error(request->Error());
        ShowNotOpened(request->Failure() == Platform::HttpFailure::Network
                          ? DownloadFailedMessage
                          : QuestionsNotLoadedMessage);
        co_return;
    }
    if (!ResponseGetQuestion(request->ResponseCode(), request->ResponseBody(), true))
        ShowNotOpened(QuestionsNotLoadedMessage);
}

// DefaultPacksDownload, the starter archives, is in GameplayControllerDownload.cpp.

void GameplayController::DownloadPackJson() {
    const auto index = static_cast<std::size_t>(downloadJsonIndex);
    // Both lists are used at the same position: the id asks for the questions here, and the name
    // tells ResponseJsonQuestion where to save them. With three ids and two names, index 2 stops
    // here. The sign is tested on the int itself, because the cast turns a negative value into a
    // huge one.
    if (downloadJsonIndex < 0 || index >= dumpPackgeID.size() || index >= dumpPackgeNames.size()) {
        return;
    }
    Platform::StartRoutine(this, WaitForStarterQuestions(PostQuestionList(dumpPackgeID[index])),
                           "WaitForStarterQuestions");
}

Platform::Routine GameplayController::WaitForStarterQuestions(
    Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        // The remaining lists are not fetched; their packs then load from the server on entry.
        HideLoading();
        Log::Error(request->Error());
        co_return;
    }
    ResponseJsonQuestion(request->ResponseBody());
}

void GameplayController::ResponseJsonQuestion(const std::string& response) {
    bool refused = false;
    const bool read = QuizCore::RunReader("ResponseJsonQuestion", [&] {
        const auto reply = ServerReply::Parse(response);
        if (!QuizCore::QuestionReader::ReadList(reply, defaultQuestionList)) {
            Log::Error(ServerReply::RefusalLine(reply));
            refused = true;
            return;
        }
        SaveFile::SaveDefaultQuizQuestion(
            dumpPackgeNames[static_cast<std::size_t>(downloadJsonIndex)], defaultQuestionList);
    });
    if (!read || refused) return;
    downloadJsonIndex += 1;
    if (static_cast<std::size_t>(downloadJsonIndex) < dumpPackgeNames.size()) DownloadPackJson();
}

}  // namespace QuizController
