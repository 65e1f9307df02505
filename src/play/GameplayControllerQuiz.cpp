// The quiz of the day: one picture question a day chosen by the server, fetched on the player's
// request, played on the game screen without a pack, and paid for once the server has taken the
// answer. Nothing of it is written into a pack's files.
#include <optional>
#include <utility>

#include "board/GameSceneView.h"
#include "core/JsonReader.h"
#include "core/QuestionReader.h"
#include "core/QuizOfTheDay.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AudioController.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpForm.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Prefs.h"
#include "play/GameplayController.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

namespace QuizController {

using Platform::Log;
using QuizCore::QuizOfTheDay;
using QuizCore::UserData;
using QuizCore::UserGameData;

namespace {

void HideLoading() {
    if (LoadingManager::instance) LoadingManager::instance->EnableLoading(false);
}

void ShowDialog(const std::string& text) {
    if (auto* modal = QuizView::ModalView::instance) {
        modal->DisplayModalView(text, "Okay", "", nullptr);
    }
}

}  // namespace

// --- the fetch -----------------------------------------------------------------------------

void GameplayController::GetQuizOfTheDayData(std::function<void(bool, std::string)> action) {
    // Kept in a member because the reply arrives long after this call returns; a second call
    // replaces the first one's callback. When offline, the callback runs before this function
    // returns.
    OnQuizOfDay = std::move(action);
    if (NetworkController::isDisconnect) {
        if (OnQuizOfDay) OnQuizOfDay(false, NoInternetMessage);
        return;
    }
    Platform::HttpForm form;
    form.AddField("user_id", UserData::id);
    quizOfDayWWW = ServerRequest::FormPost(APIConstant::Url(APIConstant::quizOfTheDayUrl), form);
    Platform::StartRoutine(this, QuizOfDayApi(quizOfDayWWW), "QuizOfDayApi");
}

Platform::Routine GameplayController::QuizOfDayApi(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    // The routine holds its own reference to the request, so the reply can still be read below
    // after the member has been cleared.
    quizOfDayWWW = nullptr;
    if (!request->Succeeded()) {
        HideLoading();
        Log::Error(request->Error());
        co_return;
    }
    ResponseQuizDay(request->ResponseBody());
}

void GameplayController::ResponseQuizDay(const std::string& response) {
    Log::Info(response);
    bool ok = false;
    std::string message;
    const bool read = QuizCore::RunReader("ResponseQuizDay", [&] {
        using QuizCore::JsonReader;
        const auto reply = ServerReply::Parse(response);
        message = JsonReader::Message(reply);
        if (!ServerReply::IsSuccess(reply)) return;
        auto question =
            QuizCore::QuestionReader::ReadQuizOfTheDay(JsonReader::Object(reply, "data"));
        QuizOfTheDay::todayQuiz = question;
        QuizOfTheDay::packageQuestionList.push_back(std::move(question));
        ok = true;
    });
    if (!read) return;
    // A report whose reply was lost (in this run or before a restart) goes again now.
    if (ok) ResendQuizReport();
    if (OnQuizOfDay) OnQuizOfDay(ok, ok ? "play" : message);
}

// Belongs after a successful fetch: it shows whatever ResponseQuizDay last stored in todayQuiz.
void GameplayController::ShowQuizOfDayQuestion() {
    updateAns.Invoke(true);
    if (gameSceneView) gameSceneView->SetCharater(QuizOfTheDay::todayQuiz);
}

// --- judging and the report ----------------------------------------------------------------

void GameplayController::CheckQuizOfDayAnswer(const std::string& str) {
    const auto& today = QuizOfTheDay::todayQuiz;
    // The match is exact, so letter case and spaces count. With no quiz loaded, any text takes the
    // wrong-answer path below.
    if (today && str == today->answer) {
        if (gameSceneView) {
            gameSceneView->DisableHintsButtons();
            // Taps stay off while the report is on its way. Being offline, a failed transfer and a
            // refusal by the server each turn them on again, so a new exit from the report has to
            // consider the input too.
            SetInput(false);
            gameSceneView->AnswerTrue();
        }
        resetGame.Invoke();
        if (AudioController::instance) AudioController::instance->CorrectAnswerSound();
        // The dialog's coin pays nothing of its own here: the quiz's reward is paid by the report.
        UserGameData::totalWinReward = 0;
        QuizGamePost();
        return;
    }
    // The wrong answer is handled after a delay, so this function returns with the board's input
    // not yet touched.
    Platform::Invoke(this, "WrongAnswer", WrongAnswerDelay, [this] { WrongAnswer(); });
}

void GameplayController::QuizGamePost() {
    if (NetworkController::isDisconnect) {
        // The board takes taps again, so the answer can be sent once the connection is back.
        SetInput(true);
        ShowDialog("Check your internet connection");
        return;
    }
    if (!QuizOfTheDay::todayQuiz) {
        Log::Error("QuizGamePost: there is no quiz of the day to report");
        return;
    }
    // Journalled before it goes: should the reply be lost the report is sent again, and only
    // the yes to a journalled report pays.
    Platform::Prefs::SetString(QuizOfDayReportKey,
                               UserData::id + ":" + QuizOfTheDay::todayQuiz->question_id);
    if (quizAnswerWWW) return;  // the one on its way answers for this one too
    ResendQuizReport();
}

bool GameplayController::ResendQuizReport() {
    const std::string journal = Platform::Prefs::GetString(QuizOfDayReportKey);
    const auto colon = journal.find(':');
    if (colon == std::string::npos) return false;
    if (journal.substr(0, colon) != UserData::id) {
        // Another user's: that user was signed out or merged into an account since.
        Log::Info("QuizGamePost: a report of user " + journal.substr(0, colon) + " is dropped");
        Platform::Prefs::DeleteKey(QuizOfDayReportKey);
        return false;
    }
    if (quizAnswerWWW || NetworkController::isDisconnect) return true;
    Platform::HttpForm form;
    form.AddField("user_id", UserData::id).AddField("question_id", journal.substr(colon + 1));
    quizAnswerWWW = ServerRequest::FormPost(APIConstant::Url(APIConstant::quizDayAnswerUrl), form);
    Platform::StartRoutine(this, QuizGamePostApi(quizAnswerWWW), "QuizGamePostApi");
    return true;
}

Platform::Routine GameplayController::QuizGamePostApi(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    quizAnswerWWW = nullptr;
    if (!request->Succeeded()) {
        HideLoading();
        Log::Error(request->Error());
        // Left with its input off the board could not even be left.
        SetInput(true);
        // The server may have stored it all the same: it goes again until a reply comes.
        if (!Platform::IsInvoking(this, "ResendQuizReport"))
            Platform::InvokeRepeating(this, "ResendQuizReport", QuizReportRetrySeconds,
                                      QuizReportRetrySeconds, [this] {
                                          if (!ResendQuizReport())
                                              Platform::CancelInvoke(this, "ResendQuizReport");
                                      });
        co_return;
    }
    Platform::CancelInvoke(this, "ResendQuizReport");
    ResponseQuizAnswer(request->ResponseBody());
}

void GameplayController::ResponseQuizAnswer(const std::string& response) {
    Log::Info(response);
    std::optional<std::string> refusal;
    std::optional<int> repliedReward;
    std::string answeredDay;
    const bool read = QuizCore::RunReader("ResponseQuizAnswer", [&] {
        using QuizCore::JsonReader;
        const auto reply = ServerReply::Parse(response);
        if (!ServerReply::IsSuccess(reply)) {
            refusal = JsonReader::Message(reply);
            return;
        }
        if (JsonReader::Has(reply, "reward_point"))
            repliedReward = JsonReader::Int(reply, "reward_point");
        if (JsonReader::Has(reply, "answered_day"))
            answeredDay = std::to_string(JsonReader::Int(reply, "answered_day"));
    });
    // Unreadable: the report stays journalled and goes again with the next fetch.
    if (!read) return;
    const std::string journal = Platform::Prefs::GetString(QuizOfDayReportKey);
    // A refusal is the server's last word on the report, and a yes is paid now: either way it
    // is not sent again.
    Platform::Prefs::DeleteKey(QuizOfDayReportKey);
    if (refusal) {
        // Already answered today, or no longer today's question: the player is told and can
        // leave the board, which would otherwise stay without input.
        Log::Error("Error : " + *refusal);
        SetInput(true);
        ShowDialog(*refusal);
        return;
    }
    const auto colon = journal.find(':');
    if (colon == std::string::npos || journal.substr(0, colon) != UserData::id) {
        Log::Info("QuizGamePost: a yes to no report of this user's");
        SetInput(true);
        return;
    }
    const std::string questionId = journal.substr(colon + 1);
    const std::string paid = journal + ":" + answeredDay;
    if (Platform::Prefs::GetString(QuizOfDayPaidKey) == paid) {
        // The yes to a report already paid for (sent again from a second board, say).
        Log::Info("QuizGamePost: the reward of question " + questionId + " is paid already");
        SetInput(true);
        return;
    }
    const auto& today = QuizOfTheDay::todayQuiz;
    const bool todays = today && today->question_id == questionId;
    if (todays && !quizServerToday.empty()) {
        Platform::Prefs::SetString(QuizOfDaySolvedKey, quizServerToday);
    }
    // The question's own amount; for a report sent again after a restart, the server's.
    std::string amount = todays ? today->level : "";
    if (amount.empty() && repliedReward) amount = std::to_string(*repliedReward);
    // The answer check turned the board's input off; the dialog's button and the back key need it,
    // as at the end of a pack.
    SetInput(true);
    int reward = 0;
    if (!QuizCore::RunReader("QuizGamePost", [&] {
            reward = QuizCore::JsonReader::ParseInt(amount, "reward_point");
        }))
        return;
    const std::string text = QuizCore::Tr(QuizOfDayCompleteText) + amount + QuizCore::Tr(" coins");
    if (gameSceneView && UserGameData::isQuizOfDayPlay && todays) {
        gameSceneView->ShowGameOver(text);
    } else {
        // Sent again after the player had left the board.
        ShowDialog(text);
    }
    UpdateCoins(reward);
    // Kept before the balance post goes: a kill now still finds the reward in user.json.
    QuizCore::RunReader("QuizGamePost", [] { SaveFile::SaveUserData(); });
    Platform::Prefs::SetString(QuizOfDayPaidKey, paid);
    PostGameCoins();
}

// --- the server's day, for the pack list's mark ---------------------------------------------

void GameplayController::RefreshQuizOfDayMark(std::function<void(bool)> marked) {
    // The callback is not called when offline, nor after a failed or unusable reply, so the caller
    // must already show a sensible mark.
    if (NetworkController::isDisconnect) return;
    Platform::StartRoutine(
        this,
        QuizOfDayMarkApi(ServerRequest::Get(APIConstant::Url(APIConstant::dailyRewadUrl)),
                         std::move(marked)),
        "QuizOfDayMarkApi");
}

Platform::Routine GameplayController::QuizOfDayMarkApi(Platform::HttpClient::Request request,
                                                       std::function<void(bool)> marked) {
    co_await Platform::WaitFor(*request);
    if (!request->Succeeded()) {
        Log::Error(request->Error());
        co_return;
    }
    std::string stamp;
    QuizCore::RunReader("QuizOfDayMark", [&] {
        const auto reply = ServerReply::Parse(request->ResponseBody());
        if (!ServerReply::IsSuccess(reply) || !QuizCore::JsonReader::Has(reply, "today_timestamp"))
            return;
        stamp = std::to_string(QuizCore::JsonReader::Int(reply, "today_timestamp"));
    });
    if (stamp.empty()) co_return;
    quizServerToday = stamp;
    if (marked) marked(IsQuizOfDayOpen());
}

// Open means not yet solved for the server's current day. With "100" stored as solved, a server
// stamp of "100" gives false and "200" gives true. Before any stamp has arrived the answer is
// true. The device's clock plays no part.
bool GameplayController::IsQuizOfDayOpen() const {
    return quizServerToday.empty() ||
           Platform::Prefs::GetString(QuizOfDaySolvedKey) != quizServerToday;
}

}  // namespace QuizController
