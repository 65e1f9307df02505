// Question lists over the network: a pack with no question file asks the server (form bytes,
// saved file, continuation), offline it says so, and a failed or refused fetch changes no list
// and tells the player why the pack did not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PackageQuestion.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "play/AnswerLogFixture.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

using namespace PlayTesting;
using QuizCore::PackageQuestion;

namespace {

const std::string QuestionsUrl = Base + "Packages/get_package_questions";

// A one-question reply in the server's format. The per-letter arrays have four entries because
// "PARK" has four letters.
const std::string List =
    R"({"ResultCode":"1","Message":"Question list","questions":[)"
    R"({"question_id":"701","question_image":"http://server.test/q/701.jpg",)"
    R"("question_image_name":"701.jpg","answer":"PARK","sequence":["","","",""],)"
    R"("correct_answer":["P","A","R","K"],"randomize_character":["K","R","A","P"],)"
    R"("reveal_part":[0,0,0,0],"sequence_fit":["0","1","2","3"]}]})";

// Adds a dialog, a loading spinner and a seeded question list to the answer-log fixture. The seed
// and the counter make it visible when a fetch that should change nothing replaces the list or
// runs the continuation.
class QuestionListFetchTest : public AnswerLogFixture {
  protected:
    void SetUp() override {
        AnswerLogFixture::SetUp();
        auto& modalObject = scene().CreateObject("ModalView");
        modal = &modalObject.AddComponent<QuizView::ModalView>();
        modal->txtDescription = &modalObject.AddChild("Description").AddComponent<Platform::Text>();
        modal->txtAction = &modalObject.AddChild("Action").AddComponent<Platform::Text>();
        // The label sits one level below the button, so hiding the button means switching off the
        // label's parent. The offline test looks there.
        modal->txtCancel =
            &modalObject.AddChild("Cancel").AddChild("Label").AddComponent<Platform::Text>();
        auto& loadingObject = scene().CreateObject("Loading");
        spinner = &loadingObject.AddChild("Spinner");
        loadingObject.AddComponent<LoadingManager>().loadingOject = spinner;
        // A fetch that succeeds replaces this entry; one that fails must leave it.
        PackageQuestion::packageQuestionList = {Question("600", "KEPT")};
        gameplay->getAllData = [this] { ++continued; };
    }

    QuizView::ModalView* modal = nullptr;
    Platform::GameObject* spinner = nullptr;
    int continued = 0;
};

TEST_F(QuestionListFetchTest, WithoutAQuestionFileTheListComesFromTheServerAndIsSaved) {
    Platform::Files::MakeDirectories(dataDir() / "city");
    Platform::Files::WriteAtomic(dataDir() / "city" / "701.jpg", "a picture");
    net->On(QuestionsUrl, Reply::Ok(List).AfterFrames(2));
    gameplay->GetPackageQuestions(pack, 1);
    ASSERT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(net->Requests()[0].body, "user_id=57&package_id=7");
    EXPECT_EQ(continued, 0);
    Run(2.0 / 60);
    ASSERT_EQ(PackageQuestion::packageQuestionList.size(), 1u);
    EXPECT_EQ(PackageQuestion::packageQuestionList[0]->answer, "PARK");
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(nextQuestionFrames, std::vector<std::int64_t>{2});
    EXPECT_NE(File("city.json").find(R"("question_id":"701")"), std::string::npos);

    // The next entry reads the file and asks nothing.
    gameplay->GetPackageQuestions(pack, 1);
    EXPECT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(continued, 2);
}

// A question file that cannot be written (here a directory stands where it goes, which stops
// even root) does not stop the pack: the list that arrived plays, and the fault is logged.
TEST_F(QuestionListFetchTest, AListThatCannotBeSavedStillPlays) {
    Platform::Files::MakeDirectories(dataDir() / "city");
    Platform::Files::WriteAtomic(dataDir() / "city" / "701.jpg", "a picture");
    Platform::Files::MakeDirectories(dataDir() / "city.json" / "in-the-way");
    net->On(QuestionsUrl, Reply::Ok(List));
    gameplay->GetPackageQuestions(pack, 0);
    Run(2.0 / 60);
    ASSERT_EQ(PackageQuestion::packageQuestionList.size(), 1u);
    EXPECT_EQ(PackageQuestion::packageQuestionList[0]->answer, "PARK");
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(modal->txtDescription->text, "");
    EXPECT_FALSE(log_->Lines().empty());
}

TEST_F(QuestionListFetchTest, OfflineWithoutAFileTheDialogSaysGoOnline) {
    NetworkController::isDisconnect = true;
    gameplay->GetPackageQuestions(pack, 1);
    EXPECT_EQ(modal->txtDescription->text, "Go online to download your pack.");
    EXPECT_EQ(modal->txtAction->text, "Okay");
    EXPECT_FALSE(modal->txtCancel->gameObject().parent()->activeSelf()) << "one button only";
    // A second of frames gives a request that was merely delayed the chance to show up.
    Run(1.0);
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_EQ(PackageQuestion::packageQuestionList[0]->answer, "KEPT");
}

// The list stays as it was, and the player who tapped the pack hears why it did not open: the
// connection, or questions that did not load.
TEST_F(QuestionListFetchTest, AFailedOrRefusedFetchLeavesTheListAsItWas) {
    const std::string notLoaded =
        "Your pack is saved, but its questions could not be loaded. Please try again later.";
    const std::string noConnection = "Download failed\nPlease check your internet connections";
    struct Case {
        const char* name;
        Reply reply;
        const char* logged;
        bool spinnerHidden;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"no connection", Reply::Fail("Connection timed out"), "Connection timed out", true,
         noConnection},
        {"error status", Reply::Status(404), "HTTP/1.1 404 Not Found", true, notLoaded},
        {"refused", Reply::Ok(R"({"ResultCode":0,"Message":"Pack not owned"})"),
         "Error : Pack not owned", false, notLoaded},
        {"not JSON", Reply::Ok("<html>Bad gateway</html>"), nullptr, false, notLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        spinner->SetActive(true);
        net->On(QuestionsUrl, c.reply);
        gameplay->GetPackageQuestions(pack, 1);
        Run(0.5);
        if (c.logged) {
            EXPECT_TRUE(log_->Contains(c.logged));
        }
        EXPECT_FALSE(log_->Lines().empty()) << "the fault is logged";
        EXPECT_EQ(!spinner->activeSelf(), c.spinnerHidden);
        EXPECT_EQ(PackageQuestion::packageQuestionList[0]->answer, "KEPT");
        EXPECT_EQ(continued, 0);
        EXPECT_EQ(File("city.json"), "<missing>");
        EXPECT_EQ(modal->txtDescription->text, c.told);
    }
}

}  // namespace
