// A board in each language the game speaks, as a player of that language meets it: the game's own
// texts translated, a pack in that language, and the first letters typed from the keyboard.
// Each board is pictured (docs/screens/lang-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/BoardDemoScene.h"
#include "board/AnswerCharacters.h"
#include "board/BoardKeyboard.h"
#include "board/GameSceneView.h"
#include "core/BoardText.h"
#include "core/GameLanguage.h"
#include "core/QuestionData.h"
#include "core/SaveFile.h"
#include "core/Translations.h"
#include "demo/BoardDemo.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/input/KeyboardFocus.h"
#include "platform/loop/Loop.h"
#include "platform/render/Host.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "support/GameTest.h"
#include "support/ScreenShots.h"

namespace {

using Platform::KeyboardFocus;

// Builds the demo board headless and plays the opening of one made-up question per language. SetUp
// creates the scene, host and demo and joins a BoardKeyboard to the demo's view and to a
// KeyboardFocus, so text given to focus_ reaches the board as typing. Each row of the test's table
// gets a fresh scene: the test switches the translations, saves the question under the demo pack's
// slug, enters it, steps the loop until the board is ready and types. It then compares the first
// slots and the skip caption, and saves a picture.
class LanguageBoardsTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
        host_ = std::make_unique<Platform::Host>(
            loop(), *scene_,
            Platform::HostOptions{Platform::VideoMode::Headless, 0, 0, "board", false});
        ASSERT_NE(host_->renderer(), nullptr);
        demo_ = App::BoardDemoScene::Build(*scene_, player_,
                                           SourceDir() / "content" / "build" / "images");
        focus_ = &scene_->CreateObject("Keys").AddComponent<KeyboardFocus>();
        keys_ = &scene_->CreateObject("BoardKeys").AddComponent<QuizView::BoardKeyboard>();
        keys_->view = &demo_->view();
        keys_->focus = focus_;
        loop().Step();
    }
    // Runs SetUp backwards: the demo and the host were both built on the scene, so the scene goes
    // last. focus_ and keys_ point into that scene and are stale until SetUp sets them again.
    void TearDown() override {
        demo_.reset();
        host_.reset();
        scene_.reset();
        GameTest::TearDown();
    }

    std::unique_ptr<Platform::Scene> scene_;
    std::unique_ptr<Platform::Host> host_;
    Platform::NullSoundPlayer player_;
    std::unique_ptr<Diagnostics::BoardDemo> demo_;
    KeyboardFocus* focus_ = nullptr;
    QuizView::BoardKeyboard* keys_ = nullptr;
    Testing::ScreenShots shots_;
};

TEST_F(LanguageBoardsTest, ABoardInEachLanguageShowsItsLettersAndTheGamesWordsInIt) {
    struct Case {
        const char* language;
        const char* pack;
        const char* answer;
        const char* picture;  // of the demo pack's folder
        const char* fillers;
        // Lower case, and ending before any space in the answer, so the i-th typed letter belongs
        // in the i-th slot; the slots are expected to hold the answer's capitals.
        const char* typed;
        const char* skip;  // the skip button's caption
    } cases[] = {
        {"en", "Picture Mix", "ICE CREAM", "ice_cream.jpg", "SNOWLT", "ice", "Skip"},
        {"fr", "Gourmandises", "PAST\u00C8QUE", "watermelon.jpg", "\u00C9\u00C0RNDI", "past",
         "Passer"},
        {"de", "Tierwelt", "EISB\u00C4R", "polar_bear.jpg", "\u00D6\u00DCTNKM", "eisb", "Weiter"},
        {"es", "Golosinas", "SAND\u00CDA", "watermelon.jpg", "\u00D1\u00C1ELOT", "sand", "Saltar"},
        {"pt", "Em casa", "URSINHO", "teddy_bear.jpg", "\u00C7\u00C3\u00C9ALT", "urs", "Pular"},
        {"it", "Animali", "ORSO POLARE", "polar_bear.jpg", "\u00C0\u00C8\u00D9TN", "orso", "Salta"},
        {"ru", "\u0416\u0438\u0432\u043E\u0442\u043D\u044B\u0435",
         "\u0411\u0415\u041B\u042B\u0419 \u041C\u0415\u0414\u0412\u0415\u0414\u042C",
         "polar_bear.jpg", "\u0416\u0429\u0401\u042F", "\u0431\u0435\u043B",
         "\u0414\u0430\u043B\u044C\u0448\u0435"},
    };
    const char* build = std::getenv("MARLOWEN_BINARY_DIR");
    ASSERT_NE(build, nullptr);
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // gtest runs SetUp before the first row and TearDown after the last, so the loop does both
        // only between rows.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        QuizCore::Translations::Bind(std::filesystem::path(build) / "locale");
        QuizCore::Translations::Retranslate(*scene_, c.language);

        // The demo pack, in that language, with one question of its own.
        auto q = std::make_shared<QuizCore::QuestionData>();
        q->question_id = std::string("lang-") + c.language;
        q->question_image = std::string("https://cdn.marlowen.example/") +
                            Diagnostics::BoardDemo::PackSlug + "/" + c.picture;
        q->question_image_name = c.picture;
        q->answer = c.answer;
        // The pool takes the answer's letters, then the fillers, with spaces left out: ICE CREAM
        // gives 8 and SNOWLT 6, so 14. Characters cuts by letter and not by byte, which keeps a
        // two-byte letter such as È whole.
        for (const std::string& letter :
             QuizView::BoardText::Characters(std::string(c.answer) + c.fillers)) {
            if (QuizView::BoardText::IsWhiteSpace(letter)) continue;
            q->randomize_character.push_back(letter);
        }
        for (const std::string& letter : QuizView::BoardText::Characters(c.answer)) {
            if (QuizView::BoardText::IsWhiteSpace(letter)) continue;
            q->correct_answer.push_back(letter);
            q->sequence.push_back("");
            // The size is read before the entry is added, so the entries count up from zero: "0"
            // to "7" for ICE CREAM.
            q->sequence_fit.push_back(std::to_string(q->sequence_fit.size()));
        }
        // A fixed shuffle of the pool, the same on every run.
        auto& pool = q->randomize_character;
        // Swaps the ends of each full group of three, then moves the first two letters to the
        // back. ICECREAMSNOWLT becomes ECIERCSMAWONLT and then IERCSMAWONLTEC; the leftover LT is
        // not swapped. The rotation needs at least two letters in the pool.
        for (std::size_t i = 0; i + 2 < pool.size(); i += 3) std::swap(pool[i], pool[i + 2]);
        std::rotate(pool.begin(), pool.begin() + 2, pool.end());
        q->reveal_part = {1, 0, 0, 1};
        SaveFile::SaveDefaultQuizQuestion(Diagnostics::BoardDemo::PackSlug, {q});
        demo_->pack()->language = c.language;
        demo_->pack()->package_name = c.pack;
        demo_->pack()->total_question = 1;
        demo_->Enter(0);
        for (int frame = 0; frame < 240 && !demo_->Ready(); ++frame) loop().Step();
        ASSERT_TRUE(demo_->Ready());

        for (const std::string& letter : QuizView::BoardText::Characters(c.typed)) {
            focus_->TypeText(letter);
            loop().Step();
        }
        loop().RunFor(0.5);
        // The typed letters went into the first slots.
        std::string placed;
        for (std::size_t i = 0; i < QuizView::BoardText::Length(c.typed); ++i)
            placed += demo_->view().answerCharacters[i]->GetCharacter();
        // placed.size() is in bytes, as substr expects: three Cyrillic letters make six bytes, and
        // six are cut from the answer.
        EXPECT_EQ(placed, std::string(c.answer).substr(0, placed.size()));
        // With nothing placed, the comparison above would be between two empty strings and pass.
        EXPECT_FALSE(placed.empty());
        Platform::GameObject* caption = demo_->view().skipButtonObj->FindInDescendants("Caption");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetComponent<Platform::Text>()->text, c.skip);
        const std::string name = std::string("lang-") + c.language + "-board.png";
        host_->RenderFrame();
        ASSERT_TRUE(host_->SaveScreenshot(shots_.Path(name)));
        shots_.Publish(name);
    }
}

}  // namespace
