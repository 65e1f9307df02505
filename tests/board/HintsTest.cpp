// The two hint buttons, what a hint takes away and gives, what it saves, the small dialog, and the
// skip with its confirmation.
#include "BoardTestScene.h"
#include "core/GameSettings.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/testing/HttpScriptedTransport.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;
using QuizCore::UserGameData;
using Strings = std::vector<std::string>;

// Drives the hint and skip buttons by taps and compares the board, the pool, the balance, the
// dialog and the saved file at counted moments. A bought hint takes the price at the tap, waits
// for the coin post, clears the tiles that are not needed and then fixes a letter; a video hint
// joins that path once the video is over. The fixture starts offline with 100 coins and a price of
// 10, so hints follow their tap quickly and the balance goes 90, 80, 70. Tests about a slow post
// go online again and script the server's reply.
class HintsTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        // Offline the coin post ends at once, so the hint comes 0.1 s after the tap.
        NetworkController::isDisconnect = true;
        UserGameData::hintCoinValue = "10";
        UserData::coins = 100;
    }
    // '1' a tile in the pool, '0' gone, in tile order over the shown tiles.
    std::string Pool() {
        // A '0' stands for a tile used in a slot as well as for one a hint took away, since both
        // are shrunk to nothing. "01100" for C A T X O means C placed, A and T free, X and O
        // removed.
        std::string pool;
        for (auto* tile : view_->questionCharacters) {
            if (tile->shown()) pool += tile->gameObject().localScale.x > 0 ? '1' : '0';
        }
        return pool;
    }
    bool BuyHint() { return Tap(view_->hintCoinButton->gameObject()); }
    // A snapshot of the first question as saved at the moment of the call, so it has to be read
    // again after a further hint.
    nlohmann::json Saved() { return QuestionFile()["questions"][0]; }
    float PopUpScale() { return popUp_->gameObject().localScale.x; }
    float OverlayAlpha() { return view_->blackImgObj->GetComponent<Platform::Image>()->colour.a; }
};

TEST_F(HintsTest, TheFirstHintLeavesOnlyTheNeededTilesAndFixesTheFirstLetterAFifteenthLater) {
    Play(MakeQuestion("AB CD", "XY"));
    sound_.ClearPlayed();
    ASSERT_TRUE(BuyHint());
    EXPECT_EQ(Played(), Strings{"tapOpen.wav"});
    EXPECT_EQ(UserData::coins, 90) << "the price is taken at once";
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    // Times in this test count from the tap: the tiles go at 0.1 s, the letter lands at 0.1 + 0.15
    // = 0.25 s and the button wakes at 0.5 s.
    loop().RunFrames(Frames(0.1) - 1);
    EXPECT_EQ(Pool(), "111111");
    loop().Step();
    EXPECT_EQ(Pool(), "111100") << "at 0.1 s the pool shrinks at once to A B C D";
    EXPECT_TRUE(Tile(4).isHintUse && Tile(5).isHintUse);
    EXPECT_EQ(view_->hintLetters, (Strings{"A", "B", "C", "D"}));
    loop().RunFrames(Frames(0.15) - 1);
    EXPECT_EQ(Rows(), ".._---------|..----------");
    loop().Step();
    EXPECT_EQ(Rows(), "A._---------|..----------") << "A fixed 0.15 s after the removal";
    EXPECT_TRUE(Slot(0).isLock);
    EXPECT_EQ(SlotColour(0), FixedColour);
    EXPECT_TRUE(Tile(0).isHintUse);
    // Frames(0.25) have run since the tap, so this stops one frame before the button wakes at 0.5
    // s.
    loop().RunFrames(Frames(0.5) - Frames(0.25) - 1);
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    loop().Step();
    EXPECT_TRUE(view_->hintCoinButton->interactable) << "0.5 s after the coin post ended";

    nlohmann::json saved = Saved();
    // The saved sequence has an entry for each letter and none for the space, so "AB CD" gives
    // four.
    EXPECT_EQ(saved["sequence"], (Strings{"A", "", "", ""}));
    // A question mark replaces a tile that is no longer free: A is used by the hint, X and Y were
    // taken away.
    EXPECT_EQ(saved["randomize_character"], (Strings{"?", "B", "C", "D", "?", "?"}));
    EXPECT_EQ(saved["sequence_fit"], (Strings{"0", "1", "2", "3"})) << "sequence_fit stays";

    ASSERT_TRUE(BuyHint());
    // The first hint needed 0.25 s. Later ones have no tiles left to remove and are on the board
    // within 0.2 s.
    loop().RunFor(0.2);
    EXPECT_EQ(Rows(), "AB_---------|..----------") << "the second hint gives B";
    EXPECT_TRUE(Slot(0).isWord && Slot(1).isWord) << "and AB is solved";
    saved = Saved();
    // The entries of a solved word change from position numbers to its letters; C and D keep 2 and
    // 3 because their word is still open.
    EXPECT_EQ(saved["sequence_fit"], (Strings{"A", "B", "2", "3"}));
    // With the 0.2 s before it this passes the 0.5 s for which the coin button stays off after a
    // hint.
    loop().RunFor(0.5);
    ASSERT_TRUE(BuyHint());
    loop().RunFor(0.2);
    EXPECT_EQ(Rows(), "AB_---------|C.----------") << "the third hint gives C";
    EXPECT_EQ(UserData::coins, 70);
}

TEST_F(HintsTest, AHintTakesThePlacedLettersBackFirstAndFixesTheFirstOpenPosition) {
    Play(MakeQuestion("CAT", "XO"));
    TapLetters("XO");
    EXPECT_EQ(Rows(), "XO.---------|------------");
    ASSERT_TRUE(BuyHint());
    EXPECT_EQ(Rows(), "...---------|------------") << "the player's letters return at once";
    loop().RunFor(0.5);  // the hint's tile has shrunk away by then
    EXPECT_EQ(Rows(), "C..---------|------------");
    EXPECT_EQ(Pool(), "01100") << "C used, A and T left, X and O taken away";
}

// The hint comes when the coin post is over. A letter the player places meanwhile would take
// the lowest free slot and push the hint letter out of its own: the letters placed since the tap
// go back when the hint lands, and the hint letter takes its own position.
TEST_F(HintsTest, ALetterPlacedWhileTheCoinPostRunsGoesBackAndTheHintLandsInItsOwnSlot) {
    using Reply = Platform::HttpScriptedTransport::Reply;
    NetworkController::isDisconnect = false;
    UserData::id = "57";
    auto net = std::make_shared<Platform::HttpScriptedTransport>();
    Platform::HttpClient::SetTransport(net);
    const std::string coinsUrl =
        QuizCore::GameSettings::Current().serverBaseUrl + "Rewards/update_reward_points";
    // The reply names the balance the board already has after paying, 100 - 10 = 90, so the coin
    // check below holds whether or not the reply's number is taken over.
    net->On(coinsUrl, Reply::Ok(R"({"ResultCode":1,"Message":"Updated","response":{"coins":90}})")
                          .AfterSeconds(1.0));
    Play(MakeQuestion("CAT", "XO"));
    ASSERT_TRUE(BuyHint());
    TapLetter("T");  // 0.25 s later, while the post runs
    EXPECT_EQ(Rows(), "T..---------|------------");
    // With the 0.25 s of the letter tap this makes 1.45 s since the purchase. The hint letter is
    // due at 1 + 0.1 + 0.15 = 1.25 s.
    loop().RunFor(1.2);
    EXPECT_EQ(Rows(), "C..---------|------------") << "the hint letter in its own slot";
    EXPECT_TRUE(Slot(0).isLock);
    EXPECT_NE(TileWith("T"), nullptr) << "the player's letter is back in the pool";
    EXPECT_EQ(UserData::coins, 90);
    EXPECT_EQ(Saved()["sequence"], (Strings{"C", "", ""}));
    sound_.ClearPlayed();
    TapLetters("AT");
    // The verdict falls inside the tap on T, before that tap plays its own sound, hence
    // correctAnswer stands ahead of the second tapLetter.
    EXPECT_EQ(Played(), (Strings{"tapLetter.wav", "correctAnswer.wav", "tapLetter.wav"}))
        << "the question stays solvable";
}

TEST_F(HintsTest, AFullyFixedQuestionIsJudgedByTheFirstHint) {
    // In the tutorial a question is not judged when it is set up, so only the hint judges it.
    UserGameData::isTutorialStart = true;
    UserGameData::tutorialIndex = 2;
    auto q = MakeQuestion("OX");
    q->sequence = {"O", "X"};
    // Three entries, so that the tutorial index 2 set above has a question behind it.
    tutorial_->tutorialQuestionList.assign(3, {Platform::Picture(), q});
    Play(q);
    sound_.ClearPlayed();
    ASSERT_TRUE(BuyHint());
    loop().RunFor(0.25);
    EXPECT_TRUE(view_->hintOptionList.empty()) << "no tile is needed";
    EXPECT_EQ(Played(), (Strings{"tapOpen.wav", "correctAnswer.wav"})) << "judged at once";
}

TEST_F(HintsTest, TheBalanceDecidesWhetherTheHintIsSold) {
    struct Case {
        const char* price;
        int coins;
        bool sold;
    } cases[] = {{"10", 10, true}, {"10", 9, false}, {"0", 0, true}};
    // The cases sit on the border: a balance equal to the price buys and leaves 0, one coin less
    // is refused, and a price of 0 sells even to an empty purse.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " with " + std::to_string(c.coins) + " coins");
        Play(MakeQuestion("OWL"));
        // Price and balance are set after the board is up; what counts is their value at the tap.
        UserGameData::hintCoinValue = c.price;
        UserData::coins = c.coins;
        // The tap succeeds in the refused case too, as the button stays live and answers with the
        // dialog instead of a hint.
        ASSERT_TRUE(BuyHint());
        // Long enough for either outcome: the letter after 0.25 s or the dialog grown after 0.5 s.
        loop().RunFor(0.6);
        EXPECT_EQ(UserData::coins, c.sold ? c.coins - std::stoi(c.price) : c.coins);
        EXPECT_EQ(Rows(), c.sold ? "O..---------|------------" : "...---------|------------");
        EXPECT_EQ(PopUpScale(), c.sold ? 0.0f : 1.0f);
        if (!c.sold) popUp_->ActionClickEvent();
        loop().RunFor(0.6);
        // The cases share one scene, so the board is left and given a second to settle before the
        // next question is played on it.
        view_->Back();
        loop().RunFor(1.0);
    }
}

TEST_F(HintsTest, NotEnoughCoinsShowsTheDialogWhoseOkayOnlyClosesItUntilThereIsAStore) {
    Play(MakeQuestion("OWL"));
    UserData::coins = 9;
    ASSERT_TRUE(BuyHint());
    EXPECT_EQ(popUp_->txtDescription->text, "You don't have enough coins\n You can get some here!");
    EXPECT_EQ(popUp_->txtAction->text, "Okay");
    // The same dialog serves the skip, which needs its No button, so the cancel side has to be
    // hidden for this message.
    EXPECT_FALSE(popUp_->txtCancel->gameObject().parent()->activeSelf()) << "no cancel button";
    loop().RunFrames(Frames(0.25));
    EXPECT_NEAR(PopUpScale(), 1 - 1.0 / 8, 1e-5) << "cubic ease-out: 1 - (1 - p)^3";
    loop().RunFrames(Frames(0.25));
    EXPECT_EQ(PopUpScale(), 1.0f);
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.7f);
    EXPECT_TRUE(view_->hintCoinButton->interactable) << "nothing was bought";
    EXPECT_EQ(UserData::coins, 9);

    ASSERT_TRUE(Tap(*popUp_->txtAction->gameObject().parent()));
    loop().RunFor(0.5);
    EXPECT_EQ(PopUpScale(), 0.0f);
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.0f);
    EXPECT_EQ(Rows(), "...---------|------------");
}

TEST_F(HintsTest, AHintThatCompletesARightAnswerDoesNotSaveTheJudgedBoard) {
    Play(MakeQuestion("OX"));
    ASSERT_TRUE(BuyHint());
    loop().RunFor(0.6);
    const auto afterFirst = Platform::Files::ReadAll(dataDir() / "testpack.json");
    // Without this check two failed reads would compare as equal and the test would pass with no
    // file at all.
    ASSERT_TRUE(afterFirst);
    sound_.ClearPlayed();
    ASSERT_TRUE(BuyHint());
    loop().RunFor(0.2);
    EXPECT_EQ(Played(), (Strings{"tapOpen.wav", "correctAnswer.wav"}));
    // The first hint's save, O fixed and X open, stays byte for byte, so the finished answer is
    // not stored as a board to continue.
    EXPECT_EQ(Platform::Files::ReadAll(dataDir() / "testpack.json"), afterFirst);
    // Twice the 0.5 s after which the button comes back when a hint leaves the question open.
    loop().RunFor(1.0);
    EXPECT_FALSE(view_->hintCoinButton->interactable) << "not back while the answer is celebrated";
}

TEST_F(HintsTest, TheVideoButtonIsGreyAndDeadWhileNoVideoIsReadyAndTestedEveryTwoSeconds) {
    Platform::HouseAdNetwork::loadSeconds = 100;  // no video arrives until the case says so
    Play(MakeQuestion("OWL"));
    loop().RunFor(3.2);  // past the screen's own ResetPictureImage 4 s after it started
    const Platform::Colour grey{214.0f / 255, 214.0f / 255, 214.0f / 255, 1};
    EXPECT_EQ(view_->adsImage->colour, grey);
    EXPECT_FALSE(view_->adsButton->interactable);
    EXPECT_FALSE(Tap(view_->adsButton->gameObject())) << "a grey button takes no tap";

    // The network finishes loading a video: the next test, at most 2 s later, lights the button.
    // (Videos load only online.)
    NetworkController::isDisconnect = false;
    Platform::HouseAdNetwork::loadSeconds = 0;
    ads_->LoadRewardAds();
    // One step lets the video, which now loads in no time, arrive while the board still counts as
    // online; after that the test goes offline again.
    loop().Step();
    NetworkController::isDisconnect = true;
    loop().RunFor(2.0);
    EXPECT_EQ(view_->adsImage->colour, Platform::Colour::White());
    ASSERT_TRUE(view_->adsButton->interactable);

    sound_.ClearPlayed();
    ASSERT_TRUE(Tap(view_->adsButton->gameObject()));
    EXPECT_EQ(Played(), Strings{"tapOpen.wav"});
    EXPECT_FALSE(view_->adsButton->interactable);
    EXPECT_FALSE(view_->hintCoinButton->interactable);
    // The callback is kept here and called by hand further down, in place of a video watched to
    // its end. Until that call no hint is given.
    ASSERT_TRUE(ads_->rewardAdsComplete) << "the video is shown with the reward to give";
    loop().RunFrames(Frames(0.5));
    EXPECT_TRUE(view_->hintCoinButton->interactable) << "the coin button again after 0.5 s";

    ads_->rewardAdsComplete();  // the player watched it to the end
    EXPECT_EQ(view_->adsImage->colour, grey);
    loop().RunFor(0.25);
    EXPECT_EQ(Rows(), "O..---------|------------") << "the same hint as one paid in coins";
    EXPECT_EQ(UserData::coins, 100) << "a video hint costs nothing";
    // The 2 s count from the end of the video, and 0.25 s of them have passed while the hint
    // landed.
    loop().RunFrames(Frames(2.0) - Frames(0.25) - 1);
    EXPECT_FALSE(view_->adsButton->interactable) << "grey until the test 2 s later";
    loop().Step();
    EXPECT_TRUE(view_->adsButton->interactable);
}

TEST_F(HintsTest, ARightAnswerStopsTheVideoButtonsTest) {
    Play(MakeQuestion("OX"));
    // Shows that the repeating call runs under this name. Without it the check after the answer
    // would also pass if the method had been renamed.
    EXPECT_TRUE(Platform::IsInvoking(view_, "CheckRewardAdsLoadOrNot"));
    TapLetters("OX");
    EXPECT_FALSE(Platform::IsInvoking(view_, "CheckRewardAdsLoadOrNot"));
    EXPECT_FALSE(view_->hintCoinButton->interactable);
}

TEST_F(HintsTest, SkipAsksFirstNoChangesNothingAndYesSkipsWithItsEvents) {
    // A skip moves on to another picture, so this needs a pack with a second question behind the
    // first.
    auto pack = MakePack({MakeQuestion("OX"), MakeQuestion("COW")});
    controller_->NextQuestion();
    loop().RunFor(0.9);
    ASSERT_TRUE(Tap(skip_->gameObject()));
    EXPECT_EQ(popUp_->txtDescription->text, "Reveal the answer\nand go to next picture?");
    EXPECT_EQ(popUp_->txtAction->text, "Yes");
    EXPECT_EQ(popUp_->txtCancel->text, "No");
    EXPECT_TRUE(popUp_->txtCancel->gameObject().parent()->activeSelf());
    loop().RunFor(0.5);
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.7f);

    ASSERT_TRUE(Tap(*popUp_->txtCancel->gameObject().parent()));
    loop().RunFor(0.5);
    EXPECT_EQ(PopUpScale(), 0.0f);
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.0f);
    EXPECT_FALSE(GameplayController::isSkipAnswer);
    EXPECT_TRUE(scene_->Input().enabled());

    ASSERT_TRUE(Tap(skip_->gameObject()));
    loop().RunFor(0.5);
    // Earlier steps have already written analytics lines, so the two of the skip are found by
    // their offset from this count.
    const std::size_t before = AnalyticsLines().size();
    ASSERT_TRUE(Tap(*popUp_->txtAction->gameObject().parent()));
    EXPECT_TRUE(GameplayController::isSkipAnswer);
    // Input is off from the confirmation on, so no tap can change the board during the 2.5 s
    // before the skip is reported.
    EXPECT_FALSE(scene_->Input().enabled());
    const Strings lines = AnalyticsLines();
    // Stops the test here on a wrong count, because the next checks index both new lines.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], R"({"event":"Game_Play_Screen","parameters":{"Skip_Answer":1.0}})");
    EXPECT_EQ(lines[before + 1], R"({"event":"testpack","parameters":{"Skip_Answer":1}})");
    loop().RunFrames(Frames(2.5) - 1);
    EXPECT_EQ(pack->total_attemping, 0);
    loop().Step();
    EXPECT_EQ(pack->total_attemping, 1) << "reported 2.5 s after the confirmation";
    EXPECT_EQ(UserData::coins, 100) << "a skip costs and earns nothing";
}

// Skip says it reveals the answer: the slots show it, fixed, from the confirmation until the next
// picture, and a hint that lands in that wait neither brings tiles back nor judges the answer as
// the player's own.
TEST_F(HintsTest, SkipShowsTheAnswerInTheSlotsUntilTheNextPicture) {
    using Reply = Platform::HttpScriptedTransport::Reply;
    auto pack = MakePack({MakeQuestion("AB CD", "XY"), MakeQuestion("OX")});
    NetworkController::isDisconnect = false;
    UserData::id = "57";
    auto net = std::make_shared<Platform::HttpScriptedTransport>();
    Platform::HttpClient::SetTransport(net);
    net->On(QuizCore::GameSettings::Current().serverBaseUrl + "Rewards/update_reward_points",
            Reply::Ok(R"({"ResultCode":1,"Message":"Updated","response":{"coins":90}})")
                .AfterSeconds(1.0));
    controller_->NextQuestion();
    loop().RunFor(0.9);
    TapLetters("X");
    ASSERT_EQ(Rows(), "X._---------|..----------");
    ASSERT_TRUE(BuyHint());
    // The order sets up the race: the post takes 1 s from the hint tap and the confirmation comes
    // 0.5 s after it, so the hint falls due inside the skip's 2.5 s wait.
    ASSERT_TRUE(Tap(skip_->gameObject()));
    loop().RunFor(0.5);
    ASSERT_TRUE(Tap(*popUp_->txtAction->gameObject().parent()));
    EXPECT_EQ(Rows(), "AB_---------|CD----------") << "the answer is shown at once";
    // A row has twelve slots, so A and B stand in 0 and 1, and C and D open the second row at 12
    // and 13.
    for (int i : {0, 1, 12, 13}) {
        EXPECT_EQ(SlotColour(i), FixedColour) << "slot " << i;
        EXPECT_FALSE(Slot(i).markedWrong()) << "slot " << i;
    }
    EXPECT_EQ(Pool(), "000000") << "the pool makes way for the answer";
    loop().RunFrames(Frames(2.5) - 1);
    EXPECT_EQ(Rows(), "AB_---------|CD----------") << "still shown just before the report";
    EXPECT_EQ(Pool(), "000000") << "the late hint brought no tile back";
    // 100 - 10 for the hint bought before the skip, with no coins added for the revealed answer.
    EXPECT_EQ(UserData::coins, 90) << "the shown answer paid nothing";
    EXPECT_FALSE(Platform::IsInvoking(controller_, "WrongAnswer")) << "nor was it judged";
}

}  // namespace
}  // namespace Testing
