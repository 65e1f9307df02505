// States told by shape as well as colour: a wrong answer's slots marked and shaken, a letter that
// cannot be given back locked; and the shake held still with reduced motion.
#include <cmath>
#include <numbers>

#include "BoardTestScene.h"

namespace Testing {
namespace {

// Plays a question on the test board, taps letters until it is judged, and reads back the marks on
// the slots and the sideways offset of the letter rows. The marks are checked as one short string
// per board, so a whole state is compared at once. The shake is sampled frame by frame, starting
// on the frame of the last tap. The final test plays the same wrong answer with and without
// reduced motion and compares both recordings.
class MarksAndShakeTest : public BoardTest {
  protected:
    Platform::GameObject& Rows3() { return view_->verticalLayout->gameObject(); }
    // Slot by slot: W wrong mark, L lock mark, both "B", neither "."; shown slots only.
    std::string Marks() {
        std::string out;
        for (QuizView::AnswerCharacters* slot : view_->answerCharacters) {
            if (!slot->shown()) continue;
            const bool wrong = slot->wrongMark->activeSelf(), lock = slot->lockMark->activeSelf();
            out += wrong && lock ? 'B' : wrong ? 'W' : lock ? 'L' : '.';
        }
        return out;
    }
    // The rows' offset on each frame from the one the answer is judged on, the tap's frame.
    std::vector<float> ShakeAfterLastLetter(const std::string& last) {
        std::vector<float> xs;
        TapLetter(last);
        xs.push_back(Rows3().localPosition.x);
        for (int i = 0; i < 30; ++i) {
            loop().Step();
            xs.push_back(Rows3().localPosition.x);
        }
        return xs;
    }
};

TEST_F(MarksAndShakeTest, AWrongAnswerMarksItsLettersAtOnceAndTheMarksStayUntilRefilled) {
    auto q = MakeQuestion("ABCD", "XYZ");
    q->sequence = {"", "B", "", ""};
    Play(q);
    EXPECT_EQ(Marks(), ".L..") << "a preset letter is locked";
    Tile(2).ClickOnSlot(true);  // a hint: C into the first free slot
    EXPECT_EQ(Marks(), "LL..");
    TapLetters("X");
    EXPECT_EQ(Marks(), "LL..") << "a placed letter can be given back: no lock";
    TapLetter("Y");
    EXPECT_EQ(Rows(), "CBXY--------|------------");
    EXPECT_EQ(Marks(), "LLWW") << "marked on the frame it is judged";
    loop().RunFor(0.3);
    EXPECT_EQ(Rows(), "CB..--------|------------") << "the letters go back on time";
    EXPECT_EQ(Marks(), "LLWW") << "the marks stay on the emptied slots";
    TapLetter("A");
    EXPECT_EQ(Marks(), "LL.W") << "a letter placed again clears that slot's mark only";
    // Giving the A back empties slot 2 again, but its mark does not return: a mark cleared by
    // refilling comes back only with another wrong verdict.
    ASSERT_TRUE(Tap(Slot(2).gameObject()));
    EXPECT_EQ(Marks(), "LL.W");
    TapLetter("D");
    TapLetter("A");
    EXPECT_EQ(Rows(), "CBDA--------|------------");
    EXPECT_EQ(Marks(), "LLWW") << "judged wrong again (the hint's C holds the first slot)";
}

TEST_F(MarksAndShakeTest, ALetterTakenBackLosesItsMark) {
    Play(MakeQuestion("AB", "XY"));
    TapLetters("XY");
    EXPECT_EQ(Marks(), "WW");
    // The wrong letters are sent back 0.3 s after the verdict. This tap falls inside that wait, so
    // the later return finds slot 1 already empty and must not mark it again.
    ASSERT_TRUE(Tap(Slot(1).gameObject())) << "taken back before the judge sends it";
    EXPECT_EQ(Marks(), "W.");
    loop().RunFor(0.3);
    EXPECT_EQ(Marks(), "W.");
    TapLetters("AB");
    EXPECT_EQ(Rows(), "AB----------|------------");
    // Looks for W alone, which leaves open whether the slots of a right answer show the lock.
    EXPECT_EQ(Marks().find('W'), std::string::npos) << "right: no wrong mark left, " << Marks();
    Play(MakeQuestion("CD", "XY"));
    EXPECT_EQ(Marks(), "..") << "a new question starts unmarked";
}

TEST_F(MarksAndShakeTest, TheShakeFollowsItsCurveToTheFrameAndTakesNoInputAway) {
    Play(MakeQuestion("AB", "XY"));
    TapLetters("X");
    const std::vector<float> xs = ShakeAfterLastLetter("Y");
    // Rounded, not truncated, so a product a hair under 24 cannot become 23. The assertion below
    // also keeps the index within the 31 samples.
    const int frames = static_cast<int>(std::lround(QuizView::GameSceneView::ShakeTime * 60));
    ASSERT_EQ(frames, 24);
    for (int i = 0; i <= frames; ++i) {
        const double p = static_cast<double>(i) / frames;
        // A sine whose reach shrinks in a straight line to nothing: at frame 12 of 24, p is 0.5
        // and the swing can be at most half of ShakeReach. At both p = 0 and p = 1 the offset is
        // zero.
        const double want =
            QuizView::GameSceneView::ShakeReach * (1 - p) *
            std::sin(2 * std::numbers::pi * QuizView::GameSceneView::ShakeSwings * p);
        EXPECT_NEAR(xs[static_cast<std::size_t>(i)], want, 1e-3) << "frame " << i;
    }
    // Starts on the last frame of the curve, which the loop above checks only to 1e-3. Here the
    // rows must be at exactly zero, so no small remainder is left behind.
    for (std::size_t i = static_cast<std::size_t>(frames); i < xs.size(); ++i) {
        EXPECT_EQ(xs[i], 0.0f) << "home from the frame it ends, frame " << i;
    }
    // The expected curve is built from the game's own constants, so a reach of zero would match it
    // too. This asks for a visible movement.
    float farthest = 0;
    for (float x : xs) farthest = std::max(farthest, std::abs(x));
    EXPECT_GT(farthest, 15.0f) << "it does move";
    EXPECT_TRUE(scene_->Input().enabled()) << "the shake never holds input";
}

TEST_F(MarksAndShakeTest, WithReducedMotionTheRowsStayStillAndAllElseHappensOnTheSameFrames) {
    struct Seen {
        std::vector<float> xs;
        std::vector<std::string> rows, marks;
        std::vector<bool> input;
    };
    // The setting is switched before the question is set up, so the whole run plays under it.
    const auto play = [&](bool reduced) {
        loop().GetTweens().SetReducedMotion(reduced);
        Play(MakeQuestion("AB", "XY"));
        TapLetters("X");
        Seen seen;
        TapLetter("Y");
        // Each pass records before it steps, so index i is the state i frames after the verdict.
        for (int i = 0; i < 30; ++i) {
            seen.xs.push_back(Rows3().localPosition.x);
            seen.rows.push_back(Rows());
            seen.marks.push_back(Marks());
            seen.input.push_back(scene_->Input().enabled());
            loop().Step();
        }
        return seen;
    };
    const Seen moving = play(false);
    const Seen still = play(true);
    EXPECT_EQ(still.rows, moving.rows) << "the letters go back on the same frame";
    EXPECT_EQ(still.marks, moving.marks);
    EXPECT_EQ(still.input, moving.input);
    // 0.3 s at 60 frames a second is 18 frames, so index 17 is the last with the letters still in
    // place.
    EXPECT_EQ(still.rows[17], "XY----------|------------");
    EXPECT_EQ(still.rows[18], "..----------|------------") << "0.3 s after the judging frame";
    for (float x : still.xs) EXPECT_EQ(x, 0.0f);
    // Shows that the first run really shook; without it, two runs that both stood still would
    // pass.
    EXPECT_NE(moving.xs[3], 0.0f);
}

}  // namespace
}  // namespace Testing
