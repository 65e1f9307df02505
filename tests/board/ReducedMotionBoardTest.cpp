// A right answer played with reduced motion and without: the same events on the same frames (the
// coins' beats and balances, the board, the frame taps are taken again), but the coins never
// show on their way: they fade out where they were and in where they go.
#include "BoardTestScene.h"

namespace Testing {
namespace {

using QuizController::GameplayController;
using QuizCore::UserData;

class ReducedMotionBoardTest : public BoardTest {
  protected:
    struct Frame {
        std::vector<std::string> played;
        std::vector<int> balances;
        bool input = false;
        std::string rows;
    };
    struct Seen {
        std::vector<Frame> frames;
        // Every x the first coin was drawn at with any alpha.
        std::vector<float> coinXs;
    };

    Seen PlayRightAnswer(bool reduced) {
        loop().GetTweens().SetReducedMotion(reduced);
        auto q = MakeQuestion("OX");
        q->reveal_part = {0, 1, 0, 1};
        Play(q);
        UserData::coins = 0;
        TapLetter("O");
        sound_.ClearPlayed();
        Seen seen;
        std::vector<int> balances;
        const auto handle =
            GameplayController::coinsUpdate.Add([&](int coins) { balances.push_back(coins); });
        TapLetter("X");
        Platform::GameObject& coin = view_->animatedCoinsObj[0]->gameObject();
        auto& tweens = loop().GetTweens();
        for (int i = 0; i < 5 * 60; ++i) {
            loop().Step();
            Frame f;
            f.played = Played();
            f.balances = balances;
            f.input = scene_->Input().enabled();
            f.rows = Rows();
            seen.frames.push_back(f);
            if (coin.activeSelf() && tweens.FadeOf(&coin) > 0) {
                seen.coinXs.push_back(coin.WorldPosition().x);
            }
        }
        GameplayController::coinsUpdate.Remove(handle);
        return seen;
    }
    static std::size_t Distinct(std::vector<float> xs) {
        std::sort(xs.begin(), xs.end());
        return static_cast<std::size_t>(std::unique(xs.begin(), xs.end()) - xs.begin());
    }
};

TEST_F(ReducedMotionBoardTest, TheSameEventsOnTheSameFramesButNothingSeenOnItsWay) {
    const Seen moving = PlayRightAnswer(false);
    // The second run on a board, loop and store of its own, as fresh as the first one's.
    TearDown();
    SetUp();
    const Seen still = PlayRightAnswer(true);
    ASSERT_EQ(still.frames.size(), moving.frames.size());
    for (std::size_t i = 0; i < still.frames.size(); ++i) {
        const auto show = [](const Frame& f) {
            std::string out = f.rows + (f.input ? " taps" : " no taps") + " played:";
            for (const std::string& p : f.played) out += " " + p;
            out += " balances:";
            for (int b : f.balances) out += " " + std::to_string(b);
            return out;
        };
        ASSERT_EQ(show(still.frames[i]), show(moving.frames[i]))
            << "frame " << i << " after the verdict";
    }
    EXPECT_FALSE(moving.frames.front().input) << "a right answer holds taps";
    EXPECT_TRUE(moving.frames.back().input) << "and gives them back within 5 s";
    EXPECT_GT(Distinct(moving.coinXs), 10u) << "the coin travels";
    EXPECT_LE(Distinct(still.coinXs), 2u) << "seen only where it was and where it went";
}

}  // namespace
}  // namespace Testing
