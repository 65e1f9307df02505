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
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AudioController.h"
#include "net/APIConstant.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "net/ServerRequest.h"
#include "platform/HttpForm.h"
#include "platform/InputDispatcher.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/Prefs.h"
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

// Turns the reply into the two values OnQuizOfDay receives: true with "play" once the question is
// stored, or false with the server's own message when the result code is not 1.
void GameplayController::ResponseQuizDay(const std::string& response) {
    Log::Info(response);
    bool ok = false;
    std::string message;
    const bool read = QuizCore::RunReader("ResponseQuizDay", [&] {
        using QuizCore::JsonReader;
        const JsonReader::Json reply = JsonReader::Parse(response);
        // Read before the result code is judged, so that a refusal has its text to pass on.
        message = JsonReader::Message(reply);
        // Leaves only the lambda: read can be true while ok is still false, which is how a refusal
        // reaches the callback.
        if (JsonReader::ResultCode(reply) != 1) return;
        auto question =
            QuizCore::QuestionReader::ReadQuizOfTheDay(JsonReader::Object(reply, "data"));
        // The assignment has to come before the push_back, which moves question away and leaves
        // nothing dependable to copy from.
        QuizOfTheDay::todayQuiz = question;
        QuizOfTheDay::packageQuestionList.push_back(std::move(question));
        ok = true;
    });
    if (!read) return;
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

// Sends only the user and the question id, not the text: the answer has already been judged on the
// device by CheckQuizOfDayAnswer. No coins change here; that waits for ResponseQuizAnswer.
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
    Platform::HttpForm form;
    form.AddField("user_id", UserData::id)
        .AddField("question_id", QuizOfTheDay::todayQuiz->question_id);
    quizAnswerWWW = ServerRequest::FormPost(APIConstant::Url(APIConstant::quizDayAnswerUrl), form);
    Platform::StartRoutine(this, QuizGamePostApi(quizAnswerWWW), "QuizGamePostApi");
}

Platform::Routine GameplayController::QuizGamePostApi(Platform::HttpClient::Request request) {
    co_await Platform::WaitFor(*request);
    quizAnswerWWW = nullptr;
    if (!request->Succeeded()) {
        HideLoading();
        Log::Error(request->Error());
        // Left with its input off the board could not even be left; the answer can be sent again.
        SetInput(true);
        co_return;
    }
    ResponseQuizAnswer(request->ResponseBody());
}

void GameplayController::ResponseQuizAnswer(const std::string& response) {
    Log::Info(response);
    // Optional rather than a plain string, so that a refusal with an empty message still counts as
    // a refusal and pays nothing.
    std::optional<std::string> refusal;
    const bool read = QuizCore::RunReader("ResponseQuizAnswer", [&] {
        using QuizCore::JsonReader;
        const JsonReader::Json reply = JsonReader::Parse(response);
        if (JsonReader::ResultCode(reply) != 1) refusal = JsonReader::Message(reply);
    });
    if (!read) return;
    if (refusal) {
        // Already answered today, or no longer today's question: the player is told and can
        // leave the board, which would otherwise stay without input.
        Log::Error("Error : " + *refusal);
        SetInput(true);
        ShowDialog(*refusal);
        return;
    }
    const auto& today = QuizOfTheDay::todayQuiz;
    if (!today) return;
    // The mark is the server's day stamp, the same text IsQuizOfDayOpen compares. If no stamp has
    // been received yet, nothing is written and the quiz goes on counting as open.
    if (!quizServerToday.empty()) {
        Platform::Prefs::SetString(QuizOfDaySolvedKey, quizServerToday);
    }
    if (gameSceneView) {
        // The quiz's level field carries the reward as text. With level "50" the message ends in
        // "50 coins", and the same "50" is parsed below into the 50 that UpdateCoins adds.
        gameSceneView->ShowGameOver(QuizOfDayCompleteText + today->level + " coins");
    }
    // Stays 0 when the level cannot be parsed, so the coin calls below still run but add nothing.
    int reward = 0;
    QuizCore::RunReader("QuizGamePost", [&] {
        reward = QuizCore::JsonReader::ParseInt(today->level, "reward_point");
    });
    // The balance changes first and is posted after, the same order DeCompressFile uses when it
    // takes a pack's price.
    UpdateCoins(reward);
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
    // Filled only when the result code is 1 and the reply has a timestamp. Otherwise it stays
    // empty and an earlier quizServerToday is kept.
    std::string stamp;
    QuizCore::RunReader("QuizOfDayMark", [&] {
        const auto reply = QuizCore::JsonReader::Parse(request->ResponseBody());
        if (QuizCore::JsonReader::ResultCode(reply) != 1 ||
            !QuizCore::JsonReader::Has(reply, "today_timestamp"))
            return;
        stamp = std::to_string(QuizCore::JsonReader::Int(reply, "today_timestamp"));
    });
    if (stamp.empty()) co_return;
    // Must be set before the callback, because IsQuizOfDayOpen reads it. It is kept as text so
    // that it can be stored in and compared with the preference unchanged.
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
