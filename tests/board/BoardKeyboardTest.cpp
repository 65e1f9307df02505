// Playing the board from the keyboard: typed letters place tiles as taps would, Backspace gives
// back the letter placed last, and nothing is typed that a tap could not reach.
#include "BoardTestScene.h"
#include "board/BoardKeyboard.h"
#include "platform/input/KeyboardFocus.h"

namespace Testing {
namespace {

using Platform::KeyboardFocus;
using QuizCore::UserGameData;

// Each test sends text or key presses to a KeyboardFocus, with a BoardKeyboard joined to that
// focus and to the fixture's view, and then reads the slots back with Rows(). The loop is stepped
// after each event, so a test sees the board as it stands a frame later.
class BoardKeyboardTest : public BoardTest {
  protected:
    // The base SetUp has to run first, since it makes scene_ and view_. It has also taken its own
    // loop step by then, so the two components added here need the step at the end.
    void SetUp() override {
        BoardTest::SetUp();
        focus_ = &scene_->CreateObject("Keys").AddComponent<KeyboardFocus>();
        // These are the object names the fixture's scene gives its back object and the small
        // dialog's cancel button.
        focus_->backNames = {"Back", "Cancel"};
        keys_ = &scene_->CreateObject("BoardKeys").AddComponent<QuizView::BoardKeyboard>();
        keys_->view = view_;
        keys_->focus = focus_;
        loop().Step();
    }
    // Splitting by character rather than by byte sends an accented letter such as "\xC3\xA9" as
    // one event.
    void Type(const std::string& text) {
        // One text event a character, as a keyboard sends them, a frame apart.
        for (const std::string& c : QuizView::BoardText::Characters(text)) {
            focus_->TypeText(c);
            loop().Step();
        }
    }
    // googletest runs SetUp and TearDown once per test, so a test that walks a table calls this to
    // give each case a new scene without the letters of the case before.
    void Fresh() {
        TearDown();
        SetUp();
    }
    // Returns whether the key was taken, as PressKey reports it before the frame runs. The tests
    // read false as nothing given back.
    bool Backspace() {
        const bool took = focus_->PressKey(KeyboardFocus::Key::Backspace);
        loop().Step();
        return took;
    }

    // Both point into scene_, so they are good only until TearDown, and SetUp sets them anew.
    KeyboardFocus* focus_ = nullptr;
    QuizView::BoardKeyboard* keys_ = nullptr;
};

// Letters fill the lowest free slots, right or wrong: "ta" on CAT gives "TA.", with the other nine
// slots of the first row hidden.
TEST_F(BoardKeyboardTest, ATypedLetterPlacesTheFirstShownTileWithItWhateverItsCase) {
    struct Case {
        const char* name;
        const char* answer;
        const char* fillers;
        const char* typed;
        const char* rows;
    } cases[] = {
        {"lower case for upper-case tiles", "CAT", "XY", "ta", "TA.---------|------------"},
        {"upper case too", "CAT", "XY", "TX", "TX.---------|------------"},
        {"twice the same letter takes both its tiles", "ABBA", "", "bb",
         "BB..--------|------------"},
        {"a letter the pool lacks, or has used up, does nothing", "ABBA", "", "zbbb",
         "BB..--------|------------"},
        {"a Latin letter with its accent", "\xC3\x89T\xC3\x89", "", "\xC3\xA9",
         "\xC3\x89..---------|------------"},
        {"no accent is not the accented letter", "\xC3\x89T\xC3\x89", "", "e",
         "...---------|------------"},
        {"Greek", "\xCE\x91\xCE\x92\xCE\x93", "", "\xCE\xB2\xCE\xB1",
         "\xCE\x92\xCE\x91.---------|------------"},
        {"Cyrillic", "\xD0\x94\xD0\x9E\xD0\x9C", "", "\xD0\xBC",
         "\xD0\x9C..---------|------------"},
        {"a blank or a digit places nothing", "AB CD", "", " 1", ".._---------|..----------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Play(MakeQuestion(c.answer, c.fillers));
        Type(c.typed);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// The pool is A, B, A, X, so the label in the slot cannot show which A was used; the slot's
// questionIndex can.
TEST_F(BoardKeyboardTest, TheFirstOfTwoTilesWithTheLetterGoesFirst) {
    Play(MakeQuestion("ABA", "X"));
    Type("a");
    QuizView::QuestionCharacter* first = nullptr;
    // TileWith would not do here, as it passes over tiles already clicked, and the tile looked for
    // has just been used.
    for (auto* tile : view_->questionCharacters)
        if (tile->shown() && tile->currentChar == "A") {
            first = tile;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isClick);
    EXPECT_EQ(Slot(0).questionIndex, first->index);
}

// After the taps the letters were placed in the order B, C, X while the slots read X, B, C.
// Backspace therefore empties slot 0 first, then slot 2, then slot 1.
TEST_F(BoardKeyboardTest, BackspaceGivesBackTheLetterPlacedLastByKeyOrTap) {
    Play(MakeQuestion("ABCDE", "XY"));
    Type("abc");
    ASSERT_EQ(Rows(), "ABC..-------|------------");
    ASSERT_TRUE(Tap(Slot(0).gameObject()));  // A back by a tap
    TapLetter("X");                          // into slot 0, the lowest free one
    ASSERT_EQ(Rows(), "XBC..-------|------------");
    // Clears the sounds of the typing and taps, so the list checked below holds just what the
    // first Backspace played.
    sound_.ClearPlayed();
    EXPECT_TRUE(Backspace());
    EXPECT_EQ(Rows(), ".BC..-------|------------") << "X, placed last, though in the first slot";
    EXPECT_EQ(Played(), std::vector<std::string>{"tapResetLetter.wav"});
    EXPECT_TRUE(Backspace());
    EXPECT_EQ(Rows(), ".B...-------|------------");
    EXPECT_TRUE(Backspace());
    EXPECT_FALSE(Backspace()) << "nothing placed is left";
    EXPECT_EQ(Rows(), ".....-------|------------");
}

TEST_F(BoardKeyboardTest, BackspaceLeavesFixedLettersAndAHintsLetter) {
    auto q = MakeQuestion("ABCD", "XY");
    // One entry a letter; the B makes slot 1 fixed from the start, so it has to be set before
    // Play.
    q->sequence = {"", "B", "", ""};
    Play(q);
    // The pool keeps the order A, B, C, D, X, Y, so tile 2 is the C. It lands in slot 0, the
    // lowest free one, and the typed x then skips the fixed B and goes to slot 2.
    Tile(2).ClickOnSlot(true);  // C, by a hint
    Type("x");
    ASSERT_EQ(Rows(), "CBX.--------|------------");
    EXPECT_TRUE(Backspace());
    EXPECT_FALSE(Backspace());
    EXPECT_EQ(Rows(), "CB..--------|------------");
}

// Input is closed in two ways: for the whole screen, or for the A tile alone.
TEST_F(BoardKeyboardTest, NoKeyReachesTheBoardWhileItTakesNoTaps) {
    const char* cases[] = {"input off", "the tile not interactable"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i]);
        Fresh();
        Play(MakeQuestion("CAT", "XY"));
        Type("c");
        ASSERT_EQ(Rows(), "C..---------|------------");
        if (i == 0) scene_->Input().SetEnabled(false);
        if (i == 1) TileWith("A")->questionButton->interactable = false;
        Type("a");
        // Backspace is tried only with all input off; in the other case just the A tile is closed,
        // not the slot that holds C.
        if (i == 0) {
            EXPECT_FALSE(Backspace());
        }
        EXPECT_EQ(Rows(), "C..---------|------------");
        scene_->Input().SetEnabled(true);
    }
}

// While a question comes on, its board takes no tap for a while; letters typed then are kept and
// land, in order, in the very frame a tap first could ("ambulance" typed as the picture slides in
// is not cut to its last letters).
TEST_F(BoardKeyboardTest, KeysTypedWhileAPictureArrivesLandWhenTheBoardTakesTaps) {
    // Play would run on until input is back, so the pack is started by hand to stop while the
    // picture is still moving.
    MakePack({MakeQuestion("CAT", "XY")});
    controller_->NextQuestion();
    loop().RunFor(0.3);
    ASSERT_FALSE(scene_->Input().enabled()) << "the picture is still arriving";
    Type("ca");
    EXPECT_EQ(Rows(), "...---------|------------") << "nothing placed before the board takes taps";
    // Both start at -1 for "not seen yet" and are read at the same point of a frame, before its
    // step, so equal numbers mean the same frame. The loop gives up after 90 frames.
    int tappableFrom = -1, landedAt = -1;
    for (int frame = 0; frame < 90 && landedAt < 0; ++frame) {
        // T is watched because it is not typed: TileWith stops finding the C and A tiles once they
        // are placed.
        QuizView::QuestionCharacter* t = TileWith("T");
        if (tappableFrom < 0 && t &&
            KeyboardFocus::IsReachable(scene_->Input(), t->questionButton->gameObject()))
            tappableFrom = frame;
        if (Rows().substr(0, 2) == "CA") landedAt = frame;
        loop().Step();
    }
    // Fails both if the tile never became reachable (-1) and if it was so from the first frame
    // looked at (0), when nothing would have been waited for.
    EXPECT_GT(tappableFrom, 0);
    EXPECT_EQ(landedAt, tappableFrom) << "the kept letters land with the first possible tap";
    EXPECT_EQ(Rows(), "CA.---------|------------");
}

// Letters typed as the screen is left, or during a right answer's celebration, are not kept for
// the next picture.
TEST_F(BoardKeyboardTest, KeysTypedDuringTheCelebrationAreNotKeptForTheNextPicture) {
    MakePack({MakeQuestion("OX"), MakeQuestion("COW")});
    controller_->NextQuestion();
    loop().RunFor(1.5);
    Type("ox");
    ASSERT_FALSE(scene_->Input().enabled()) << "the right answer is celebrated";
    // C is in COW but not in OX, so had it been kept it would show in the next board's first slot.
    Type("c");
    loop().RunFor(6.0);
    ASSERT_EQ(view_->currentQuestionData->answer, "COW");
    EXPECT_EQ(Rows(), "...---------|------------");
}

TEST_F(BoardKeyboardTest, TheTutorialsClosedTilesTakeNoKey) {
    auto key = MakeQuestion("KEY");
    tutorial_->tutorialQuestionList.push_back(
        {Platform::Picture::Solid(4, 4, Platform::Colour::White()), key});
    tutorial_->packImage = Platform::Picture::Solid(2, 2, Platform::Colour::Black());
    UserGameData::isTutorialStart = true;
    UserGameData::tutorialIndex = 0;
    controller_->TutorialShow();
    loop().RunFrames(30);
    Type("k");
    EXPECT_EQ(Rows(), "...---------|------------") << "no tile before a reveal tile goes";
    // With one reveal tile gone just the K tile opens, so e is still refused although the pool has
    // an E.
    ASSERT_TRUE(Tap(*view_->revealParts[3]));
    Type("e");
    EXPECT_EQ(Rows(), "...---------|------------") << "only the first tile is open";
    Type("k");
    EXPECT_EQ(Rows(), "K..---------|------------");
    EXPECT_FALSE(Backspace()) << "the tutorial's slots give nothing back, by tap or key";
    EXPECT_EQ(Rows(), "K..---------|------------");
}

TEST_F(BoardKeyboardTest, EscapeAndEnterAnswerTheSmallDialog) {
    // An empty cancelTitle gives the dialog a single button; actions is how often the confirm
    // callback should have run.
    struct Case {
        const char* name;
        const char* cancelTitle;
        KeyboardFocus::Key key;
        int actions;
        bool open;
    } cases[] = {
        {"Escape cancels", "No", KeyboardFocus::Key::Back, 0, false},
        {"Enter confirms", "No", KeyboardFocus::Key::Enter, 1, false},
        {"Escape on a one-button dialog presses its button", "", KeyboardFocus::Key::Back, 1,
         false},
        {"Backspace leaves it", "No", KeyboardFocus::Key::Backspace, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Play(MakeQuestion("CAT", "XY"));
        int actions = 0;
        popUp_->DisplayPopUp("Skip this question?", "Yes", c.cancelTitle, [&] { ++actions; });
        // The dialog is given its scaling time before the key and again after it, so that the
        // scale read below is a settled one.
        loop().RunFor(popUp_->ScaleTime);
        focus_->PressKey(c.key);
        loop().RunFor(popUp_->ScaleTime);
        EXPECT_EQ(actions, c.actions);
        // A closed dialog is scaled to 0, so its width scale tells whether it is still open.
        EXPECT_EQ(popUp_->gameObject().localScale.x != 0, c.open);
    }
}

}  // namespace
}  // namespace Testing
