// What a player pays and earns on the board when late callbacks meet the player's own moves: a
// hint whose coin post ends after the board was judged, skipped or left, letters placed while a
// hint is on its way, two hints at once, a slow queue before the post, a finished pack entered
// again, the tutorial's coins, a wrong verdict overtaken by a right one, a picture after leaving.
// One row per race, each on a fresh board, checked by coins, board, saved question and reports.
#include <functional>

#include "BoardTestScene.h"
#include "core/GameSettings.h"
#include "core/PostScore.h"
#include "core/StoreUserQuestion.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/testing/HttpScriptedTransport.h"

namespace Testing {
namespace {

using QuizCore::UserData;
using QuizCore::UserGameData;
using Reply = Platform::HttpScriptedTransport::Reply;

class FairPlayTest;

struct Race {
    const char* name;
    // Plays the race on a board already showing `question` (pack play, online, 100 coins, hint
    // price 10, a coin post that ends 1 s after it starts).
    std::function<void(FairPlayTest&)> play;
    int coins;
    // The board as BoardTest::Rows() draws it at the end; null: not looked at.
    const char* rows;
    // The first question's saved sequence, its entries joined by ","; "-" for no question file.
    const char* saved;
    int progress;  // the pack's total_attemping at the end
    int reports;   // answer reports sent
    bool wrongSound = false;
    std::function<void(FairPlayTest&)> check = nullptr;
    const char* answer = "CAT";
};

void PrintTo(const Race& race, std::ostream* out) {
    *out << race.name;
}

class FairPlayTest : public BoardTest, public ::testing::WithParamInterface<Race> {
  public:
    void SetUp() override {
        BoardTest::SetUp();
        NetworkController::isDisconnect = false;
        UserData::id = "57";
        UserData::coins = 100;
        UserGameData::hintCoinValue = "10";
        Script(true);
    }
    // A fresh server script: coin posts refused 1 s after they start, so that the local balance
    // stays what the board made it; answer reports taken at once, or never answered.
    void Script(bool reportsAnswered) {
        net_ = std::make_shared<Platform::HttpScriptedTransport>();
        Platform::HttpClient::SetTransport(net_);
        net_->On(Url("Rewards/update_reward_points"),
                 Reply::Ok(R"({"ResultCode":0,"Message":"later"})").AfterSeconds(1.0));
        if (reportsAnswered)
            net_->On(Url("Packages/store_user_answer"), Reply::Ok(R"({"ResultCode":1})"));
    }

    static std::string Url(const char* path) {
        return QuizCore::GameSettings::Current().serverBaseUrl + path;
    }
    bool BuyHint() { return Tap(view_->hintCoinButton->gameObject()); }
    // A tap at once, without waiting for the tile to grow back.
    bool TapNow(const std::string& letter) {
        QuizView::QuestionCharacter* tile = TileWith(letter);
        return tile && Tap(tile->gameObject());
    }
    bool ConfirmSkip() {
        if (!Tap(skip_->gameObject())) return false;
        loop().RunFor(0.5);
        return Tap(*popUp_->txtAction->gameObject().parent());
    }
    std::string Saved() {
        const nlohmann::json file = QuestionFile();
        if (file.is_null()) return "-";
        std::string joined;
        bool first = true;
        for (const auto& entry : file["questions"][0]["sequence"]) {
            joined += (first ? "" : ",") + entry.get<std::string>();
            first = false;
        }
        return joined;
    }
    std::size_t Reports() const {
        return net_->RequestsTo(Url("Packages/store_user_answer")).size();
    }
    int SavedCoins() {
        const auto text = Platform::Files::ReadAll(dataDir() / "user.json");
        if (!text) return -1;
        return nlohmann::json::parse(*text)["data"]["coins"].get<int>();
    }
    // A rewarded video ready to be shown.
    void LoadVideo() {
        Platform::HouseAdNetwork::loadSeconds = 0;
        ads_->LoadRewardAds();
        loop().Step();
    }
    // The rows: members, so that they play the board as the fixture does.
    static std::vector<Race> Races();

    std::shared_ptr<QuizCore::PackageData> pack_;
    std::shared_ptr<Platform::HttpScriptedTransport> net_;
};

std::vector<Race> FairPlayTest::Races() {
    return {
        // --- letters placed while the coin post runs: the hint letter still lands at its own
        // position
        {"LetterOfTheHintPlacedDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.TapLetters("C");
             t.loop().RunFor(1.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        {"WrongLetterPlacedDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.TapLetters("T");
             t.loop().RunFor(1.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        {"TwoLettersPlacedDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.TapLetters("TA");
             t.loop().RunFor(1.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        {"FillersPlacedDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.TapLetters("XO");
             t.loop().RunFor(1.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        {"LetterPlacedBetweenTheRemovalAndTheLetter",
         [](FairPlayTest& t) {
             NetworkController::isDisconnect = true;  // the post ends at once
             t.BuyHint();
             t.loop().RunFrames(BoardTest::Frames(0.1) + 1);
             EXPECT_TRUE(t.TapNow("A"));
             t.loop().RunFor(0.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        {"LetterPlacedDuringTheSecondHintsPost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.loop().RunFor(1.8);
             ASSERT_TRUE(t.BuyHint());
             t.TapLetters("T");
             t.loop().RunFor(1.5);
         },
         80, "CA.---------|------------", "C,A,", 0, 0},
        // --- a hint whose board is judged, skipped or left before it lands
        {"RightAnswerTypedDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.TapLetters("CAT");
             t.loop().RunFor(8);
         },
         105, "...---------|------------", "-", 1, 1},
        {"SkipConfirmedDuringTheLastLettersPost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.loop().RunFor(1.8);
             ASSERT_TRUE(t.BuyHint());
             ASSERT_TRUE(t.ConfirmSkip());
             t.loop().RunFor(6);
         },
         90, "...---------|------------", "O,", 1, 1, false, nullptr, "OX"},
        {"BackDuringThePost",
         [](FairPlayTest& t) {
             t.BuyHint();
             t.loop().RunFor(0.2);
             t.view_->Back();
             t.sound_.ClearPlayed();
             t.loop().RunFor(2);
         },
         100, "...---------|------------", "-", 0, 0},
        // --- one hint at a time
        {"SecondCoinHintAfterAVideoTapDuringThePost",
         [](FairPlayTest& t) {
             t.LoadVideo();
             t.view_->CheckRewardAdsLoadOrNot();
             t.BuyHint();
             t.loop().RunFor(0.1);
             EXPECT_FALSE(t.Tap(t.view_->adsButton->gameObject())) << "the video waits its turn";
             t.loop().RunFor(0.6);
             EXPECT_FALSE(t.BuyHint()) << "the coin button waits for the hint";
             t.loop().RunFor(1.5);
         },
         90, "C..---------|------------", "C,,", 0, 0},
        // --- queued answers before the balance post: the hint still comes within the post's 5 s
        {"QueuedAnswersWhoseResendHangs",
         [](FairPlayTest& t) {
             auto queued = std::make_shared<AnswerArray>();
             queued->package_id = "7";
             queued->answer.push_back(std::make_shared<Answers>());
             StoreUserQuestion::storeAnswerArray.push_back(queued);
             t.Script(false);  // the resend never ends
             t.BuyHint();
             t.loop().RunFor(5.3);
         },
         90, "C..---------|------------", "C,,", 0, 1},
        // --- a finished pack pays its completion once
        {"FinishedPackEnteredAgain",
         [](FairPlayTest& t) {
             for (int entry = 0; entry < 3; ++entry) {
                 SCOPED_TRACE(entry);
                 t.view_->Back();
                 t.loop().RunFor(1.0);
                 t.pack_->total_attemping = 2;
                 t.controller_->NextQuestion();
                 t.loop().RunFor(0.6);
                 EXPECT_EQ(t.complete_->txtDescription->text,
                           entry == 0 ? "You have completed the pack!\nYou won 4 coins."
                                      : "You have completed the pack!");
                 ASSERT_TRUE(t.Tap(t.okay_->gameObject()));
                 t.loop().RunFor(4.0);
             }
         },
         104, nullptr, "-", 2, 0},
        // --- the tutorial's coins are saved as they land
        {"TutorialCoinsSavedAsTheyLand",
         [](FairPlayTest& t) {
             t.view_->Back();
             t.loop().RunFor(1.0);
             UserGameData::isTutorialStart = true;
             UserGameData::tutorialIndex = 2;
             auto q = MakeQuestion("OX");
             t.tutorial_->tutorialQuestionList.assign(3, {Platform::Picture(), q});
             t.controller_->TutorialShow();
             t.loop().RunFor(1.0);
             t.TapLetters("OX");
             t.loop().RunFor(3.0);
         },
         105, nullptr, "-", 0, 0, false,
         [](FairPlayTest& t) { EXPECT_EQ(t.SavedCoins(), 105) << "user.json"; }},
        // --- a wrong verdict overtaken by a right one keeps the right board
        {"WrongAnswerRetypedRightWithinItsReset",
         [](FairPlayTest& t) {
             t.TapLetters("CTA");
             t.loop().Step();
             ASSERT_TRUE(t.Tap(t.Slot(2).gameObject()));
             ASSERT_TRUE(t.Tap(t.Slot(1).gameObject()));
             t.loop().RunFrames(2);
             t.sound_.ClearPlayed();
             ASSERT_TRUE(t.TapNow("A"));
             ASSERT_TRUE(t.TapNow("T"));
             t.loop().RunFor(0.5);
         },
         100, "CAT---------|------------", "-", 0, 0},
        // --- a picture on its way when the player leaves
        {"PictureLoadingWhenThePlayerLeaves",
         [](FairPlayTest& t) {
             t.view_->Back();
             t.loop().RunFor(1.0);
             t.WritePicture(*QuizCore::PackageQuestion::packageQuestionList[0],
                            Platform::Colour::White());
             t.controller_->NextQuestion();
             t.loop().RunFor(0.3);
             t.view_->Back();
             t.loop().RunFor(1.0);
         },
         100, nullptr, "-", 0, 0, false,
         [](FairPlayTest& t) {
             EXPECT_TRUE(t.view_->answerImage->picture.empty()) << "no picture on the left screen";
         }},
    };
}

TEST_P(FairPlayTest, TheRaceEndsFair) {
    const Race& race = GetParam();
    const std::string answer = race.answer;
    pack_ = MakePack({MakeQuestion(answer, "XO"), MakeQuestion("COW")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    race.play(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(UserData::coins, race.coins);
    if (race.rows) {
        EXPECT_EQ(Rows(), race.rows);
    }
    EXPECT_EQ(Saved(), race.saved);
    EXPECT_EQ(pack_->total_attemping, race.progress);
    EXPECT_EQ(Reports(), static_cast<std::size_t>(race.reports));
    const std::vector<std::string> played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "inCorrectAnswer.wav") > 0, race.wrongSound);
    if (race.check) race.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Races, FairPlayTest, ::testing::ValuesIn(FairPlayTest::Races()),
                         [](const ::testing::TestParamInfo<Race>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Testing
