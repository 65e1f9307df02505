// A question left half played and set up again after the game was killed: what the question file
// keeps of the board, and what the board makes of it. Only letters given by a hint (or by the
// content) come back fixed; the player's own letters come back as placed letters, and a board
// that comes back full is judged as if its last letter had just been placed.
#include "BoardTestScene.h"
#include "core/GameSettings.h"
#include "core/QuestionReader.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/HttpScriptedTransport.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;
using QuizCore::UserGameData;
using Strings = std::vector<std::string>;

class ResumeTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        UserGameData::hintCoinValue = "10";
        UserData::coins = 100;
    }

    // The coin post answers a second after the tap, so the player can place letters meanwhile.
    void SlowCoinPost() {
        using Reply = Platform::HttpScriptedTransport::Reply;
        NetworkController::isDisconnect = false;
        UserData::id = "57";
        auto net = std::make_shared<Platform::HttpScriptedTransport>();
        Platform::HttpClient::SetTransport(net);
        net->On(QuizCore::GameSettings::Current().serverBaseUrl + "Rewards/update_reward_points",
                Reply::Ok(R"({"ResultCode":1,"Message":"Updated","response":{"coins":90}})")
                    .AfterSeconds(1.0));
    }

    // A question as the pack's question file holds it, read the way the game reads that file.
    static std::shared_ptr<QuizCore::QuestionData> Saved(const std::string& answer,
                                                         nlohmann::json board) {
        nlohmann::json q = {{"question_id", "7"},
                            {"question_image", "pictures/q.jpg"},
                            {"question_image_name", "q.jpg"},
                            {"answer", answer},
                            {"reveal_part", {0, 0, 0, 0}}};
        Strings correct;
        Strings fit;
        for (const std::string& c : QuizView::BoardText::Characters(answer)) {
            if (c == " ") continue;
            correct.push_back(c);
            fit.push_back(std::to_string(fit.size()));
        }
        q["correct_answer"] = correct;
        q["sequence_fit"] = fit;
        for (auto& [key, value] : board.items()) q[key] = value;
        return QuizCore::QuestionReader::Read(q);
    }

    bool TapSlot(int i) { return Tap(Slot(i).gameObject()); }
};

// A letter typed while the hint's coin post runs goes back when the hint lands, so the file the
// hint writes holds the hint's letter alone, at its own position, and no letter of the player's.
TEST_F(ResumeTest, ALetterTypedWhileTheHintIsOnItsWayIsNotSavedWithIt) {
    SlowCoinPost();
    auto q = MakeQuestion("CAT", "XO");
    q->question_id = "7";
    q->question_image = "pictures/q.jpg";
    q->question_image_name = "q.jpg";
    Play(q);
    ASSERT_TRUE(Tap(view_->hintCoinButton->gameObject()));
    TapLetter("T");  // while the post runs
    loop().RunFor(1.5);
    ASSERT_EQ(Rows(), "C..---------|------------");
    const auto text = Platform::Files::ReadAll(dataDir() / "testpack.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"ResultCode":"1","Message":"Packages list","hint_coin":"10","questions":[)"
                     R"({"question_id":"7","package_id":"","question_image":"pictures/q.jpg",)"
                     R"("question_image_name":"q.jpg","answer":"CAT","level":"","level_name":"",)"
                     R"("sequence":["C","",""],"correct_answer":["C","A","T"],)"
                     R"("randomize_character":["?","A","T","?","?"],"reveal_part":[0,0,0,0],)"
                     R"("sequence_fit":["0","1","2"]}]})");
}

TEST_F(ResumeTest, AHintAloneIsSavedAsBefore) {
    NetworkController::isDisconnect = true;
    Play(MakeQuestion("AB CD", "XY"));
    ASSERT_TRUE(Tap(view_->hintCoinButton->gameObject()));
    loop().RunFor(0.5);
    nlohmann::json saved = QuestionFile()["questions"][0];
    EXPECT_EQ(saved["sequence"], (Strings{"A", "", "", ""}));
    EXPECT_EQ(saved["randomize_character"], (Strings{"?", "B", "C", "D", "?", "?"}));
    EXPECT_FALSE(saved.contains("sequence_placed")) << "no letter of the player's to keep";
}

// The words solved before the restart are behind the player: the next word typed is checked as
// the next word, fixed and saved.
TEST_F(ResumeTest, TheWordAfterTheSolvedOnesIsTheOneChecked) {
    Play(Saved("AB CD EF", {{"sequence", {"A", "B", "", "", "", ""}},
                            {"sequence_fit", {"A", "B", "2", "3", "4", "5"}},
                            {"randomize_character", {"?", "?", "C", "D", "E", "F"}}}));
    EXPECT_EQ(view_->currentWordIndex, 1);
    TapLetters("CD");
    EXPECT_EQ(Rows(), "AB_CD_------|..----------");
    EXPECT_TRUE(Slot(3).isWord && Slot(4).isWord);
    EXPECT_EQ(QuestionFile()["questions"][0]["sequence_fit"],
              (Strings{"A", "B", "C", "D", "4", "5"}));
}

// What each kind of saved letter becomes when the question is set up again.
struct RestoreCase {
    const char* name;
    nlohmann::json board;
    std::string rows;
    std::vector<int> placed;  // slots the player can give back
    std::vector<int> fixed;   // slots with the padlock
};

class RestoreTest : public ResumeTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, OnlyGivenLettersComeBackFixed) {
    const RestoreCase& c = GetParam();
    Play(Saved("AB CD", c.board));
    EXPECT_EQ(Rows(), c.rows);
    for (int i : c.fixed) {
        EXPECT_TRUE(Slot(i).isLock) << "slot " << i;
        EXPECT_TRUE(Slot(i).lockMark->activeSelf()) << "slot " << i;
    }
    for (int i : c.placed) {
        const std::string letter = Slot(i).GetCharacter();
        EXPECT_FALSE(Slot(i).isLock) << "slot " << i;
        EXPECT_FALSE(Slot(i).lockMark->activeSelf()) << "slot " << i;
        EXPECT_EQ(SlotColour(i), PlacedColour) << "slot " << i;
        EXPECT_EQ(TileWith(letter), nullptr) << "its tile is in the slot, not in the pool";
        ASSERT_TRUE(TapSlot(i));
        EXPECT_EQ(Slot(i).GetCharacter(), "") << "slot " << i << " gives its letter back";
        EXPECT_NE(TileWith(letter), nullptr) << letter << " is back in the pool";
    }
    for (int i : c.fixed) {
        ASSERT_TRUE(TapSlot(i));
        EXPECT_NE(Slot(i).GetCharacter(), "") << "slot " << i << " keeps its letter";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavedBoards, RestoreTest,
    ::testing::Values(
        RestoreCase{"TypedBesideAHintsLetter",
                    {{"sequence", {"", "B", "", ""}},
                     {"sequence_placed", {"A", "", "", ""}},
                     {"randomize_character", {"A", "?", "C", "D", "?", "?"}}},
                    "AB_---------|..----------",
                    {0},
                    {1}},
        RestoreCase{"TypedInALaterWord",
                    {{"sequence", {"A", "", "", ""}},
                     {"sequence_placed", {"", "", "C", ""}},
                     {"randomize_character", {"?", "B", "C", "D", "?", "?"}}},
                    "A._---------|C.----------",
                    {12},
                    {0}},
        // Written before typed letters were kept apart: a letter that is not the answer's there
        // can only have been typed, since hints and the content give right letters.
        RestoreCase{"OlderFilesWrongLetter",
                    {{"sequence", {"X", "B", "", ""}},
                     {"randomize_character", {"X", "?", "C", "D", "A", "?"}}},
                    "XB_---------|..----------",
                    {0},
                    {1}},
        RestoreCase{"TypedLetterWhoseTileIsGone",
                    {{"sequence", {"", "", "", ""}},
                     {"sequence_placed", {"A", "", "", ""}},
                     {"randomize_character", {"?", "B", "C", "D", "X", "Y"}}},
                    ".._---------|..----------",
                    {},
                    {}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST_F(ResumeTest, AFullRightBoardIsJudgedRightOnceItIsPlayable) {
    UserData::coins = 0;
    auto restored = Saved("OWL", {{"sequence", {"", "W", ""}},
                                  {"sequence_placed", {"O", "", "L"}},
                                  {"randomize_character", {"O", "?", "L", "?"}}});
    auto pack = MakePack({restored, MakeQuestion("CAT")});
    controller_->NextQuestion();
    sound_.ClearPlayed();
    // Entering: the board is built 0.1 s after the start and playable 0.8 s after that.
    loop().RunFrames(Frames(0.9) - 1);
    EXPECT_EQ(Rows(), "OWL---------|------------");
    EXPECT_TRUE(Played().empty());
    loop().Step();
    EXPECT_EQ(Played(), Strings{"correctAnswer.wav"});
    EXPECT_FALSE(scene_->Input().enabled()) << "input stays off while the answer is celebrated";
    loop().RunFor(3.25);
    EXPECT_EQ(pack->total_attemping, 1);
    EXPECT_EQ(UserData::score, 1);
    EXPECT_EQ(UserData::coins, 5) << "four reveal tiles in place: the full five coins";
    loop().RunFor(1.0);
    ASSERT_TRUE(view_->currentQuestionData);
    EXPECT_EQ(view_->currentQuestionData->answer, "CAT");
}

class WrongBoardTest
    : public ResumeTest,
      public ::testing::WithParamInterface<std::pair<const char*, nlohmann::json>> {};

TEST_P(WrongBoardTest, AFullWrongBoardGivesTheTypedLettersBack) {
    MakePack({Saved("OWL", GetParam().second)});
    controller_->NextQuestion();
    sound_.ClearPlayed();
    loop().RunFor(0.9);
    EXPECT_EQ(Rows(), "LWO---------|------------");
    EXPECT_TRUE(Slot(0).wrongMark->activeSelf()) << "judged wrong once playable";
    EXPECT_TRUE(Slot(2).wrongMark->activeSelf());
    EXPECT_FALSE(Slot(1).wrongMark->activeSelf()) << "the hint's W stays right";
    loop().RunFrames(Frames(GameplayController::WrongAnswerDelay) - 1);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(Rows(), "LWO---------|------------");
    loop().Step();
    EXPECT_EQ(Played(), Strings{"inCorrectAnswer.wav"});
    EXPECT_EQ(Rows(), ".W.---------|------------") << "the typed letters went back";
    sound_.ClearPlayed();
    TapLetters("OL");
    EXPECT_EQ(Played(), (Strings{"tapLetter.wav", "correctAnswer.wav", "tapLetter.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    SavedBoards, WrongBoardTest,
    ::testing::Values(
        std::pair<const char*, nlohmann::json>{"KeptApart",
                                               {{"sequence", {"", "W", ""}},
                                                {"sequence_placed", {"L", "", "O"}},
                                                {"randomize_character", {"O", "?", "L", "?"}}}},
        std::pair<const char*, nlohmann::json>{
            "OlderFile",
            {{"sequence", {"L", "W", "O"}}, {"randomize_character", {"O", "?", "L", "?"}}}}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace Testing
