#pragma once
// The one controller that drives play: it loads the question list of the current pack, puts the
// current question on the game screen, judges the answers the screen hands it, and moves on after a
// right or skipped answer, through the pack and through the first-run tutorial. It owns no screen;
// it tells the game screen what to show through its operations and the four broadcasts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PackageData.h"
#include "core/QuestionData.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/HttpClient.h"
#include "platform/Routine.h"

namespace Platform {
class InputDispatcher;
}
namespace QuizView {
class GameSceneView;
}
namespace UIToolkit::UI {
class UIView;
}

namespace QuizController {

class GameplayController : public Platform::Behaviour {
  public:
    GameplayController() = default;
    GameplayController(const GameplayController&) = delete;
    ~GameplayController() override;

    // The controller of the scene, set when its object is created; null before and after.
    static GameplayController* instance;
    // Clear the board for a new picture.
    static Platform::Event<> resetGame;
    // true: reset every slot and tile for a question being set up; false: take back the letters
    // the player placed.
    static Platform::Event<bool> updateAns;
    // The new coin balance.
    static Platform::Event<int> coinsUpdate;
    // The new score.
    static Platform::Event<int> scoreUpdate;
    // From a skip until the board sets up the next picture.
    static bool isSkipAnswer;

    static constexpr double WrongAnswerDelay = 0.3;
    static constexpr double CoinFlightTime = 0.75;
    static constexpr double AfterAnswerTime = 2.5;

    // Scene values; not owned.
    QuizView::GameSceneView* gameSceneView = nullptr;
    UIToolkit::UI::UIView* packDetailsView = nullptr;
    UIToolkit::UI::UIView* downloadProgressView = nullptr;
    Platform::InputDispatcher* eventObj = nullptr;
    // Run each time a pack's question list has been loaded; set by every pack entry, never cleared.
    std::function<void()> getAllData;

    void Awake() override;
    void OnDestroy() override;

    // The question list of the current pack, from its question file or from the server.
    // packageIndex: the list kind the pack was entered from.
    void GetPackageQuestions(const std::shared_ptr<QuizCore::PackageData>& data, int packageIndex);
    // A question list reply or question file; isSave writes the pack's question file from it.
    void ResponseGetQuestion(long responseCode, const std::string& response, bool isSave);
    // The question at the pack's total_attemping, or the pack's end.
    void NextQuestion();
    // Judges the answer text the game screen put together (exact, case-sensitive).
    void CheckAnswer(const std::string& str);
    void SkipAnswer();
    void ResetAllAnswer();
    void ResetGamePlay();
    void TutorialShow();
    void TutorialAnswer();
    void TutorialComplete();
    void ShowDailyreward();
    void UpdateCoinsEvent();
    void UpdateScoreEvent();
    void EventObjEnable();
    void EventObjDisable();
    void RemoveSlot(int index);
    void FillQuestionSlot(int index);
    void AnswerClick(const std::string& word, int index, bool isHint);
    // The delayed step after a wrong verdict.
    void WrongAnswer();

    // ---- The answer log, score and coin sync (GameplayControllerAnswerLog.cpp) ----
    // Both exchanges give up on a reply after this long; only these two have a limit.
    static constexpr double ReportTimeoutSeconds = 5.0;
    static constexpr double NextQuestionDelaySeconds = 1.0;

    // The question whose answer report is in flight; empty for the stored queue resent at
    // start-up, and again once its report has been handled.
    std::shared_ptr<QuizCore::QuestionData> offlineData;
    std::string isSkipOffline;
    // The exchanges in flight; postScoredWWW is emptied by the report's watchdog.
    Platform::HttpClient::Request postScoredWWW;
    Platform::HttpClient::Request postRewardWWW;
    // Each runs at most once, when the balance post that follows has ended (or at once offline).
    std::function<void()> OnPostScore;
    std::function<void()> OnHintSuccess;
    // Runs at most once, when a report fails (transfer error, error status, a reply without
    // ResultCode 1) or its watchdog fires.
    std::function<void()> OnPostScoreFailed;

    // Score + 1, then the report, or the queue while offline. isSkip: "1" skip, "0" right.
    void PostScore(const std::shared_ptr<QuizCore::QuestionData>& questionData,
                   const std::string& isSkip);
    void UpdateScore();
    // Keeps the actions and starts the report of jsonData (UTF-8). postScoreFailed runs when the
    // report fails; the start-up resend uses it to go on to the catalogue all the same.
    void OnPostScoreApi(std::string jsonData, std::function<void()> postScoreAction,
                        std::function<void()> postScoreFailed = {});
    Platform::Routine PostScoreApi(std::string jsonData);
    // The report's watchdog: the request is abandoned and the answer queued.
    void CheckIsPostScoreFailed();
    // Appends the answer to the queue, stores the pack's progress and saves the queue.
    void StoreOffline(const std::shared_ptr<QuizCore::QuestionData>& questionData,
                      const std::string& isSkip);
    // "SaveAnswer" 1, StoreData.json from the whole queue, the next question 1.0 s later.
    void SaveUserAnswerLocally();
    // Adds coins (negative to spend) and announces the new balance; saves and posts nothing.
    void UpdateCoins(int coins);
    // Posts the whole balance (offline: keeps it locally), then runs the waiting actions.
    void PostGameCoins();
    Platform::Routine PostRewardCoins(int totalRewardCoins);
    void CheckIsPostRewardFailed();
    // True only for a transfer that succeeded with a reply saying ResultCode 1; logs why not.
    static bool IsDelivered(const Platform::HttpRequest& request);
    // Keeps onAsction until the balance post that follows has ended, then runs it once.
    void HintCoinsUpdate(std::function<void()> onAsction);
    // {"user_id" : 57,"coins" : 120,"score" : 33}: composed by hand, the id text as it is.
    static std::string CoinBody(const std::string& userId, int coins, int score);

    // ---- Question lists from the server (GameplayControllerFetch.cpp) ----
    // Scene values: the starter packs' names (slug and archive name) and server ids, in step.
    std::vector<std::string> dumpPackgeNames;
    std::vector<std::string> dumpPackgeID;
    int downloadJsonIndex = 0;
    QuizCore::QuestionList defaultQuestionList;

    // The starter archives unpacked from the assets on the first run.
    void DefaultPacksDownload();
    // The starter packs' question lists, one after another, after a fresh registration.
    void DownloadPackJson();
    void ResponseJsonQuestion(const std::string& response);

    // The showing routine: brings the current question on.
    Platform::Routine AnswerTrue();
    // After a right or skipped answer: coins, the pause, then the next step of pack or tutorial.
    Platform::Routine EnableCoinAnimations(bool isSkip);

    // The current question of the pack, or null when total_attemping is past the list.
    static std::shared_ptr<QuizCore::QuestionData> CurrentQuestion();

  private:
    void GetPackageQuestionsApi(const std::shared_ptr<QuizCore::PackageData>& data);
    Platform::Routine WaitForQuestions(Platform::HttpClient::Request request);
    Platform::Routine WaitForStarterQuestions(Platform::HttpClient::Request request);
    void SetInput(bool on);
    void KeepCoinsLocally();
    void RunWaitingActions();
};

}  // namespace QuizController
