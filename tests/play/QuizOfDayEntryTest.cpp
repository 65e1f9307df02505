// The pack list's quiz-of-the-day entry on the scripted transport: its mark from the server's
// day and the day of the last solved quiz, and what a tap does offline, on a day already solved,
// on the next day and when the server refuses.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/QuizPacksView.h"
#include "core/QuizOfTheDay.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Text.h"
#include "platform/store/Prefs.h"
#include "play/AnswerLogFixture.h"
#include "ui/LoadingManager.h"
#include "ui/ModalView.h"

namespace {

using PlayTesting::Base;
using PlayTesting::Reply;
using QuizController::GameplayController;

const std::string QuizUrl = Base + "General/quiz_of_the_day";
const std::string DayUrl = Base + "Rewards/get_reward_points";
constexpr long long Today = 1699986600;  // a server day's first second
constexpr long long Tomorrow = Today + 86400;

Reply DayReply(long long stamp) {
    return Reply::Ok(R"({"ResultCode":1,"Message":"Reward points","reward_points":[],)"
                     R"("today_timestamp":)" +
                     std::to_string(stamp) + "}");
}

class QuizOfDayEntryTest : public PlayTesting::AnswerLogFixture {
  protected:
    void SetUp() override {
        AnswerLogFixture::SetUp();
        Platform::Scene& s = scene();
        Platform::Scene::BuildScope build(s);
        auto& modalObject = s.CreateObject("ModalView");
        modal = &modalObject.AddComponent<QuizView::ModalView>();
        modal->txtDescription = &modalObject.AddChild("Description").AddComponent<Platform::Text>();
        modal->txtAction = &modalObject.AddChild("Action").AddComponent<Platform::Text>();
        modal->txtCancel =
            &modalObject.AddChild("Cancel").AddChild("Label").AddComponent<Platform::Text>();
        auto& loadingObject = s.CreateObject("Loading");
        spinner = &loadingObject.AddChild("Spinner");
        loadingObject.AddComponent<LoadingManager>().loadingOject = spinner;

        Platform::GameObject& view = s.CreateObject("PackList");
        view.AddComponent<Platform::Camera>();
        Platform::GameObject& canvas = view.AddChild("Canvas");
        canvas.AddComponent<Platform::Canvas>();
        canvas.AddComponent<Platform::ResolutionScaler>();
        canvas.AddComponent<Platform::Raycaster>();
        canvas.AddComponent<Platform::CanvasGroup>();
        Platform::GameObject& area = canvas.AddChild("ViewContent").AddChild("SafeArea");
        list = &view.AddComponent<QuizView::QuizPacksView>();
        list->quizOfDayButton = &area.AddChild("QuizOfDay");
        list->quizOfDayMark = &list->quizOfDayButton->AddChild("Mark");
        list->quizOfDayMark->SetActive(false);
    }
    bool Marked() const { return list->quizOfDayMark->activeSelf(); }
    // The list appears and the server's day comes back.
    void Appear() {
        list->ViewAppeared();
        Run(0.1);
    }

    QuizView::QuizPacksView* list = nullptr;
    QuizView::ModalView* modal = nullptr;
    Platform::GameObject* spinner = nullptr;
};

TEST_F(QuizOfDayEntryTest, TheMarkShowsUntilTheServersDayIsTheOneSolved) {
    struct Case {
        const char* name;
        const char* solvedDay;
        long long serverDay;
        bool marked;
    };
    const Case cases[] = {Case{"never solved", "", Today, true},
                          Case{"solved today", "1699986600", Today, false},
                          Case{"solved yesterday", "1699900200", Today, true},
                          Case{"the next day", "1699986600", Tomorrow, true}};
    // The script hands an address's replies out in order.
    for (const Case& c : cases) net->On(DayUrl, DayReply(c.serverDay));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Prefs::SetString(GameplayController::QuizOfDaySolvedKey, c.solvedDay);
        Appear();
        EXPECT_EQ(Marked(), c.marked);
        EXPECT_TRUE(net->RequestsTo(QuizUrl).empty()) << "appearing fetches no question";
    }
}

TEST_F(QuizOfDayEntryTest, OfflineTheTapShowsTheFetchsMessageAndSendsNothing) {
    NetworkController::isDisconnect = true;
    list->QuizOfDayClickEvent();
    Run(0.2);
    EXPECT_EQ(modal->txtDescription->text, "No Internet Connection");
    EXPECT_TRUE(net->Requests().empty());
    EXPECT_FALSE(spinner->activeSelf());
    EXPECT_FALSE(QuizCore::UserGameData::isQuizOfDayPlay);
}

TEST_F(QuizOfDayEntryTest, ADaySolvedIsSaidSoAndTheNextDayFetchesAgain) {
    Platform::Prefs::SetString(GameplayController::QuizOfDaySolvedKey, "1699986600");
    net->On(DayUrl, DayReply(Today));
    net->On(DayUrl, DayReply(Today));
    net->On(DayUrl, DayReply(Tomorrow));
    net->On(QuizUrl, Reply::Ok(R"({"ResultCode":"0","Message":"Come back soon"})"));
    Appear();
    ASSERT_FALSE(Marked());

    list->QuizOfDayClickEvent();
    Run(0.1);
    EXPECT_EQ(modal->txtDescription->text, QuizView::QuizPacksView::QuizOfDaySolvedMessage);
    EXPECT_TRUE(net->RequestsTo(QuizUrl).empty());

    // Past the server's midnight: the tap learns the new day and fetches.
    list->QuizOfDayClickEvent();
    Run(0.1);
    EXPECT_TRUE(Marked());
    ASSERT_EQ(net->RequestsTo(QuizUrl).size(), 1u);
    EXPECT_EQ(modal->txtDescription->text, "Come back soon") << "a refusal's message is shown";
    EXPECT_FALSE(spinner->activeSelf());
    EXPECT_FALSE(QuizCore::UserGameData::isQuizOfDayPlay);
}

// The quiz of the day has no pack: its hints cost the game's own price, not the last pack's.
TEST_F(QuizOfDayEntryTest, TheQuizsHintPriceIsNotTheLastPacksOne) {
    QuizCore::UserGameData::hintCoinValue = "25";  // the price of the pack played before
    net->On(DayUrl, DayReply(Today));
    net->On(QuizUrl,
            Reply::Ok(R"({"ResultCode":1,"Message":"Quiz of the day","data":{"question_id":"q9",)"
                      R"("question_image":"http://server.test/owl.jpg","reward_point":25,)"
                      R"("answer":"OWL","sequence":["","",""],"correct_answer":["O","W","L"],)"
                      R"("randomize_character":["W","O","L"],"reveal_part":[0,0,0,0]}})"));
    Appear();
    ASSERT_TRUE(Marked());
    list->QuizOfDayClickEvent();
    Run(0.1);
    ASSERT_TRUE(QuizCore::UserGameData::isQuizOfDayPlay);
    EXPECT_EQ(QuizCore::UserGameData::hintCoinValue, "10");
}

// The tap asks the server's day first when the last one heard of is solved; a second tap
// while that answer is awaited asks nothing more, and once it has come a tap asks again.
TEST_F(QuizOfDayEntryTest, ATapWhileTheDayIsAskedAsksNothingMore) {
    Platform::Prefs::SetString(GameplayController::QuizOfDaySolvedKey, "1699986600");
    net->On(DayUrl, DayReply(Today));
    for (int i = 0; i < 3; ++i) net->On(DayUrl, DayReply(Today));
    Appear();
    ASSERT_FALSE(Marked());
    const std::size_t asked = net->RequestsTo(DayUrl).size();

    list->QuizOfDayClickEvent();
    list->QuizOfDayClickEvent();
    Run(0.1);
    EXPECT_EQ(net->RequestsTo(DayUrl).size(), asked + 1) << "the second tap asked again";
    EXPECT_EQ(modal->txtDescription->text, QuizView::QuizPacksView::QuizOfDaySolvedMessage);

    list->QuizOfDayClickEvent();
    Run(0.1);
    EXPECT_EQ(net->RequestsTo(DayUrl).size(), asked + 2) << "a tap after the answer asks again";
}

}  // namespace
