/*
 * Checks the question lists a player's game receives and the letter tiles that go with them. The
 * fixture's tests go through a running test server: a device is registered, a pack is unlocked
 * where needed, and the reply to a posted form is examined. The LetterPool tests call the
 * generator directly, without a server. The two meet where a served board is compared with the
 * pool computed here for the same question id, answer and language, which works because the pool
 * is deterministic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestKeys.h"
#include "TestServer.h"
#include "game/LetterPool.h"

namespace {

class QuestionListTest : public ::testing::Test {
  protected:
    // Each test gets its own server and registers one device on it, which is why the refusal
    // message further down can name user 1.
    void SetUp() override { user = server.Register("device-a"); }

    // The package id is passed as text, so a test can also send values that are not numbers.
    TestServer::Reply Questions(const std::string& packageId) {
        return server.PostForm("Packages/get_package_questions",
                               {{"user_id", std::to_string(user)}, {"package_id", packageId}});
    }

    TestServer server;
    std::int64_t user = 0;
};

// The conversion throws if an element is not a string, so using it also checks that indexes such
// as "0" are sent as text and not as numbers.
std::vector<std::string> Texts(const nlohmann::json& list) {
    return list.get<std::vector<std::string>>();
}

TEST_F(QuestionListTest, StarterPackListHasABoardForEveryQuestion) {
    const auto reply = Questions("1");
    // Parsed again from the body because ordered_json keeps the keys in the order they were sent,
    // while plain json sorts them and would hide a change of order.
    const auto json = nlohmann::ordered_json::parse(reply.body);
    EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"ResultCode", "Message", "questions"}));
    EXPECT_EQ(json["ResultCode"], 1);
    EXPECT_EQ(json["Message"], "Question list");
    ASSERT_EQ(json["questions"].size(), 3u);

    const auto& cat = json["questions"][0];
    EXPECT_EQ(KeysOf(cat), (std::vector<std::string>{
                               "question_id", "package_id", "question_image", "question_image_name",
                               "answer", "level", "level_name", "sequence", "correct_answer",
                               "randomize_character", "reveal_part", "sequence_fit"}));
    EXPECT_EQ(cat["question_id"], "101");
    EXPECT_EQ(cat["question_image"], server.Url() + "/content/images/animals/cat.jpg");
    EXPECT_EQ(cat["question_image_name"], "cat.jpg");
    EXPECT_EQ(cat["answer"], "CAT");
    // The board starts with an empty slot for each letter, and sequence_fit numbers these slots
    // from 0. CAT therefore gives three empty strings and "0" to "2".
    EXPECT_EQ(Texts(cat["sequence"]), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Texts(cat["correct_answer"]), (std::vector<std::string>{"C", "A", "T"}));
    EXPECT_EQ(Texts(cat["sequence_fit"]), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(cat["reveal_part"], nlohmann::ordered_json::array({0, 0, 0, 0}));
    EXPECT_EQ(Texts(cat["randomize_character"]), LetterPool::For("101", "CAT"));
    EXPECT_EQ(Texts(json["questions"][2]["correct_answer"]).size(), 5u);
}

TEST_F(QuestionListTest, SeveralWordsGiveOneSlotPerLetter) {
    const auto pie = Questions("2").json["questions"][0];
    EXPECT_EQ(pie["answer"], "APPLE PIE");
    // The space takes no slot: five letters and three make eight, so the last index is 7.
    EXPECT_EQ(pie["sequence"].size(), 8u);
    EXPECT_EQ(Texts(pie["sequence_fit"]).back(), "7");
    EXPECT_EQ(Texts(pie["correct_answer"]),
              (std::vector<std::string>{"A", "P", "P", "L", "E", "P", "I", "E"}));
}

TEST_F(QuestionListTest, RepliesAreTheSameEveryTime) {
    EXPECT_EQ(Questions("1").body, Questions("1").body);
}

TEST_F(QuestionListTest, LockedPackIsOnlyListedAfterItsUnlock) {
    const auto locked = Questions("3");
    EXPECT_EQ(locked.json["ResultCode"], 0);
    // The refusal comes with ResultCode 0 in the body. The same request succeeds after the unlock,
    // which shows the pack exists and only its lock was in the way.
    EXPECT_EQ(locked.json["Message"], "package 3 is not unlocked for user 1");
    server.Unlock(user, "3", 8);
    EXPECT_EQ(Questions("3").json["questions"].size(), 8u);
}

TEST_F(QuestionListTest, RefusesBadPackages) {
    // The first id is well formed but names no pack, so its message differs from the others. "1 OR
    // 1=1" begins with a valid id, so a parser that stops at the first character that is not a
    // digit would wrongly return pack 1.
    const struct {
        const char* packageId;
        const char* message;
    } cases[] = {
        {"9", "unknown package 9"},
        {"1 OR 1=1", "package_id must be decimal digits"},
        {"", "package_id must be decimal digits"},
        {"animals", "package_id must be decimal digits"},
    };
    for (const auto& c : cases) {
        const auto reply = Questions(c.packageId);
        EXPECT_EQ(reply.json["ResultCode"], 0) << c.packageId;
        EXPECT_EQ(reply.json["Message"], c.message) << c.packageId;
    }
}

TEST(LetterPoolTest, HoldsTheAnswerAndFillersUpToThePoolSize) {
    // Up to 12 letters get 16 tiles, and 13 get 24. Spaces do not count: NEW YORK CITY has 13
    // characters but 11 letters and stays at 16, while NEWYORK CITYHALL has 15 letters and gets
    // 24.
    const struct {
        const char* answer;
        std::size_t tiles;
    } cases[] = {{"SUN", 16},
                 {"APPLE PIE", 16},
                 {"ABCDEFGHIJKL", 16},
                 {"ABCDEFGHIJKLM", 24},
                 {"NEW YORK CITY", 16},
                 {"NEWYORK CITYHALL", 24},
                 {"ABCDEFGHIJKLMNO", 24}};
    for (const auto& c : cases) {
        auto pool = LetterPool::For("42", c.answer);
        EXPECT_EQ(pool.size(), c.tiles) << c.answer;
        for (const auto& tile : pool) {
            ASSERT_EQ(tile.size(), 1u) << c.answer;
            EXPECT_TRUE(tile[0] >= 'A' && tile[0] <= 'Z') << c.answer;
        }
        // Every letter of the answer has a tile of its own.
        for (const auto& letter : LetterPool::Letters(c.answer)) {
            const auto it = std::find(pool.begin(), pool.end(), letter);
            ASSERT_NE(it, pool.end()) << c.answer << " lacks " << letter;
            // Removing the tile found makes repeated letters need separate tiles. APPLE PIE only
            // passes if the pool holds at least three P and two E.
            pool.erase(it);
        }
    }
}

// The board has one slot and one tile a letter: an answer beyond ASCII is split into its
// characters, not its bytes, and counted so for the pool's size.
TEST(LetterPoolTest, LettersAreCharactersNotBytes) {
    // БОЖЬЯ КОРОВКА shows the difference in size: its 12 letters take 24 bytes in UTF-8, so
    // counting bytes would give 24 tiles where 16 are expected. ЧЕРЕПАХАЧЕРЕП has 13 letters and
    // does need 24.
    const struct {
        const char* answer;
        std::vector<std::string> letters;
        std::size_t tiles;
    } cases[] = {
        {"CAT", {"C", "A", "T"}, 16},
        {"ÉLAN", {"É", "L", "A", "N"}, 16},
        {"ЁЖ", {"Ё", "Ж"}, 16},
        {"БОЖЬЯ КОРОВКА", {"Б", "О", "Ж", "Ь", "Я", "К", "О", "Р", "О", "В", "К", "А"}, 16},
        {"SCHILDKRÖTE", {"S", "C", "H", "I", "L", "D", "K", "R", "Ö", "T", "E"}, 16},
        {"ЧЕРЕПАХАЧЕРЕП", {"Ч", "Е", "Р", "Е", "П", "А", "Х", "А", "Ч", "Е", "Р", "Е", "П"}, 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LetterPool::Letters(c.answer), c.letters) << c.answer;
        EXPECT_EQ(LetterPool::For("42", c.answer).size(), c.tiles) << c.answer;
    }
}

// A Russian question: one slot and one tile a Cyrillic letter, and every filler Cyrillic too.
TEST_F(QuestionListTest, ARussianPackGivesCyrillicBoards) {
    server.Unlock(user, "7", 2);
    const auto json = Questions("7").json;
    ASSERT_EQ(json["questions"].size(), 2u);
    const auto& ladybird = json["questions"][1];
    EXPECT_EQ(ladybird["answer"], "БОЖЬЯ КОРОВКА");
    EXPECT_EQ(
        Texts(ladybird["correct_answer"]),
        (std::vector<std::string>{"Б", "О", "Ж", "Ь", "Я", "К", "О", "Р", "О", "В", "К", "А"}));
    EXPECT_EQ(ladybird["sequence"].size(), 12u);
    EXPECT_EQ(Texts(ladybird["sequence_fit"]).back(), "11");
    const auto pool = Texts(ladybird["randomize_character"]);
    // The language has to be passed here, since leaving it out means English and would fill the
    // pool with Latin letters.
    EXPECT_EQ(pool, LetterPool::For("702", "БОЖЬЯ КОРОВКА", "ru"));
    const auto& russian = LetterPool::Alphabet("ru");
    for (const auto& tile : pool) {
        EXPECT_NE(std::find(russian.begin(), russian.end(), tile), russian.end()) << tile;
    }

    // The answer check compares the whole text: the solved board counts, another word does not.
    server.Answer(user, {{"7", "702", "БОЖЬЯ КОРОВКА"}, {"7", "701", "КОТ"}});
    // One of the pack's two questions is solved, so it is listed under your_packages and not among
    // the completed ones.
    const auto started = server.Catalogue(user)["your_packages"][0];
    EXPECT_EQ(started["package_id"], "7");
    EXPECT_EQ(started["total_attemping"], 1);
}

// The pool of each language draws its fillers from that language's letters alone; English keeps
// A to Z, so a board an older server sent is the board it sends now.
TEST(LetterPoolTest, FillersComeFromThePacksAlphabet) {
    // The letters column is the size of the whole alphabet, accented letters included. The Russian
    // samples are its first and last letters and Ё, which lies outside the run from А to Я in
    // Unicode and is easily left out of a range.
    const struct {
        const char* language;
        const char* answer;
        std::size_t letters;
        const char* some;  // letters of the alphabet beyond A to Z
    } cases[] = {
        {"en", "CAT", 26, ""},
        {"fr", "ÉLÉPHANT", 42, "ÀÉŒŸ"},
        {"de", "SCHILDKRÖTE", 29, "ÄÖÜ"},
        {"es", "PIÑA", 33, "ÁÑÜ"},
        {"pt", "MAÇÃ VERMELHA", 38, "ÃÇÕ"},
        {"it", "PERCHÉ", 36, "ÀÈÌ"},
        {"ru", "БОЖЬЯ КОРОВКА", 33, "АЁЯ"},
    };
    for (const auto& c : cases) {
        const auto& alphabet = LetterPool::Alphabet(c.language);
        EXPECT_EQ(alphabet.size(), c.letters) << c.language;
        for (const auto& letter : LetterPool::Letters(c.some)) {
            EXPECT_NE(std::find(alphabet.begin(), alphabet.end(), letter), alphabet.end())
                << c.language << " lacks " << letter;
        }
        // Enough questions that every language shows fillers beyond its first letters.
        std::set<std::string> seen;
        // The longest answers leave the fewest fillers: БОЖЬЯ КОРОВКА fills 12 of 16 tiles, so 200
        // ids give 800 draws over 33 letters.
        for (int id = 0; id < 200; ++id) {
            for (const auto& tile : LetterPool::For(std::to_string(id), c.answer, c.language)) {
                ASSERT_NE(std::find(alphabet.begin(), alphabet.end(), tile), alphabet.end())
                    << c.language << ": tile " << tile;
                seen.insert(tile);
            }
        }
        // Comparing sizes is enough, because each tile was already found in the alphabet: a set of
        // equal size must be the whole alphabet.
        EXPECT_EQ(seen.size(), alphabet.size()) << c.language << ": not every letter is drawn";
    }
    EXPECT_TRUE(LetterPool::Alphabet("xx").empty());
    EXPECT_EQ(LetterPool::For("101", "CAT"), LetterPool::For("101", "CAT", "en"));
    // This fixed board pins down both the choice of fillers and the shuffle, so a change to either
    // fails here even if it is still deterministic. The answer's letters are in it: T is fourth, C
    // ninth and A last.
    EXPECT_EQ(LetterPool::For("101", "CAT"),
              (std::vector<std::string>{"F", "J", "Y", "T", "Z", "Y", "J", "Z", "C", "I", "N", "N",
                                        "Z", "C", "L", "A"}));
}

TEST(LetterPoolTest, ShuffleDependsOnTheQuestionIdOnly) {
    EXPECT_EQ(LetterPool::For("101", "CAT"), LetterPool::For("101", "CAT"));
    // The answer is the same in both calls, so the difference can only come from the id.
    EXPECT_NE(LetterPool::For("101", "CAT"), LetterPool::For("102", "CAT"));
}

}  // namespace
