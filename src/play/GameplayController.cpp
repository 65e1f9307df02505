/*
 * Takes a pack from its question list to its end dialog, and runs the tutorial through the same
 * judging and pause. A list read from the pack's file or sent by the server first passes a picture
 * check, then NextQuestion shows the question at total_attemping or, past the list, the end
 * dialog. CheckAnswer sends a right answer to EnableCoinAnimations, which waits, counts it through
 * the catalogue and passes it to PostScore; a wrong one is undone after a short delay. The current
 * pack, the list and the tutorial index are shared statics of UserGameData and PackageQuestion, so
 * currentPackage must be set before a list is handled.
 */
#include "play/GameplayController.h"

#include "board/GameSceneView.h"
#include "board/TutorialManager.h"
#include "catalogue/QuizPacksController.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/PrefKeys.h"
#include "core/QuestionReader.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "core/Translations.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AudioController.h"
#include "engage/DailyRewardView.h"
#include "net/NetworkController.h"
#include "net/ServerReply.h"
#include "platform/input/InputDispatcher.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"

namespace QuizController {

using QuizCore::PackageQuestion;
using QuizCore::UserData;
using QuizCore::UserGameData;
using QuizView::GameSceneView;

GameplayController* GameplayController::instance = nullptr;
Platform::Event<> GameplayController::resetGame;
Platform::Event<bool> GameplayController::updateAns;
Platform::Event<int> GameplayController::coinsUpdate;
Platform::Event<int> GameplayController::scoreUpdate;
Platform::Event<> GameplayController::packNotOpened;
bool GameplayController::isSkipAnswer = false;

namespace {

// Puts the class's changeable statics back to their starting values. The events are cleared as
// well, since a handler kept from before could call into an object that is gone.
const Platform::StaticState::Reset registered{[] {
    GameplayController::instance = nullptr;
    GameplayController::resetGame.Clear();
    GameplayController::updateAns.Clear();
    GameplayController::coinsUpdate.Clear();
    GameplayController::scoreUpdate.Clear();
    GameplayController::packNotOpened.Clear();
    GameplayController::isSkipAnswer = false;
}};

}  // namespace

// Gives up the instance as OnDestroy does, so the pointer does not outlive an object destroyed
// without that call.
GameplayController::~GameplayController() {
    Platform::StaticState::Release(instance, this);
}

// The sweep runs here, before this controller has started a download, so it cannot remove an
// archive or directory that one of its own routines is still writing.
void GameplayController::Awake() {
    Platform::StaticState::Claim(instance, this);
    SweepLeftovers();
}

void GameplayController::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

// With a list of 10, total_attemping 9 gives the last question and 10 gives null. A negative count
// is turned away before the cast to an unsigned index. Callers must expect null, which also stands
// for "no current pack".
std::shared_ptr<QuizCore::QuestionData> GameplayController::CurrentQuestion() {
    const auto& pack = UserGameData::currentPackage;
    const auto& list = PackageQuestion::packageQuestionList;
    if (!pack || pack->total_attemping < 0 ||
        static_cast<std::size_t>(pack->total_attemping) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<std::size_t>(pack->total_attemping)];
}

void GameplayController::SetInput(bool on) {
    if (gameSceneView && gameSceneView->eventSystem) gameSceneView->eventSystem->SetEnabled(on);
}

// --- the question list ---------------------------------------------------------------------

void GameplayController::GetPackageQuestions(const std::shared_ptr<QuizCore::PackageData>& data,
                                             int packageIndex) {
    if (!data) return;
    // Kind 0, a pack not owned yet, skips the question file and goes straight to the server.
    if (packageIndex != 0) {
        // Stays empty when the file does not exist, which leads on to the server; an existing but
        // empty file still counts as text.
        std::optional<std::string> text;
        const bool named = QuizCore::RunReader("GetPackageQuestions", [&] {
            const auto path = SaveFile::NamedPath(data->package_slug, ".json");
            if (Platform::Files::Exists(path)) text = Platform::Files::ReadAll(path);
        });
        // When the reader reports failure, the request ends here: neither the file nor the server
        // is used.
        if (!named) return;
        if (text) {
            // isSave is false because the text was just read from the file that saving would
            // write.
            ResponseGetQuestion(0, *text, false);
            return;
        }
    }
    GetPackageQuestionsApi(data);
}

// GetPackageQuestionsApi, the fetch from the server, is in GameplayControllerFetch.cpp.

bool GameplayController::ResponseGetQuestion(long responseCode, const std::string& response,
                                             bool isSave) {
    (void)responseCode;
    // Set as soon as the list has been read, so the result speaks of the list alone: it is true
    // even when a missing picture keeps the list from being played.
    bool taken = false;
    QuizCore::RunReader("ResponseGetQuestion", [&] {
        const auto reply = ServerReply::Parse(response);
        if (!QuizCore::QuestionReader::ReadList(reply, PackageQuestion::packageQuestionList)) {
            Platform::Log::Error(ServerReply::RefusalLine(reply));
            return;
        }
        taken = true;
        if (isSave && UserGameData::currentPackage) {
            // A full or read-only disk loses only the offline copy: the list that arrived plays
            // (the next entry asks the server again).
            QuizCore::RunReader("SaveQuizQuestion", [] {
                SaveFile::SaveQuizQuestion(UserGameData::currentPackage->package_slug);
            });
        }
        // The check comes before the list is handed on, so a question without its picture is not
        // shown. When it returns true the reordering below is skipped too; after a repair the list
        // is loaded again and passes through here once more.
        if (getAllData && RepairMissingPictures()) return;
        if (getAllData) {
            // The question is started, or the end dialog shown, before the pack entry's
            // continuation runs.
            NextQuestion();
            getAllData();
        }
        if (QuizPacksController::instace && UserGameData::currentPackage) {
            QuizPacksController::instace->ReOrderPackage(UserGameData::currentPackage);
        }
    });
    return taken;
}

// Only the part after the last slash or backslash counts: "img/7/cat.jpg" is looked up as
// "cat.jpg" in the directory named by the slug. The search stops at the first miss.
std::string GameplayController::MissingPicture(const QuizCore::PackageData& pack,
                                               const QuizCore::QuestionList& list) {
    // An empty result reads as "nothing missing", so a pack whose slug fails the name check does
    // not start a repair.
    if (!SaveFile::IsSafeName(pack.package_slug)) return {};
    const auto dir = Platform::Files::DataDir() / pack.package_slug;
    for (const auto& question : list) {
        if (!question) continue;
        const std::string& image = question->question_image;
        const std::size_t cut = image.find_last_of("/\\");
        const std::string name = cut == std::string::npos ? image : image.substr(cut + 1);
        // An image text that is empty or ends in a slash leaves no file name; the question id is
        // then returned in its place, so the miss can still be told.
        if (name.empty() || !SaveFile::IsSafeName(name) || !Platform::Files::Exists(dir / name))
            return name.empty() ? question->question_id : name;
    }
    return {};
}

// repairingPack carries the memory from one load to the next. The first miss stores the pack's id
// and starts the download; if the list loaded after it still lacks a picture, the stored id
// matches and the repair ends instead of downloading for ever.
bool GameplayController::RepairMissingPictures() {
    const auto pack = UserGameData::currentPackage;
    if (!pack) return false;
    const std::string missing = MissingPicture(*pack, PackageQuestion::packageQuestionList);
    if (missing.empty()) {
        // The pictures are whole, so the memory is dropped and a later miss gets a download of its
        // own.
        repairingPack.clear();
        return false;
    }
    // Played as it is, the question would show the picture of the one before it.
    listTakenByRepair = true;
    Platform::Log::Error("The picture " + missing + " of " + pack->package_slug + " is missing");
    if (repairingPack == pack->package_id) {
        // The archive downloaded again lacks it too.
        repairingPack.clear();
        EndDownload(UnpackFailedMessage);
        return true;
    }
    if (NetworkController::isDisconnect) {
        EndDownload(OfflineDownloadMessage);
        return true;
    }
    // The pack is the player's: its archive again, free, then the list once more.
    repairingPack = pack->package_id;
    // Both flags are set before the routine starts: isDownloading keeps another pack entry out,
    // and isPurchase false keeps the unpacking from taking the price.
    isDownloading = true;
    isPurchase = false;
    downloadRoutine = Platform::StartRoutine(
        this, DownloadZipFile(pack->zip_path, pack->package_slug, pack), "DownloadZipFile");
    return true;
}

// --- showing a question --------------------------------------------------------------------

void GameplayController::NextQuestion() {
    const auto& pack = UserGameData::currentPackage;
    if (!pack) {
        Platform::Log::Error("NextQuestion: no pack is being played");
        return;
    }
    // With 10 questions, a count of 9 still shows a question and 10 falls through to the end
    // dialog. The size is cast to int so that the comparison stays signed.
    if (pack->total_attemping < static_cast<int>(PackageQuestion::packageQuestionList.size())) {
        Platform::StartRoutine(this, AnswerTrue(), "AnswerTrue");
        return;
    }
    // CheckAnswer switched input off at the last right answer; without this the player could not
    // press anything in the end dialog.
    SetInput(true);
    const bool paid = Platform::Prefs::GetInt(QuizCore::PrefKeys::PackCompletionPaid(
                          UserData::id, pack->package_id)) == 1;
    // A pack of 10 questions gives 20 coins. The amount is stored before the dialog text is built,
    // because the text reads it. The paid mark is not written here but in PackCompletionPaid, once
    // the coins have landed.
    UserGameData::totalWinReward = paid ? 0 : 2 * pack->total_question;
    if (gameSceneView) {
        // Said only when it is paid: a finished pack entered again has nothing more to give.
        gameSceneView->ShowGameOver(paid ? std::string("You have completed the pack!")
                                         : QuizCore::Tr("You have completed the pack!\nYou won ") +
                                               std::to_string(UserGameData::totalWinReward) +
                                               QuizCore::Tr(" coins."));
    }
}

// Writes the mark NextQuestion looks up under the same user and pack, so the next visit to the end
// sets the reward to 0.
void GameplayController::PackCompletionPaid() {
    if (!UserGameData::currentPackage) return;
    Platform::Prefs::SetInt(QuizCore::PrefKeys::PackCompletionPaid(
                                UserData::id, UserGameData::currentPackage->package_id),
                            1);
}

Platform::Routine GameplayController::AnswerTrue() {
    if (GameSceneView::isTransition) {
        updateAns.Invoke(true);
        co_await Platform::WaitForSeconds(0.1);
        if (gameSceneView) gameSceneView->SetCharater(CurrentQuestion());
    } else {
        if (gameSceneView) gameSceneView->SetCharater(CurrentQuestion());
        co_await Platform::WaitForSeconds(0.5);
        updateAns.Invoke(true);
    }
}

// --- judging -------------------------------------------------------------------------------

void GameplayController::CheckAnswer(const std::string& str) {
    // Quiz-of-the-day answers are judged in CheckQuizOfDayAnswer. The tutorial is let through even
    // while the quiz flag is set.
    if (UserGameData::isQuizOfDayPlay && !UserGameData::isTutorialStart) return;
    // A newer verdict overtakes a wrong one still to send its letters back: a board retyped
    // right within that moment keeps its letters.
    Platform::CancelInvoke(this, "WrongAnswer");

    if (UserGameData::isTutorialStart) {
        using QuizCore::PackageListData;
        // The hint price shown in the tutorial comes from the first pack of the full list, or else
        // from the first of the player's own packs; with neither, the old value stays.
        if (!PackageListData::allPackageList.empty() && PackageListData::allPackageList.front()) {
            UserGameData::hintCoinValue =
                std::to_string(PackageListData::allPackageList.front()->hint_advertise_coin);
        } else if (!PackageListData::yourPackageList.empty() &&
                   PackageListData::yourPackageList.front()) {
            UserGameData::hintCoinValue =
                std::to_string(PackageListData::yourPackageList.front()->hint_advertise_coin);
        }
        const QuizView::TutorialManager* tutorial = QuizView::TutorialManager::instance;
        const int at = UserGameData::tutorialIndex;
        // Without a manager, a valid index or question data there is nothing to compare with, and
        // the answer takes the wrong-answer path below.
        const bool known =
            tutorial && at >= 0 &&
            static_cast<std::size_t>(at) < tutorial->tutorialQuestionList.size() &&
            tutorial->tutorialQuestionList[static_cast<std::size_t>(at)].questionData;
        if (known &&
            str ==
                tutorial->tutorialQuestionList[static_cast<std::size_t>(at)].questionData->answer) {
            if (gameSceneView) gameSceneView->DisableHintsButtons();
            // Keeps the player from changing the board during the coin flight and the pause that
            // follow.
            SetInput(false);
            Platform::StartRoutine(this, EnableCoinAnimations(false), "EnableCoinAnimations");
            if (gameSceneView) gameSceneView->AnswerTrue();
            resetGame.Invoke();
            if (AudioController::instance) AudioController::instance->CorrectAnswerSound();
            return;
        }
        if (gameSceneView) gameSceneView->ActiveTutorialQuestion();
        // Scheduled under the same name that CancelInvoke uses at the top, which is what lets a
        // newer verdict stop it.
        Platform::Invoke(this, "WrongAnswer", WrongAnswerDelay, [this] { WrongAnswer(); });
        return;
    }

    const auto question = CurrentQuestion();
    // A null question, as when the count is past the list, makes any text a wrong answer.
    if (question && str == question->answer) {
        if (gameSceneView) {
            gameSceneView->DisableHintsButtons();
            SetInput(false);
            gameSceneView->AnswerTrue();
        }
        resetGame.Invoke();
        Platform::StartRoutine(this, EnableCoinAnimations(false), "EnableCoinAnimations");
        if (AudioController::instance) AudioController::instance->CorrectAnswerSound();
        if (AnalyticsController::instance && UserGameData::currentPackage) {
            AnalyticsController::instance->LogEventWithParameter(
                UserGameData::currentPackage->package_slug,
                {AnalyticsParameter("Reveal_Square", UserGameData::relvealCount - 1)});
        }
        return;
    }
    Platform::Invoke(this, "WrongAnswer", WrongAnswerDelay, [this] { WrongAnswer(); });
}

// updateAns with false takes back only the letters the player placed; the question stays on the
// board.
void GameplayController::WrongAnswer() {
    updateAns.Invoke(false);
    if (AudioController::instance) AudioController::instance->WrongAnswerSound();
}

// A right answer waits 0.75 s for the coins and then 2.5 s, 3.25 s together; a skip waits only the
// 2.5 s. The coin part is decided by the static isSkipAnswer, while the parameter only picks the
// "1" or "0" of the report, so a skip needs both set, as SkipAnswer does.
Platform::Routine GameplayController::EnableCoinAnimations(bool isSkip) {
    if (!isSkipAnswer) {
        if (gameSceneView) gameSceneView->StartCoinAnimations(UserGameData::relvealCount);
        co_await Platform::WaitForSeconds(CoinFlightTime);
    }
    co_await Platform::WaitForSeconds(AfterAnswerTime);

    if (UserGameData::isQuizOfDayPlay || UserGameData::isTutorialStart) {
        UserGameData::tutorialIndex += 1;
        // From a start of 0 the index goes to 1 and 2, each bringing on another question, and at 3
        // the tutorial ends.
        if (UserGameData::tutorialIndex != 3) {
            Platform::Invoke(this, "TutorialShow", 1.0, [this] { TutorialShow(); });
        } else {
            Platform::Invoke(this, "TutorialComplete", 1.5, [this] { TutorialComplete(); });
        }
        co_return;
    }

    if (!UserGameData::currentPackage) co_return;
    // Read before the catalogue stores the answer: that call replaces currentPackage, and its
    // count may have moved on. The report must name the question just answered, not the next one.
    const int answered = UserGameData::currentPackage->total_attemping;
    if (QuizPacksController::instace) {
        UserGameData::currentPackage =
            QuizPacksController::instace->StoreSelectedPackageData(UserGameData::currentPackage);
    } else {
        Platform::Log::Error("EnableCoinAnimations: no catalogue to count the answer");
    }
    const auto& list = PackageQuestion::packageQuestionList;
    // The count may already have been past the list; then nothing is reported.
    if (answered >= 0 && static_cast<std::size_t>(answered) < list.size()) {
        PostScore(list[static_cast<std::size_t>(answered)], isSkip ? "1" : "0");
    }
}

void GameplayController::SkipAnswer() {
    // Must be set before the routine runs, which reads it to leave out the coins.
    isSkipAnswer = true;
    Platform::StartRoutine(this, EnableCoinAnimations(true), "EnableCoinAnimations");
}

// Takes the placed letters back like a wrong answer, but at once and without the sound.
void GameplayController::ResetAllAnswer() {
    updateAns.Invoke(false);
}

void GameplayController::ResetGamePlay() {
    resetGame.Invoke();
    updateAns.Invoke(true);
}

// --- the tutorial --------------------------------------------------------------------------

void GameplayController::TutorialShow() {
    // Scheduled before the checks, so the slots are reset 0.4 s later even when no tutorial
    // question is found. Normally the question is already on the board by then, the same order as
    // AnswerTrue outside a transition.
    Platform::Invoke(this, "TutorialAnswer", 0.4, [this] { TutorialAnswer(); });
    const QuizView::TutorialManager* tutorial = QuizView::TutorialManager::instance;
    const int at = UserGameData::tutorialIndex;
    if (!tutorial || at < 0 ||
        static_cast<std::size_t>(at) >= tutorial->tutorialQuestionList.size()) {
        Platform::Log::Error("TutorialShow: no tutorial question " + std::to_string(at));
        return;
    }
    if (gameSceneView) {
        gameSceneView->SetCharater(
            tutorial->tutorialQuestionList[static_cast<std::size_t>(at)].questionData);
    }
}

void GameplayController::TutorialAnswer() {
    updateAns.Invoke(true);
}

void GameplayController::TutorialComplete() {
    // Cleared before the screen goes back, so answers judged from here on belong to a pack again.
    UserGameData::isTutorialStart = false;
    if (gameSceneView) gameSceneView->Back();
    Platform::Prefs::SetInt(QuizCore::PrefKeys::AppOpen, 1);
    // Offline, the daily reward is not checked here.
    if (!NetworkController::isDisconnect) {
        Platform::Invoke(this, "ShowDailyreward", 1.0, [this] { ShowDailyreward(); });
    }
}

void GameplayController::ShowDailyreward() {
    if (QuizView::DailyRewardView::instance) QuizView::DailyRewardView::instance->CheckRewardDay();
}

// --- small forwards ------------------------------------------------------------------------

void GameplayController::UpdateCoinsEvent() {
    coinsUpdate.Invoke(UserData::coins);
}

void GameplayController::UpdateScoreEvent() {
    scoreUpdate.Invoke(UserData::score);
}

void GameplayController::EventObjEnable() {
    if (eventObj) eventObj->SetEnabled(true);
}

void GameplayController::EventObjDisable() {
    if (eventObj) eventObj->SetEnabled(false);
}

void GameplayController::RemoveSlot(int index) {
    if (gameSceneView) gameSceneView->RemoveAnswer(index);
}

void GameplayController::FillQuestionSlot(int index) {
    if (gameSceneView) gameSceneView->FillWordAnswer(index);
}

void GameplayController::AnswerClick(const std::string& word, int index, bool isHint) {
    if (gameSceneView) gameSceneView->FillCharacter(word, index, isHint);
}

// The answer log, score and coin sync are in GameplayControllerAnswerLog.cpp.

}  // namespace QuizController
