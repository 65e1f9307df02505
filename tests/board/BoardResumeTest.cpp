// Which letters of a saved board the player had typed, and which pool tile each takes back: a
// table of saved boards. Each expected entry reads "<letter index>=<typed>@<tile>", with "!" for a
// letter an older file kept among the fixed ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardResume.h"

namespace {

using QuizView::BoardResume;
using Texts = std::vector<std::string>;

// Entries keep the order they were returned in, so comparing the text checks that order too. An
// empty result gives an empty text.
std::string Show(const std::vector<BoardResume::Typed>& typed) {
    std::string text;
    for (const BoardResume::Typed& t : typed) {
        if (!text.empty()) text += " ";
        // Letter 1 typed as "A" and given tile 2 reads "1=A@2".
        text += std::to_string(t.letter) + "=" + t.character + "@" + std::to_string(t.tile) +
                (t.wasFixed ? "!" : "");
    }
    return text;
}

// Each letter takes the first tile showing it that no earlier letter took. With A, A, B placed
// over the pool A, B, the first A gets tile 0, the second finds none and is dropped, and B still
// gets tile 1.
TEST(BoardResumeTest, TypedLettersComeBackWithTheFirstFreeTileThatShowsThem) {
    struct Case {
        const char* name;
        Texts letters;  // the answer's letters, blanks left out
        Texts sequence;
        Texts fit;
        Texts placed;
        Texts pool;
        const char* typed;
    };
    // Letters and saved lists share one index, with blanks left out; pool is indexed by tile. An
    // empty text means no letter there, a letter instead of a number in fit marks a solved word,
    // and "?" stands for a tile used up by a hint. Lists may be shorter than the answer.
    const Case cases[] = {
        {"a fresh board", {"C", "A", "T"}, {"", "", ""}, {"0", "1", "2"}, {}, {"T", "A", "C"}, ""},
        {"placed letters",
         {"C", "A", "T"},
         {"", "", ""},
         {"0", "1", "2"},
         {"", "A", "T"},
         {"T", "X", "A", "C"},
         "1=A@2 2=T@0"},
        {"a wrong placed letter is the player's too",
         {"C", "A", "T"},
         {"", "", ""},
         {"0", "1", "2"},
         {"X", "", ""},
         {"C", "X", "A", "T"},
         "0=X@1"},
        {"a hint's letter stays fixed",
         {"C", "A", "T"},
         {"C", "", ""},
         {"0", "1", "2"},
         {},
         {"C", "A", "T"},
         ""},
        {"an older file's typed letter",
         {"C", "A", "T"},
         {"X", "", ""},
         {"0", "1", "2"},
         {},
         {"C", "X", "A", "T"},
         "0=X@1!"},
        {"an apostrophe is the content's",
         {"I", "T", "'", "S"},
         {"", "", "'", ""},
         {"0", "1", "2", "3"},
         {},
         {"S", "I", "T"},
         ""},
        {"a letter of a solved word is not typed",
         {"O", "N"},
         {"Q", ""},
         {"O", "1"},
         {},
         {"Q", "N"},
         ""},
        {"a fixed letter wins over a placed one",
         {"C", "A", "T"},
         {"C", "", ""},
         {"0", "1", "2"},
         {"X", "", ""},
         {"X", "A", "T"},
         ""},
        {"the same letter twice takes two tiles",
         {"A", "A"},
         {"", ""},
         {"0", "1"},
         {"A", "A"},
         {"A", "B", "A"},
         "0=A@0 1=A@2"},
        {"without a free tile the letter is left out",
         {"A", "A", "B"},
         {"", "", ""},
         {"0", "1", "2"},
         {"A", "A", "B"},
         {"A", "B"},
         "0=A@0 2=B@1"},
        {"a tile a hint used up is never taken",
         {"C", "A", "T"},
         {"", "", ""},
         {"0", "1", "2"},
         {"", "?", ""},
         {"?", "C", "A", "T"},
         ""},
        {"short saved lists leave the later letters free",
         {"C", "A", "T"},
         {"X"},
         {},
         {},
         {"X", "C"},
         "0=X@0!"},
    };
    for (const Case& c : cases) {
        // A new question for each case, so no list carries over from the one before.
        QuizCore::QuestionData question;
        question.sequence = c.sequence;
        question.sequence_fit = c.fit;
        question.sequence_placed = c.placed;
        // The case name is added to the message because the cases share this one line, and EXPECT
        // lets the later cases run after a failure.
        EXPECT_EQ(Show(BoardResume::TypedLetters(question, c.letters, c.pool)), c.typed) << c.name;
    }
}

}  // namespace
