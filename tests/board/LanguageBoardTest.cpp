// Answers in each language the packs come in, through the board as a player meets them: one slot
// and one tile per letter (code point, not byte), and the answer typed in lower case on that
// language's keyboard (accents composed by the keyboard, sent apart by an input method, or a
// sharp s the answer spells "SS") fills the upper-case tiles and is judged right.
#include "BoardTestScene.h"
#include "board/BoardKeyboard.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/render/UnicodeCase.h"

namespace Testing {
namespace {

class LanguageBoardTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        focus_ = &scene_->CreateObject("Keys").AddComponent<Platform::KeyboardFocus>();
        keys_ = &scene_->CreateObject("BoardKeys").AddComponent<QuizView::BoardKeyboard>();
        keys_->view = view_;
        keys_->focus = focus_;
        loop().Step();
    }
    void Fresh() {
        TearDown();
        SetUp();
    }
    // One text event per character, a frame apart, as a keyboard or input method sends them.
    void Type(const std::string& text) {
        for (const std::string& c : QuizView::BoardText::Characters(text)) {
            focus_->TypeText(c);
            loop().Step();
        }
    }
    int ShownSlots() {
        int shown = 0;
        for (auto* slot : view_->answerCharacters) shown += slot->shown() && !slot->isSpace;
        return shown;
    }
    int ShownTiles() {
        int shown = 0;
        for (auto* tile : view_->questionCharacters) shown += tile->shown() && !tile->isHintUse;
        return shown;
    }

    Platform::KeyboardFocus* focus_ = nullptr;
    QuizView::BoardKeyboard* keys_ = nullptr;
};

TEST_F(LanguageBoardTest, AnAnswerInEachLanguageFillsItsSlotsFromTheKeyboardAndIsRight) {
    struct Case {
        const char* language;
        const char* answer;   // as the server sends it, upper-cased by its language's rules
        const char* fillers;  // from the same alphabet
        const char* typed;
        int letters;           // slots, one per code point
        bool simpleUpperCase;  // the answer is the typed word upper-cased letter for letter
        const char* rows;
    } cases[] = {
        {"en", "POLAR BEAR", "XK", "polar bear", 9, true, "POLAR_------|BEAR--------"},
        {"fr", "ÉCOLE", "AU", "école", 5, true, "ÉCOLE-------|------------"},
        // The input method sends the accent after its letter: the bare E is replaced.
        {"fr", "ÉCOLE", "AU", "e\u0301cole", 5, true, "ÉCOLE-------|------------"},
        {"fr", "ŒUF", "ÇÈ", "œuf", 3, true, "ŒUF---------|------------"},
        {"de", "MÄDCHEN", "ÖÜ", "mädchen", 7, true, "MÄDCHEN-----|------------"},
        // German upper-cases ß as SS: the sharp s fills both.
        {"de", "STRASSE", "ÄT", "straße", 7, false, "STRASSE-----|------------"},
        {"es", "NIÑO", "ÁÉ", "niño", 4, true, "NIÑO--------|------------"},
        {"es", "NIÑO", "ÁÉ", "nin\u0303o", 4, true, "NIÑO--------|------------"},
        {"pt", "AÇÃO", "ÕÊ", "ação", 4, true, "AÇÃO--------|------------"},
        {"it", "CITTÀ", "ÈÒ", "città", 5, true, "CITTÀ-------|------------"},
        {"ru", "ЁЛКА", "ЖЩ", "ёлка", 4, true, "ЁЛКА--------|------------"},
        {"ru", "ЁЛКА", "ЖЩ", "е\u0308лка", 4, true, "ЁЛКА--------|------------"},
        {"ru", "БЕЛЫЙ МЕДВЕДЬ", "ЮЯ", "белый медведь", 12, true, "БЕЛЫЙ_------|МЕДВЕДЬ-----"},
        // Final sigma is typed as ς; the tiles say Σ.
        {"el", "ΣΚΎΛΟΣ", "ΨΩ", "σκύλος", 6, true, "ΣΚΎΛΟΣ------|------------"},
        {"el", "ΣΚΎΛΟΣ", "ΨΩ", "σκυ\u0301λος", 6, true, "ΣΚΎΛΟΣ------|------------"},
        {"pl", "ŻÓŁW", "ĘŚ", "żółw", 4, true, "ŻÓŁW--------|------------"},
        // Turkish pairs dotless ı with I and i with İ.
        {"tr", "KIŞ", "İÖ", "kış", 3, false, "KIŞ---------|------------"},
        {"tr", "İNEK", "IÜ", "inek", 4, false, "İNEK--------|------------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.answer + " typed " + c.typed);
        Fresh();
        Play(MakeQuestion(c.answer, c.fillers));
        QuizCore::UserGameData::currentPackage->language = c.language;
        EXPECT_EQ(ShownSlots(), c.letters);
        EXPECT_EQ(ShownTiles(),
                  c.letters + static_cast<int>(QuizView::BoardText::Length(c.fillers)));
        if (c.simpleUpperCase) {
            EXPECT_EQ(Platform::UnicodeCase::ToUpper(Platform::UnicodeCase::Composed(c.typed)),
                      c.answer);
        }
        Type(c.typed);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_TRUE(view_->isJudgedRight);
    }
}

TEST_F(LanguageBoardTest, OutsideTurkishTheDotlessIAndTheDottedCapitalAreLettersOfTheirOwn) {
    Play(MakeQuestion("KIŞ", "İ"));
    QuizCore::UserGameData::currentPackage->language = "en";
    Type("kı");
    EXPECT_EQ(Rows(), "K..---------|------------") << "ı is not I outside Turkish";
    Type("i");
    EXPECT_EQ(Rows(), "KI.---------|------------") << "i is I, the first of the two";
}

TEST_F(LanguageBoardTest, AnAccentWithNoLetterToJoinPlacesNothing) {
    Play(MakeQuestion("ÉTÉ", "A"));
    Type("\u0301");
    EXPECT_EQ(Rows(), "...---------|------------");
    Type("a\u0301");  // á: the pool has none, and A stays where it went
    EXPECT_EQ(Rows(), "A..---------|------------");
}

}  // namespace
}  // namespace Testing
