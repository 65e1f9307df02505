// The coins of a right answer flying to the counter, and the end of a pack: the completion
// dialog, its coin and the way back to the pack list.
#include "BoardTestScene.h"
#include "core/GameSettings.h"
#include "net/NetworkController.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/HttpScriptedTransport.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;
using QuizCore::UserGameData;
using Strings = std::vector<std::string>;

// Checks frame by frame what follows a right answer and a finished pack: which coins leave, when
// they sound and when the balance grows. The tests bring the board to a verdict by taps, or open a
// finished pack, and then step the loop by counted frames. A moment is pinned by two checks, one
// frame before it and one on it, so an event that comes too early fails as surely as one too late.
// Coins are addressed by index: 0 to 3 start on the picture tiles, 4 at the top coin.
class CoinFlightTest : public BoardTest {
  protected:
    // Reads the object's active flag, so a coin counts as flying from the verdict on, even while
    // it still waits on its tile.
    bool Flying(int coin) { return view_->animatedCoinsObj[coin]->gameObject().activeSelf(); }
    Platform::Vec3 At(int coin) {
        return view_->animatedCoinsObj[coin]->gameObject().WorldPosition();
    }
    static std::string NetBase() { return QuizCore::GameSettings::Current().serverBaseUrl; }
    // Keeps the order of playing but drops the tap and verdict sounds, so the expected lists hold
    // the coin beats alone.
    std::vector<std::string> Beats() {
        std::vector<std::string> beats;
        for (const std::string& clip : Played())
            if (clip.rfind("coinBeat", 0) == 0) beats.push_back(clip);
        return beats;
    }
};

TEST_F(CoinFlightTest, ARightAnswerWithTilesOneAndThreeTakenFliesThreeCoinsAQuarterSecondApart) {
    auto q = MakeQuestion("OX");
    q->reveal_part = {0, 1, 0, 1};
    Play(q);
    // Two of the four tiles are still there and the fifth coin makes three. The number of coins
    // and the final balance below rest on this sum.
    ASSERT_EQ(UserGameData::relvealCount, 3);
    UserData::coins = 0;
    TapLetter("O");
    sound_.ClearPlayed();
    std::vector<int> balances;
    // Records the balance at each update, which tells three payments of one coin, {1, 2, 3}, from
    // a single payment of three.
    GameplayController::coinsUpdate.Add([&](int coins) { balances.push_back(coins); });
    TapLetter("X");  // the verdict: at this moment t = 0
    EXPECT_TRUE(Flying(0) && Flying(2) && Flying(4));
    EXPECT_FALSE(Flying(1) || Flying(3)) << "no coin leaves a tile already taken away";
    EXPECT_EQ(At(0), view_->revealParts[0]->WorldPosition());
    EXPECT_EQ(At(2), view_->revealParts[2]->WorldPosition());
    EXPECT_EQ(At(4), view_->coinTopAnimation->WorldPosition());
    // The delay follows a coin's place among those that fly, not its index: coin 2 leaves second
    // and gets 2 x 0.25 = 0.5 s, where counting by index would give 0.75 s.
    EXPECT_EQ(view_->animatedCoinsObj[0]->delayTime, 0.25f);
    EXPECT_EQ(view_->animatedCoinsObj[2]->delayTime, 0.5f);
    EXPECT_EQ(view_->animatedCoinsObj[4]->delayTime, 0.75f);
    EXPECT_EQ(view_->animatedCoinsObj[0]->gameObject().localScale.x, 2.0f);
    EXPECT_EQ(view_->animatedCoinsObj[4]->coinImage->colour.a, 0.0f) << "the fifth fades in";

    // Coins 0 and 2 wait 1 s, then fly 0.5 s after their delay; the fifth waits 0.7 + 0.3 s.
    // Beats sound 0.45 s (0.5 s for the fifth) after the wait and the delay.
    struct Step {
        std::int64_t frame;  // after the verdict
        Strings beats;
        std::vector<int> balances;
    } steps[] = {
        {Frames(1.70) - 1, {}, {}},
        {Frames(1.70), {"coinBeat2.wav"}, {}},
        {Frames(1.75) - 1, {"coinBeat2.wav"}, {}},
        {Frames(1.75), {"coinBeat2.wav"}, {1}},
        {Frames(1.95) - 1, {"coinBeat2.wav"}, {1}},
        {Frames(1.95), {"coinBeat2.wav", "coinBeat1.wav"}, {1}},
        {Frames(2.00) - 1, {"coinBeat2.wav", "coinBeat1.wav"}, {1}},
        {Frames(2.00), {"coinBeat2.wav", "coinBeat1.wav"}, {1, 2}},
        {Frames(2.25) - 1, {"coinBeat2.wav", "coinBeat1.wav"}, {1, 2}},
        {Frames(2.25), {"coinBeat2.wav", "coinBeat1.wav", "coinBeat4.wav"}, {1, 2, 3}},
    };
    std::int64_t frame = 0;
    for (const Step& step : steps) {
        // The steps hold frames counted from the verdict, so the loop runs just the difference:
        // from Frames(1.70) - 1 to Frames(1.70) is one frame.
        loop().RunFrames(step.frame - frame);
        frame = step.frame;
        EXPECT_EQ(Beats(), step.beats) << "at frame " << frame;
        EXPECT_EQ(balances, step.balances) << "at frame " << frame;
    }
    EXPECT_EQ(UserData::coins, 3);
    EXPECT_FALSE(Flying(0) || Flying(2) || Flying(4)) << "landed coins hide";
    EXPECT_EQ(view_->coinsTxt->text, "3");
}

TEST_F(CoinFlightTest, ACoinLandsOnTheCounter) {
    auto q = MakeQuestion("OX");
    Play(q);
    TapLetters("OX");
    const Platform::Vec3 counter = view_->coinsTxt->gameObject().parent()->WorldPosition();
    // Coin 0 sets off after its 1 s wait and 0.25 s delay; another 0.25 s is half of its 0.5 s
    // flight.
    loop().RunFrames(Frames(1.25 + 0.25));
    const Platform::Vec3 half = At(0);
    const Platform::Vec3 start = view_->revealParts[0]->WorldPosition();
    EXPECT_NEAR(half.x, (start.x + counter.x) / 2, 1.0f) << "half way at half time (cubic in-out)";
    // Stops one frame before the landing, because a landed coin hides. That is also why position
    // and scale are compared with a tolerance: the last frame of the movement is still to come.
    loop().RunFrames(Frames(0.25) - 1);
    EXPECT_NEAR(At(0).x, counter.x, 1.0f);
    EXPECT_NEAR(At(0).y, counter.y, 1.0f);
    EXPECT_NEAR(view_->animatedCoinsObj[0]->gameObject().localScale.x, 0.75f, 0.01f);
}

TEST_F(CoinFlightTest,
       AFinishedPackOfThirtyPaysSixtyOnLandingAndReturnsTwoAndAHalfSecondsAfterTheFade) {
    // The board has to count as online, or the balance post checked below would not reach the
    // scripted transport.
    NetworkController::isDisconnect = false;
    auto net = std::make_shared<Platform::HttpScriptedTransport>();
    Platform::HttpClient::SetTransport(net);
    UserData::id = "57";
    UserData::coins = 100;
    std::vector<std::shared_ptr<QuizCore::QuestionData>> questions;
    // The prize grows with the pack at two coins a question: 30 x 2 = 60.
    for (int i = 0; i < 30; ++i) questions.push_back(MakeQuestion("Q"));
    MakePack(questions, 30, 30);
    sound_.ClearPlayed();
    controller_->NextQuestion();
    EXPECT_EQ(complete_->txtDescription->text, "You have completed the pack!\nYou won 60 coins.");
    EXPECT_EQ(Played(), Strings{"packComplete.wav"});
    Platform::GameObject& coin = view_->gameOverCoinsObj->gameObject();
    EXPECT_EQ(coin.WorldPosition(), complete_->gameObject().WorldPosition());
    loop().RunFrames(Frames(0.5) - 1);
    EXPECT_FALSE(coin.activeSelf()) << "the completion coin shows at 0.5 s";
    loop().Step();
    EXPECT_TRUE(coin.activeSelf());
    EXPECT_EQ(coin.localScale.x, 2.5f);
    EXPECT_EQ(complete_->gameObject().localScale.x, 1.0f) << "grown over 0.5 s";
    EXPECT_FLOAT_EQ(view_->blackImgObj->GetComponent<Platform::Image>()->colour.a, 0.7f);

    sound_.ClearPlayed();
    ASSERT_TRUE(Tap(okay_->gameObject()));
    EXPECT_EQ(Played(), Strings{"tapOpen.wav"});
    // The button still takes taps during the fade. The second one must not send another coin,
    // which would end in 220 coins and two posts instead of 160 and one.
    ASSERT_TRUE(Tap(okay_->gameObject())) << "a second tap while it fades";
    loop().RunFrames(Frames(0.25));
    EXPECT_FLOAT_EQ(complete_->canvasGroup->alpha, 0.5f);
    loop().RunFrames(Frames(0.25));
    EXPECT_EQ(complete_->canvasGroup->alpha, 0.0f) << "faded at 0.5 s: the coin is sent";
    EXPECT_EQ(view_->gameOverCoinsObj->earnCoins, 60);
    EXPECT_EQ(coin.localScale.x, 2.5f) << "the completion coin keeps its size";
    // It waits 1 s, then flies 0.5 s after a delay of 0.2 s.
    loop().RunFrames(Frames(1.7) - 1);
    // 1 + 0.2 + 0.5 = 1.7 s after the fade, so one frame earlier the balance is still untouched
    // and nothing has been posted.
    EXPECT_EQ(UserData::coins, 100);
    EXPECT_TRUE(net->RequestsTo(NetBase() + "Rewards/update_reward_points").empty());
    loop().Step();
    EXPECT_EQ(UserData::coins, 160) << "paid once, on landing";
    const auto posts = net->RequestsTo(NetBase() + "Rewards/update_reward_points");
    ASSERT_EQ(posts.size(), 1u) << "the balance is posted";
    EXPECT_EQ(posts[0].body, R"({"user_id" : 57,"coins" : 160,"score" : 0})");

    // Without a pack list in this scene, Back says so in the log.
    const char* back = "Back: the game screen has no way back to the pack list";
    // The 2.5 s count from the end of the fade, of which Frames(1.7) have already run; this stops
    // one frame short.
    loop().RunFrames(Frames(2.5) - Frames(1.7) - 1);
    EXPECT_FALSE(log_->Contains(back)) << "a frame before 2.5 s after the fade";
    loop().Step();
    EXPECT_TRUE(log_->Contains(back)) << "Back at 2.5 s after the fade";
    EXPECT_EQ(complete_->gameObject().localScale.x, 0.0f);
    // Leaves time for a late second payment to show up, should the repeated tap or the way back
    // have started one.
    loop().RunFor(3.0);
    EXPECT_EQ(UserData::coins, 160);
}

}  // namespace
}  // namespace Testing
