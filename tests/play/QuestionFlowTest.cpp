// Loading a pack's question list and showing the question its progress points at.
#include "board/BoardTestScene.h"
#include "core/JsonWriter.h"
#include "core/PrefKeys.h"
#include "core/QuizPackQuestions.h"
#include "platform/store/Prefs.h"

namespace Testing {
namespace {

using QuizCore::PackageListData;
using QuizCore::PackageQuestion;
using QuizCore::UserGameData;

// Drives the play controller through fixture-built packs and checks what reaches the view, the
// completion dialog, the log and the disk. A question list enters either as a file in the data
// directory or as a reply handed straight to the controller, and lands in the static
// packageQuestionList; the pack's progress then picks the entry to show. When the progress equals
// the list's length, the completion dialog comes instead of a question. Lists, packs, the user id
// and preferences are shared static state, so tests and table rows set what they depend on before
// calling the controller. Delays are stepped through the fixture's loop, so timing checks are
// exact to a frame.
class QuestionFlowTest : public BoardTest {
  protected:
    // The question file of the pack, as a pack entry leaves it on disk.
    std::string ListText(const std::vector<std::shared_ptr<QuizCore::QuestionData>>& questions) {
        QuizPackQuestions file;
        file.questions = questions;
        return QuizCore::JsonWriter::Write(file);
    }
    // A failed ASSERT here returns from this helper only; the calling test runs on, though it is
    // marked as failed.
    void WriteQuestionFile(const std::string& text) {
        ASSERT_TRUE(Platform::Files::WriteAtomic(dataDir() / "testpack.json", text));
    }
    // The pack is made with no questions and the static list is emptied, so entries found there
    // later can only come from the load under test.
    std::shared_ptr<QuizCore::PackageData> EnterPack(int answered, int total) {
        auto pack = MakePack({}, answered, total);
        PackageQuestion::packageQuestionList.clear();
        return pack;
    }
};

TEST_F(QuestionFlowTest,
       TheQuestionFileShowsTheQuestionAtTheProgressAndRunsThePackEntrysContinuation) {
    const std::vector<std::shared_ptr<QuizCore::QuestionData>> listed = {
        MakeQuestion("CAT"), MakeQuestion("DOG"), MakeQuestion("OWL")};
    WriteQuestionFile(ListText(listed));
    for (const auto& q : listed) WritePicture(*q, Platform::Colour::Hex(0x808080));
    auto other = std::make_shared<QuizCore::PackageData>();
    other->package_id = "3";
    PackageListData::yourPackageList.push_back(other);
    auto pack = EnterPack(1, 3);
    // The pack has to start behind the other one, or the later check that it moved to the front
    // would hold without any move.
    ASSERT_EQ(PackageListData::yourPackageList.back(), pack);
    int continued = 0;
    controller_->getAllData = [&] {
        // Only the first call can expect no question: by the second entry the view already holds
        // one.
        if (++continued == 1) {
            EXPECT_TRUE(view_->currentQuestionData == nullptr) << "the question comes 0.1 s later";
        }
    };
    controller_->GetPackageQuestions(pack, 1);
    ASSERT_EQ(PackageQuestion::packageQuestionList.size(), 3u);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(PackageListData::yourPackageList.front(), pack) << "the pack moves to the front";
    loop().RunFor(0.1);
    ASSERT_TRUE(view_->currentQuestionData);
    // Progress counts from zero: 1 picks the second of CAT, DOG, OWL, and the label adds one to
    // give 2/3.
    EXPECT_EQ(view_->currentQuestionData->answer, "DOG");
    EXPECT_EQ(view_->packAttemptsquestion->text, "2/3");
    EXPECT_EQ(view_->currentQuestionData, PackageQuestion::packageQuestionList[1])
        << "the board edits the very record of the list";

    controller_->GetPackageQuestions(pack, 1);
    EXPECT_EQ(continued, 2) << "the continuation is never cleared";
}

TEST_F(QuestionFlowTest, AReplyIsSavedAsTheQuestionFileOnlyWhenAskedTo) {
    auto pack = EnterPack(0, 1);
    const std::string reply = ListText({MakeQuestion("CAT")});
    controller_->ResponseGetQuestion(200, reply, false);
    EXPECT_FALSE(Platform::Files::Exists(dataDir() / "testpack.json"));
    // The last argument decides on saving, and the file must equal the reply byte for byte.
    controller_->ResponseGetQuestion(200, reply, true);
    EXPECT_EQ(Platform::Files::ReadAll(dataDir() / "testpack.json"), reply);
}

TEST_F(QuestionFlowTest, ARefusedOrBrokenListChangesNothing) {
    struct Case {
        const char* name;
        const char* reply;
        const char* logged;
        bool keepsList;  // a fault after the list was emptied leaves it empty
    } cases[] = {
        {"refused", R"({"ResultCode":0,"Message":"No such pack"})", "Error : No such pack", true},
        {"not JSON", "<html>", nullptr, true},
        {"no questions", R"({"ResultCode":"1","Message":"ok"})", nullptr, false},
    };
    for (const Case& c : cases) {
        log_->Clear();
        auto pack = EnterPack(0, 1);
        auto kept = MakeQuestion("KEPT");
        // Set after EnterPack, which empties the list; the other way round there would be nothing
        // left to keep.
        PackageQuestion::packageQuestionList = {kept};
        int continued = 0;
        controller_->getAllData = [&] { ++continued; };
        controller_->ResponseGetQuestion(200, c.reply, true);
        EXPECT_EQ(continued, 0) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log_->Contains(c.logged)) << c.name;
        }
        EXPECT_FALSE(log_->Lines().empty()) << c.name << ": the fault is logged";
        EXPECT_EQ(PackageQuestion::packageQuestionList.size(), c.keepsList ? 1u : 0u) << c.name;
        // Saving was asked for in each case, so a missing file shows that a faulty reply is not
        // stored for the next entry to read.
        EXPECT_FALSE(Platform::Files::Exists(dataDir() / "testpack.json")) << c.name;
    }
}

// The completion dialog shows at once; its reward is paid once per pack and user, so a finished
// pack entered again (or a pack this user was paid for on an earlier run) shows it without one.
TEST_F(QuestionFlowTest, APackWhoseProgressIsAtTheEndOfItsListShowsTheCompletionAtOnce) {
    struct Case {
        int listed;
        int total;
        const char* paidTo;  // the user already paid this pack's completion, or null
        const char* message;
        // Two coins for each question of the pack's total, not of its list: 2 listed of 5 pays 10.
        int reward;
    } cases[] = {
        {30, 30, nullptr, "You have completed the pack!\nYou won 60 coins.", 60},
        {2, 5, nullptr, "You have completed the pack!\nYou won 10 coins.", 10},
        {2, 2, "57", "You have completed the pack!", 0},
        {2, 2, "58", "You have completed the pack!\nYou won 4 coins.", 4},
    };
    QuizCore::UserData::id = "57";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.listed) + " of " + std::to_string(c.total) + " paid to " +
                     (c.paidTo ? c.paidTo : "nobody"));
        std::vector<std::shared_ptr<QuizCore::QuestionData>> questions;
        for (int i = 0; i < c.listed; ++i) questions.push_back(MakeQuestion("Q"));
        MakePack(questions, c.listed, c.total);
        // The paid mark is stored per user and pack, and the rows share both, so a reward paid in
        // one row would suppress the next without this reset.
        Platform::Prefs::SetInt(QuizCore::PrefKeys::PackCompletionPaid("57", "7"), 0);
        if (c.paidTo)
            Platform::Prefs::SetInt(QuizCore::PrefKeys::PackCompletionPaid(c.paidTo, "7"), 1);
        // Switched off first so that the last check proves the dialog turns input back on.
        scene_->Input().SetEnabled(false);
        controller_->NextQuestion();
        EXPECT_EQ(complete_->txtDescription->text, c.message);
        EXPECT_EQ(UserGameData::totalWinReward, c.reward);
        EXPECT_TRUE(scene_->Input().enabled()) << "input comes back for the dialog";
    }
}

TEST_F(QuestionFlowTest, APackWithFewerListedQuestionsThanItsTotalEndsAfterTheLastListedOne) {
    auto pack = MakePack({MakeQuestion("OX")}, 0, 4);
    controller_->NextQuestion();
    loop().RunFor(0.9);
    TapLetters("OX");
    loop().RunFor(3.25 + 1.0);
    // One answer brings the progress to 1, the list's length, so the pack ends although its total
    // is 4; the reward still follows the total, 2 x 4 = 8.
    EXPECT_EQ(pack->total_attemping, 1);
    EXPECT_EQ(complete_->txtDescription->text, "You have completed the pack!\nYou won 8 coins.");
}

TEST_F(QuestionFlowTest, TheNextQuestionSlidesInWhileTheOldBoardIsClearedHalfASecondLater) {
    auto first = MakeQuestion("CAT");
    auto second = MakeQuestion("OWL");
    MakePack({first, second});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    // One letter short of CAT, so the answer stays incomplete and the half-filled row serves to
    // tell the old board from a cleared one.
    TapLetters("CA");
    QuizCore::UserGameData::currentPackage->total_attemping = 1;
    controller_->NextQuestion();  // as the answer log does after a report
    // The record changes at once while the tiles still show the old word, so for half a second the
    // two disagree.
    EXPECT_EQ(view_->currentQuestionData, second);
    EXPECT_EQ(Rows(), "CA.---------|------------") << "the old board stays until it slides away";
    // Stops one 60 Hz frame short of 0.5 s; the single step after it lands on the frame that
    // clears the row.
    loop().RunFor(0.5 - 1.0 / 60);
    EXPECT_EQ(Rows(), "CA.---------|------------");
    loop().Step();
    EXPECT_EQ(Rows(), "...---------|------------") << "updateAns(true) at 0.5 s";
    loop().RunFor(0.1);
    EXPECT_EQ(Tile(0).currentChar, "O") << "the new board at 0.6 s";
}

}  // namespace
}  // namespace Testing
