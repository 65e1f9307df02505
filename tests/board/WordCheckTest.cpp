// Words of a several-word answer are fixed the moment they are complete, and the board is saved so
// a half-solved question resumes as it was left.
#include "BoardTestScene.h"

namespace Testing {
namespace {

class WordCheckTest : public BoardTest {
  protected:
    // The saved state of the only question in the pack's question file.
    nlohmann::json SavedQuestion() {
        nlohmann::json file = QuestionFile();
        if (file.is_null()) return file;
        return file["questions"][0];
    }
};

using Strings = std::vector<std::string>;

TEST_F(WordCheckTest, TheFirstWordIsFixedAndSavedBeforeTheSecondAndTheLastAfterTheVerdict) {
    Play(MakeQuestion("AB CD", "XY"));
    sound_.ClearPlayed();
    TapLetter("A");
    EXPECT_TRUE(QuestionFile().is_null()) << "nothing is saved before a word is complete";
    TapLetter("B");
    EXPECT_TRUE(Slot(0).isWord && Slot(1).isWord);
    EXPECT_TRUE(Slot(0).isLock && Slot(1).isLock);
    EXPECT_EQ(SlotColour(0), FixedColour);
    EXPECT_EQ(SlotColour(1), FixedColour);
    EXPECT_TRUE(Tile(0).isHintUse && Tile(1).isHintUse) << "the word's tiles are used up";
    EXPECT_EQ(view_->currentWordIndex, 1);
    EXPECT_EQ(Played(), (Strings{"tapLetter.wav", "partWordComplete.wav", "tapLetter.wav"}));

    nlohmann::json saved = SavedQuestion();
    ASSERT_FALSE(saved.is_null());
    EXPECT_EQ(saved["sequence"], (Strings{"A", "B", "", ""}));
    EXPECT_EQ(saved["sequence_fit"], (Strings{"A", "B", "2", "3"}));
    EXPECT_EQ(saved["randomize_character"], (Strings{"?", "?", "C", "D", "X", "Y"}));

    sound_.ClearPlayed();
    TapLetter("C");
    TapLetter("D");
    EXPECT_EQ(Played(), (Strings{"tapLetter.wav", "correctAnswer.wav", "partWordComplete.wav",
                                 "tapLetter.wav"}))
        << "the answer is judged before its last word is fixed";
    EXPECT_TRUE(Slot(12).isWord && Slot(13).isWord) << "the last word is still fixed";
}

// A right answer is counted only 3.25 s after its verdict. Saving the judged board would leave a
// question with every slot fixed and its pool emptied; quit in between and it could never be
// answered. The file keeps the half-solved state until the answer counts.
TEST_F(WordCheckTest, ABoardJudgedRightIsNotSavedAgain) {
    Play(MakeQuestion("AB CD", "XY"));
    TapLetters("AB");
    const auto halfSolved = Platform::Files::ReadAll(dataDir() / "testpack.json");
    ASSERT_TRUE(halfSolved);
    TapLetters("CD");
    EXPECT_EQ(Platform::Files::ReadAll(dataDir() / "testpack.json"), halfSolved);
    nlohmann::json saved = SavedQuestion();
    EXPECT_EQ(saved["sequence"], (Strings{"A", "B", "", ""}));
    EXPECT_EQ(saved["randomize_character"], (Strings{"?", "?", "C", "D", "X", "Y"}));
}

// A question file written by a game that still saved the judged board: every slot fixed. It is
// judged as soon as it is set up, as if its last letter had just been placed.
TEST_F(WordCheckTest, AQuestionSetUpWithNoFreeSlotIsJudgedAtOnce) {
    auto stuck = MakeQuestion("AB CD", "XY");
    stuck->sequence = {"A", "B", "C", "D"};
    stuck->sequence_fit = {"A", "B", "C", "D"};
    stuck->randomize_character = {"?", "?", "?", "?", "", ""};
    auto pack = MakePack({stuck, MakeQuestion("OWL")});
    QuizCore::UserData::coins = 0;
    controller_->NextQuestion();
    loop().RunFor(0.9);
    EXPECT_EQ(Played(), (Strings{"correctAnswer.wav"})) << "judged right once it is set up";
    EXPECT_FALSE(scene_->Input().enabled()) << "input stays off while the answer is celebrated";
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    loop().RunFor(3.25);
    EXPECT_EQ(pack->total_attemping, 1) << "the answer counts";
    EXPECT_EQ(QuizCore::UserData::score, 1);
    EXPECT_EQ(QuizCore::UserData::coins, 5);
    loop().RunFor(1.0);
    ASSERT_TRUE(view_->currentQuestionData);
    EXPECT_EQ(view_->currentQuestionData->answer, "OWL") << "the pack goes on";
}

TEST_F(WordCheckTest, TheQuestionFileOfAHalfSolvedBoardHoldsExactlyItsState) {
    auto q = MakeQuestion("TOP HAT", "Z");
    q->question_id = "42";
    q->question_image = "https://cdn.example/packs/testpack/tophat.jpg";
    q->question_image_name = "tophat.jpg";
    q->reveal_part = {0, 1, 0, 0};
    Play(q);
    TapLetters("TOP");
    TapLetter("A");  // placed after the save: not in the file until the next word is solved
    const auto text = Platform::Files::ReadAll(dataDir() / "testpack.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        R"({"ResultCode":"1","Message":"Packages list","hint_coin":"10","questions":[)"
        R"({"question_id":"42","package_id":"","question_image":"https://cdn.example/packs/testpack/tophat.jpg",)"
        R"("question_image_name":"tophat.jpg","answer":"TOP HAT","level":"","level_name":"",)"
        R"("sequence":["T","O","P","","",""],"correct_answer":["T","O","P","H","A","T"],)"
        R"("randomize_character":["?","?","?","H","A","T","Z"],"reveal_part":[0,1,0,0],)"
        R"("sequence_fit":["T","O","P","3","4","5"]}]})");
}

TEST_F(WordCheckTest, AResumedQuestionShowsItsSolvedWordFixedAndItsUsedTilesGone) {
    auto q = MakeQuestion("AB CD", "XY");
    q->sequence = {"A", "B", "", ""};
    q->sequence_fit = {"A", "B", "2", "3"};
    q->randomize_character = {"?", "?", "C", "D", "X", "Y"};
    Play(q);
    EXPECT_EQ(Rows(), "AB_---------|..----------");
    EXPECT_TRUE(Slot(0).isWord && Slot(1).isWord);
    EXPECT_EQ(Slot(0).questionIndex, -1);
    EXPECT_FALSE(Tile(0).shown() && Tile(0).gameObject().localScale.x > 0);
    scene_->Input().TapObject(Slot(1).gameObject());
    EXPECT_EQ(Rows(), "AB_---------|..----------") << "a solved word's letter cannot be given back";
    TapLetters("CD");
    EXPECT_EQ(SlotColour(12), FixedColour) << "CD is right";
}

TEST_F(WordCheckTest, ALetterOnlyPlacedBeforeTheSaveComesBackFixed) {
    auto q = MakeQuestion("AB CD", "XY");
    q->sequence = {"A", "B", "C", ""};
    q->sequence_fit = {"A", "B", "2", "3"};
    q->randomize_character = {"?", "?", "C", "D", "X", "Y"};
    Play(q);
    EXPECT_EQ(Rows(), "AB_---------|C.----------");
    EXPECT_TRUE(Slot(12).isLock);
    EXPECT_FALSE(Slot(12).isWord);
    EXPECT_EQ(SlotColour(12), FixedColour);
}

TEST_F(WordCheckTest, WordsAreRecognisedOnlyInAnswerOrder) {
    Play(MakeQuestion("AB CD"));
    TapLetters("CD");  // fills slots 0 and 1 with the second word
    EXPECT_FALSE(Slot(0).isWord);
    loop().RunFor(0.1);
    for (int i : {0, 1}) scene_->Input().TapObject(Slot(i).gameObject());
    TapLetters("AB");
    EXPECT_TRUE(Slot(0).isWord && Slot(1).isWord);
    TapLetters("DC");
    EXPECT_FALSE(Slot(12).isWord) << "DC is not CD";
}

TEST_F(WordCheckTest, APresetLetterOfALaterWordKeepsEarlierWordsUnrecognisedButTheAnswerIsJudged) {
    auto q = MakeQuestion("AB CD");
    q->sequence = {"", "", "", "D"};
    Play(q);
    TapLetters("AB");
    EXPECT_FALSE(Slot(0).isWord) << "the preset D counts among the occupied letters";
    EXPECT_TRUE(QuestionFile().is_null());
    TapLetter("C");
    EXPECT_EQ(SlotColour(12), FixedColour) << "the whole answer is still right";
}

TEST_F(WordCheckTest, TheWordCheckMovesTheHintCursorToTheNextWord) {
    Play(MakeQuestion("AB CDE F"));
    view_->hintOptionList.assign(6, &Tile(0));
    TapLetters("AB");
    EXPECT_EQ(view_->hintIndex, 2) << "six hint letters minus the four of CDE and F";
    TapLetters("CDE");
    EXPECT_EQ(view_->hintIndex, 5);
}

TEST_F(WordCheckTest, TheTutorialFixesWordsButSavesNothing) {
    QuizCore::UserGameData::isTutorialStart = true;
    QuizCore::UserGameData::tutorialIndex = 2;  // the question that plays freely
    Play(MakeQuestion("AB CD"));
    TapLetters("AB");
    EXPECT_TRUE(Slot(0).isWord);
    EXPECT_TRUE(QuestionFile().is_null());
}

}  // namespace
}  // namespace Testing
