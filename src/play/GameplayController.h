#pragma once
// The one controller that drives play: it loads the question list of the current pack, puts the
// current question on the game screen, judges the answers the screen hands it, and moves on after a
// right or skipped answer, through the pack and through the first-run tutorial. It owns no screen;
// it tells the game screen what to show through its operations and the four broadcasts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PackageData.h"
#include "core/PostScore.h"
#include "core/QuestionData.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Event.h"
#include "platform/loop/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/store/ZipExtractor.h"
#include "play/PackArchiveCheck.h"
#include "play/SyncOutbox.h"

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
    GameplayController();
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
    // Opening a pack ended in a dialog instead of the game screen (offline, a failed or stalled
    // download, a damaged archive, an unlock not yet reported): the screen that asked for it may
    // offer it again.
    static Platform::Event<> packNotOpened;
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
    // False when the list was refused or could not be read: the list then stays as it was.
    bool ResponseGetQuestion(long responseCode, const std::string& response, bool isSave);
    // The file name (or question id) of the first question of `list` whose picture is not in
    // the pack's directory; empty when every one is there.
    static std::string MissingPicture(const QuizCore::PackageData& pack,
                                      const QuizCore::QuestionList& list);
    // With a question list loaded for the current pack: when a picture is missing, the pack's
    // archive is downloaded again (free: the pack is the player's) and true is returned, the
    // list handed on only once the pictures are whole; a second miss in a row, or no
    // connection, ends in a dialog. False when every picture is there.
    bool RepairMissingPictures();
    // The pack whose archive is downloaded again for a missing picture; empty otherwise.
    std::string repairingPack;
    // Set when a loaded list was kept back for a missing picture (repaired, or told).
    bool listTakenByRepair = false;
    // The question at the pack's total_attemping, or the pack's end: its dialog pays the
    // completion reward once per pack and user; a pack entered again after that shows the
    // dialog without a reward.
    void NextQuestion();
    // The completion reward of the current pack has landed on the balance: it is not paid again,
    // after a restart or a sign-in to the same account either.
    void PackCompletionPaid();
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

    // Score + 1, then the report, or the queue while offline. isSkip: "1" skip, "0" right.
    void PostScore(const std::shared_ptr<QuizCore::QuestionData>& questionData,
                   const std::string& isSkip);
    void UpdateScore();
    // Keeps the action and starts the report of jsonData (UTF-8).
    void OnPostScoreApi(std::string jsonData, std::function<void()> postScoreAction);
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
    // Keeps onAsction until the balance post that follows has ended, then runs it once.
    void HintCoinsUpdate(std::function<void()> onAsction);
    // Before the local user changes (a sign-in or a sign-out replaces user.json and the queue):
    // the pending unlocks and queued answers, then the whole balance, under the user of this
    // moment, so that nothing it earned stays behind unposted. `then` runs once, with true when
    // the server confirmed the balance (or there is no registered user to post for) and false
    // when offline or the post failed, was refused or had no reply within ReportTimeoutSeconds.
    void PostBalanceBeforeSwitch(std::function<void(bool posted)> then);
    Platform::Routine PostBalanceBeforeSwitchApi(std::function<void(bool posted)> then);
    // {"user_id" : 57,"coins" : 120,"score" : 33}: composed by hand, the id text as it is.
    static std::string CoinBody(const std::string& userId, int coins, int score);

    // What waits to reach the server (queued answers, pending unlocks, a balance post behind
    // them) and the connection watch that sends it again; its balance post is this controller's.
    SyncOutbox outbox;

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

    // ---- Pack download, unpacking and unlocking (GameplayControllerDownload.cpp,
    // GameplayControllerUnlock.cpp) ----
    static constexpr const char* OfflineDownloadMessage = "Go online to download your pack.";
    static constexpr const char* DownloadFailedMessage =
        "Download failed\nPlease check your internet connections";
    // A download whose file could not be written: the disk, not the connection, is at fault.
    static constexpr const char* NoRoomMessage =
        "There is no room on this device for the pack. Free some space, then try again.";
    static constexpr const char* UnpackFailedMessage =
        "This pack could not be opened. Please try again.";
    static constexpr const char* PendingUnlockMessage =
        "Your pack is saved. It opens when you're back online.";
    // The pack is the player's, but the server refused its question list, failed to send it or
    // sent one the game cannot read: the connection is not the reason.
    static constexpr const char* QuestionsNotLoadedMessage =
        "Your pack is saved, but its questions could not be loaded. Please try again later.";
    // A pack whose name the game cannot use for its files (it would leave the data directory or
    // take the place of one of the game's own files).
    static constexpr const char* BadPackNameMessage =
        "This pack can't be stored on this device. Please contact support.";
    // The server does not have the pack any more: what was paid for it comes back.
    static constexpr const char* PackRefusedMessage =
        "This pack is no longer available. Your coins are back.";
    static constexpr double UnpackDelaySeconds = 1.0;
    static constexpr double ProgressCheckSeconds = 0.01;
    // A download has stalled at the first check past this many in a row that saw no progress.
    static constexpr int StallCheckLimit = 100;
    // Where the starter archives lie in the read-only assets directory.
    static constexpr std::string_view StarterAssetsDir = "starter";

    // The archive download in flight, and what the stall check has seen of it: the bytes
    // received at the last check, and how many checks in a row saw no more.
    Platform::HttpClient::Request zipDownloadWWW;
    std::uint64_t lastDownloadValue = 0;
    float countDownloadSeconds = 0;
    // The starter archive being unpacked (index into dumpPackgeNames).
    int downloadPackIndex = 0;
    // The downloaded archive's check on its worker thread, while it runs (before the unpacking).
    std::shared_ptr<PackArchiveCheck::Job> archiveCheck;
    // The pack's unpacking on its worker thread, while it runs.
    std::shared_ptr<Platform::ZipExtractor::Job> unpacking;
    // From a pack's download until its unlock report has been handled (or the chain failed).
    bool isDownloading = false;
    // The download in flight is a purchase: a pack chosen from the packs not yet owned that is
    // neither unlocked nor paid for already. Only then does the unpacking take the price.
    bool isPurchase = false;
    Platform::RoutineId downloadRoutine;
    Platform::RoutineId progressRoutine;

    // The pack entry of the detail screen: data is the current pack, packageIndex the kind of
    // list it was chosen from (0: not owned yet), action the continuation once its question list
    // is loaded. Plays an owned pack whose pictures are all on disk at once; otherwise downloads
    // and unpacks its archive, takes the price of a locked pack and reports the unlock. Ignored
    // while another pack downloads.
    void DownloadPackage(const std::shared_ptr<QuizCore::PackageData>& data, int packageIndex,
                         std::function<void()> action);
    // Files directly in dir whose names end in ".jpg".
    static int CountTotalFiles(const std::filesystem::path& dir);
    // The archive of url streamed into P/<filename>.zip (filename: the pack's checked slug), then
    // unpacked for `pack`, the pack it belongs to.
    Platform::Routine DownloadZipFile(std::string url, std::string filename,
                                      std::shared_ptr<QuizCore::PackageData> pack);
    Platform::Routine DownloadingProgress(Platform::HttpClient::Request req);
    // One check of the stall watch with the bytes received so far: a download fails at the
    // 101st check in a row that saw no new byte.
    void CheckDownloadProgress(std::uint64_t received);
    // 1.0 s, then P/<fileName> unpacked into the directory of `pack` (the current pack, as
    // DownloadPackage was given it) on a worker thread.
    Platform::Routine DeCompressFile(std::string fileName,
                                     std::shared_ptr<QuizCore::PackageData> pack);
    // Removes the archives, part files and unpacking directories a killed run left in the data
    // directory; at start-up only.
    static void SweepLeftovers();
    // The starter chain: the archive copied from the assets, then unpacked into its directory.
    Platform::Routine getFilePaths(std::string fileName);
    Platform::Routine DeCompressDefault(std::string fileName);

    // The unlock report of the current pack; on success the pack moves to the started packs and
    // its question list opens the game screen.
    void UnlockedSelectpackagePackageApi();
    Platform::Routine UnlockedPackageApi(std::string jsonData);
    // True when the pack is unlocked, or paid for by the current user and not yet taken by the
    // server (in the purchase journal): such a pack is never charged again.
    static bool IsPaidFor(const QuizCore::PackageData& pack);
    // Every picture and the question file of the pack on disk.
    static bool PlayableFromDisk(const QuizCore::PackageData& pack);
    // The purchase journaled, then the price off the balance (saved), then the balance posted.
    // False, with nothing taken, when the journal could not be written.
    bool TakePrice(const QuizCore::PackageData& pack);
    // A report that did not get through for a pack not in the journal is journaled unpaid.
    void KeepUnpaidReport(const QuizCore::PackageData& pack);
    // The unlock of the pack did not get through: sent again later; meanwhile the pack opens
    // from disk when it can, else the player is told it is saved.
    void NotDelivered(const std::shared_ptr<QuizCore::PackageData>& pack);
    Platform::Routine OpenFromDisk(std::shared_ptr<QuizCore::PackageData> pack);
    // The end of a download that failed: the overlay hidden, then the dialog with `message`.
    void EndDownload(const char* message);
    // A pack entry that did not open: the dialog with `message`, then packNotOpened.
    static void ShowNotOpened(const char* message);
    // After the unlock report: the question list from the pack's file or the server.
    Platform::Routine LoadUnlockedQuestions(std::shared_ptr<QuizCore::PackageData> pack);

    // ---- The quiz of the day (GameplayControllerQuiz.cpp) ----
    static constexpr const char* NoInternetMessage = "No Internet Connection";
    static constexpr const char* QuizOfDayCompleteText = "Quiz of the day Complete\n You won ";
    // String: the server's day stamp (digits) of the day whose quiz the player last solved.
    static constexpr const char* QuizOfDaySolvedKey = "QuizOfDaySolved";
    // String: "<user id>:<question id>" of a solved quiz whose report went out and has had no
    // reply yet; written before the report, cleared by its reply. The server answers a report it
    // has already stored with the same yes and credits nothing more, so a reply lost on the way
    // is made good by sending the report again.
    static constexpr const char* QuizOfDayReportKey = "QuizOfDayReport";
    // String: "<user id>:<question id>:<server day>" of the last reward paid; a yes that names
    // it again pays nothing. So the reward is paid once, whichever reply was lost.
    static constexpr const char* QuizOfDayPaidKey = "QuizOfDayPaid";
    // Online, a report whose reply was lost is sent again this often until one comes.
    static constexpr double QuizReportRetrySeconds = 30.0;

    // The action given to the last fetch: (success, "play" or the message that says why not).
    std::function<void(bool, std::string)> OnQuizOfDay;
    // The fetch and the answer report in flight.
    Platform::HttpClient::Request quizOfDayWWW;
    Platform::HttpClient::Request quizAnswerWWW;
    // The server's day stamp as last read from the server this run; empty before.
    std::string quizServerToday;

    // Today's question from the server into QuizOfTheDay; the outcome goes to action.
    void GetQuizOfTheDayData(std::function<void(bool, std::string)> action);
    Platform::Routine QuizOfDayApi(Platform::HttpClient::Request request);
    void ResponseQuizDay(const std::string& response);
    // The board cleared, then today's question brought on.
    void ShowQuizOfDayQuestion();
    // Reports today's question as solved; the server's yes pays its reward.
    void QuizGamePost();
    // Sends again the report QuizOfDayReportKey names, when it is the current user's and none is
    // on its way; false when there is none to send.
    bool ResendQuizReport();
    Platform::Routine QuizGamePostApi(Platform::HttpClient::Request request);
    void ResponseQuizAnswer(const std::string& response);
    // The board's full answer in quiz-of-the-day play, judged against today's answer.
    void CheckQuizOfDayAnswer(const std::string& str);
    // Asks the server for its day (the daily reward table's stamp); `marked` gets whether
    // today's quiz is still to be solved. Offline, or when the day cannot be read, nothing runs.
    void RefreshQuizOfDayMark(std::function<void(bool)> marked);
    Platform::Routine QuizOfDayMarkApi(Platform::HttpClient::Request request,
                                       std::function<void(bool)> marked);
    // True unless the quiz of the server's day as last read is the one solved.
    bool IsQuizOfDayOpen() const;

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
    // The balance post itself, with the balance of this moment (offline: kept locally).
    void PostBalanceNow();
};

}  // namespace QuizController
