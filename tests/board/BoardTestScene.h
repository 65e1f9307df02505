/*
 * Builds a whole board screen in code and gives tests a fixture to play questions on it. SetUp
 * makes the scene, Build wires it, and one loop step spawns the slots and tiles. Play then puts a
 * pack into the game's static data and asks the controller for the next question, so the data has
 * to be set before that call. Tests act through Tap and its helpers and read the result from the
 * slots, the recorded sounds and the files in the data folder. The pointers the fixture keeps lead
 * into the scene and end with it.
 */
#pragma once
// A small game screen for the board and play-flow tests: the board's templates, rows and pool,
// four reveal tiles over a picture, the play controller, sounds on a recorder, analytics, the
// catalogue and the tutorial holder, on the fixture's virtual loop. Questions are played the way
// the game plays them: through the play controller, with real taps.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "board/AnswerCharacters.h"
#include "board/CoinAnimation.h"
#include "board/GameCompletePopUp.h"
#include "board/GamePlayPopUp.h"
#include "board/GameSceneView.h"
#include "board/HandAnimation.h"
#include "board/QuestionCharacter.h"
#include "board/TutorialManager.h"
#include "catalogue/QuizPacksController.h"
#include "core/BoardText.h"
#include "core/PackageListData.h"
#include "core/PackageQuestion.h"
#include "core/UserData.h"
#include "core/UserGameData.h"
#include "engage/AnalyticsController.h"
#include "engage/AnalyticsSink.h"
#include "engage/AudioController.h"
#include "engage/GoolgeAdsManager.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/input/InputDispatcher.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/GridLayout.h"
#include "platform/scene/Image.h"
#include "platform/scene/Raycaster.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"
#include "platform/scene/VerticalLayout.h"
#include "platform/store/Files.h"
#include "play/GameplayController.h"
#include "support/GameTest.h"

namespace Testing {

// Three different values, so that SlotColour tells a test which state a slot is in.
inline constexpr Platform::Colour FreeColour = Platform::Colour::Hex(0x101010);
inline constexpr Platform::Colour FixedColour = Platform::Colour::Hex(0x20A020);
inline constexpr Platform::Colour PlacedColour = Platform::Colour::Hex(0xF0C020);

// A question as the server sends it: an empty sequence, the answer's letters (plus fillers) as
// the pool, four tiles in place, digit texts in sequence_fit.
inline std::shared_ptr<QuizCore::QuestionData> MakeQuestion(const std::string& answer,
                                                            const std::string& fillers = "") {
    auto q = std::make_shared<QuizCore::QuestionData>();
    q->question_id = "q-" + answer;
    q->question_image = "pictures/" + answer + ".jpg";
    q->answer = answer;
    // Counts letters without blanks: "AB CD" gives the fits "0" to "3", while answer keeps its
    // blank.
    int letter = 0;
    // The pool is left unshuffled and keeps repeats, so a test can pick a tile by index: "ABCD"
    // with "XY" has C at 2 and X at 4.
    for (const std::string& c : QuizView::BoardText::Characters(answer + fillers)) {
        if (c == " ") continue;
        q->randomize_character.push_back(c);
    }
    for (const std::string& c : QuizView::BoardText::Characters(answer)) {
        if (c == " ") continue;
        // These three lists grow together, one entry a letter, so one index serves them all.
        q->sequence.push_back("");
        q->correct_answer.push_back(c);
        q->sequence_fit.push_back(std::to_string(letter++));
    }
    q->reveal_part = {0, 0, 0, 0};
    return q;
}

// A derived fixture that overrides SetUp has to call this one first, since the scene and the
// pointers into it are made here.
class BoardTest : public GameTest {
  protected:
    // The base goes first because the scene is built on its loop, and the catalogue is published
    // before the step so that it is there when the components start.
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
        Build();
        QuizController::QuizPacksController::instace = &catalogue_;
        loop().Step();  // Start: the screen spawns its slots and tiles
    }

    // The scene goes before the base fixture because it runs on the base's loop.
    void TearDown() override {
        scene_.reset();
        GameTest::TearDown();
    }

    // The view is made early because the coins and dialogs below are handed view_. The button
    // callbacks capture this and read the member pointers when clicked, so they may name parts
    // that are set later in Build.
    void Build() {
        using namespace Platform;
        // Stays open until Build returns, so the fields below are filled in while the scope still
        // holds.
        Scene::BuildScope build(*scene_);
        GameObject& viewObject = scene_->CreateObject("GameScene");
        viewObject.AddComponent<Camera>();
        GameObject& canvas = viewObject.AddChild("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<ResolutionScaler>();
        canvas.AddComponent<Raycaster>();
        canvas.AddComponent<CanvasGroup>();
        GameObject& content = canvas.AddChild("ViewContent");
        content.size = {1536, 2048};
        GameObject& safe = content.AddChild("SafeArea");
        safe.size = {1536, 2048};
        view_ = &viewObject.AddComponent<QuizView::GameSceneView>();
        view_->viewTransform = &safe;
        // The same dispatcher that Tap goes through, so when the game switches input off the
        // tests' taps are stopped as well.
        view_->eventSystem = &scene_->Input();

        GameObject& picture = safe.AddChild("Picture");
        picture.localPosition = {0, 400, 0};
        picture.size = {800, 800};
        view_->answerImage = &picture.AddComponent<Image>();
        GameObject& dummy = safe.AddChild("Dummy");
        // One content width (1536) to the left of the picture, at the same height and size.
        dummy.localPosition = {-1536, 400, 0};
        dummy.size = {800, 800};
        dummy.AddComponent<Image>();
        view_->dummyImage = &dummy;
        // Four tiles of 400 cover the 800 picture exactly: 0 and 1 have their centres at y 200, 2
        // and 3 at y -200, with the even ones at x -200 and the odd ones at x 200.
        for (int i = 0; i < 4; ++i) {
            GameObject& tile = picture.AddChild("Reveal" + std::to_string(i));
            tile.size = {400, 400};
            tile.localPosition = {i % 2 ? 200.0f : -200.0f, i < 2 ? 200.0f : -200.0f, 0};
            tile.AddComponent<Image>();
            // i is captured by value so that each button keeps its own number, which is also the
            // tile's index in revealParts.
            tile.AddComponent<Button>().onClick.Add([this, i] { view_->RevealQuizPartz(i); });
            view_->revealParts.push_back(&tile);
        }

        // The board's group sits at the view's origin: bringing a question on snaps it back there.
        GameObject& board = safe.AddChild("Board");
        board.size = {1536, 2048};
        view_->containerCanvasGroup = &board.AddComponent<CanvasGroup>();
        GameObject& rows = board.AddChild("Rows");
        rows.localPosition = {0, -250, 0};
        rows.size = {1536, 300};
        view_->verticalLayout = &rows.AddComponent<VerticalLayout>();
        GameObject& rowOne = rows.AddChild("Row1");
        rowOne.size = {1536, 120};
        view_->answerGridLayout = &rowOne.AddComponent<GridLayout>();
        // Twelve columns here and in the second row make the 24 slots that Rows reads.
        view_->answerGridLayout->columnCount = 12;
        GameObject& rowTwo = rows.AddChild("Row2");
        rowTwo.size = {1536, 120};
        view_->answerGridLayout2 = &rowTwo.AddComponent<GridLayout>();
        view_->answerGridLayout2->columnCount = 12;
        view_->answerParent = &rowOne;
        view_->answerParent2 = &rowTwo;
        GameObject& pool = board.AddChild("Pool");
        pool.localPosition = {0, -700, 0};
        pool.size = {1536, 300};
        view_->questionGridLayout = &pool.AddComponent<GridLayout>();
        view_->questionParent = &pool;

        // The view makes its slots from this object, so whatever a slot needs has to be wired here
        // before the first loop step.
        GameObject& slotTemplate = safe.AddChild("SlotTemplate");
        auto& slot = slotTemplate.AddComponent<QuizView::AnswerCharacters>();
        slot.backgroundImage = &slotTemplate.AddComponent<Image>();
        slot.answerButton = &slotTemplate.AddComponent<Button>();
        slot.answerSlot = &slotTemplate.AddChild("Label").AddComponent<Text>();
        // The order is free, fixed, placed; changing it would make SlotColour checks compare the
        // wrong states.
        slot.imageColor = {FreeColour, FixedColour, PlacedColour};
        slot.wrongMark = &slotTemplate.AddChild("WrongMark");
        slot.wrongMark->SetActive(false);
        slot.lockMark = &slotTemplate.AddChild("LockMark");
        slot.lockMark->SetActive(false);
        // Switched off once its parts are in place, so that the template does not count as a slot
        // on the screen.
        slotTemplate.SetActive(false);
        view_->spawnAnswer = &slotTemplate;

        // The pool's tiles come from this object in the same way, with a button to tap and a label
        // for the letter.
        GameObject& tileTemplate = safe.AddChild("TileTemplate");
        auto& tile = tileTemplate.AddComponent<QuizView::QuestionCharacter>();
        tileTemplate.AddComponent<Image>();
        tile.questionButton = &tileTemplate.AddComponent<Button>();
        tile.questionSlot = &tileTemplate.AddChild("Label").AddComponent<Text>();
        tileTemplate.SetActive(false);
        view_->spawnQuestion = &tileTemplate;

        // The bottom bar: hint for coins, hint for a video, skip.
        GameObject& hints = safe.AddChild("Hints");
        hints.localPosition = {0, -950, 0};
        hints.size = {1536, 120};
        view_->bottomContainer = &hints;
        // Returns a reference to the button so that the caller can both keep its address and add
        // its handler. The lambda holds hints by reference, so it is of use only inside Build.
        const auto barButton = [&hints](const char* name, float x) -> Button& {
            GameObject& object = hints.AddChild(name);
            object.localPosition = {x, 0, 0};
            object.size = {300, 120};
            object.AddComponent<Image>();
            return object.AddComponent<Button>();
        };
        view_->hintCoinButton = &barButton("Coins", -400);
        view_->hintCoinButton->onClick.Add([this] { view_->OnHintClickForCoins(); });
        view_->hintCoinTxt =
            &view_->hintCoinButton->gameObject().AddChild("Price").AddComponent<Text>();
        view_->adsButton = &barButton("Video", 0);
        view_->adsButton->onClick.Add([this] { view_->OnHintClickEvent(); });
        view_->adsImage = view_->adsButton->gameObject().GetComponent<Image>();
        skip_ = &barButton("Skip", 400);
        skip_->onClick.Add([this] { view_->SkipQuestion(); });
        view_->packAttemptsquestion = &safe.AddChild("Progress").AddComponent<Text>();
        view_->packTitle = &safe.AddChild("Title").AddComponent<Text>();
        view_->packImage = &safe.AddChild("PackImage").AddComponent<Image>();
        GameObject& back = safe.AddChild("Back");
        back.localPosition = {-650, 900, 0};
        view_->backBtnObj = &back;
        GameObject& counter = safe.AddChild("CoinCounter");
        counter.localPosition = {560, 900, 0};
        view_->coinsTxt = &counter.AddChild("Coins").AddComponent<Text>();
        GameObject& coinTop = safe.AddChild("CoinTop");
        coinTop.localPosition = {0, -100, 0};
        view_->coinTopAnimation = &coinTop;
        // Only the fifth coin is marked as last. Each is pushed as it is made because MakeCoin
        // takes the number in its name from the list's size.
        for (int i = 0; i < 5; ++i)
            view_->animatedCoinsObj.push_back(&MakeCoin(safe, i == 4, false));
        view_->gameOverCoinsObj = &MakeCoin(safe, false, true);
        GameObject& hand = safe.AddChild("Hand");
        hand.size = {200, 200};
        hand_ = &hand.AddComponent<QuizView::HandAnimation>();
        hand.SetActive(false);
        view_->tutorialHand = hand_;
        GameObject& tip = safe.AddChild("TutorialTip");
        view_->tutorialTip = &tip;
        view_->tutorialTipText = &tip.AddChild("Text").AddComponent<Text>();
        tip.SetActive(false);

        // The dark overlay and the two dialogs, over the board.
        GameObject& overlay = safe.AddChild("BlackOverlay");
        overlay.size = {1536, 2048};
        Image& black = overlay.AddComponent<Image>();
        black.colour = Colour::Black().WithAlpha(0);
        // The overlay covers the whole screen above the board, and even a clear image could catch
        // taps, so it is taken out of the tap search.
        black.raycastTarget = false;
        view_->blackImgObj = &overlay;
        GameObject& complete = safe.AddChild("CompletePopUp");
        complete.size = {1000, 800};
        complete_ = &complete.AddComponent<QuizView::GameCompletePopUp>();
        complete_->gameSceneView = view_;
        complete_->canvasGroup = &complete.AddComponent<CanvasGroup>();
        complete_->txtDescription = &complete.AddChild("Message").AddComponent<Text>();
        // Kept in a member so that a test can press it with a real tap.
        okay_ = &DialogButton(complete, "Okay", 0);
        okay_->onClick.Add([this] { complete_->OkayClick(); });
        view_->completePopUp = complete_;
        GameObject& small = safe.AddChild("GamePlayPopUp");
        small.size = {1000, 600};
        popUp_ = &small.AddComponent<QuizView::GamePlayPopUp>();
        popUp_->txtDescription = &small.AddChild("Message").AddComponent<Text>();
        Button& confirm = DialogButton(small, "Action", 250);
        confirm.onClick.Add([this] { popUp_->ActionClickEvent(); });
        // DialogButton gives each button a child called "Label", so this lookup finds one; the
        // dialog writes the button titles into these texts.
        popUp_->txtAction = confirm.gameObject().Find("Label")->GetComponent<Text>();
        Button& cancel = DialogButton(small, "Cancel", -250);
        cancel.onClick.Add([this] { popUp_->CancelClickEvent(); });
        popUp_->txtCancel = cancel.gameObject().Find("Label")->GetComponent<Text>();

        GameObject& controllers = scene_->CreateObject("Controllers");
        controller_ = &controllers.AddComponent<QuizController::GameplayController>();
        // The controller works on the same view and dispatcher as the tests do.
        controller_->gameSceneView = view_;
        controller_->eventObj = &scene_->Input();
        audio_ = &controllers.AddComponent<AudioController>();
        // The recorder is a member of the fixture, so it has to outlive the scene; TearDown sees
        // to that by resetting the scene first.
        audio_->audioSource = &sound_;
        // Pairs the address of each clip field with a file name and loads through the pointer. The
        // names are what Played() returns, so a renamed entry here changes what tests have to
        // expect.
        for (auto [clip, name] : std::vector<std::pair<SoundClip*, const char*>>{
                 {&audio_->tapLetter, "tapLetter.wav"},
                 {&audio_->tapResetLetter, "tapResetLetter.wav"},
                 {&audio_->tapBox, "tapBox.wav"},
                 {&audio_->correctAnswer, "correctAnswer.wav"},
                 {&audio_->inCorrectAnswer, "inCorrectAnswer.wav"},
                 {&audio_->partWordComplete, "partWordComplete.wav"},
                 {&audio_->tapClose, "tapClose.wav"},
                 {&audio_->sideClose, "sideClose.wav"},
                 {&audio_->tapOpen, "tapOpen.wav"},
                 {&audio_->sideOpen, "sideOpen.wav"},
                 {&audio_->packComplete, "packComplete.wav"}}) {
            *clip = sound_.Load(name);
        }
        // Five clips, coinBeat0.wav to coinBeat4.wav, as many as there are animated coins.
        for (int beat = 0; beat < 5; ++beat)
            audio_->coinsAdd.push_back(sound_.Load("coinBeat" + std::to_string(beat) + ".wav"));
        controllers.AddComponent<AnalyticsController>();
        tutorial_ = &controllers.AddComponent<QuizView::TutorialManager>();
        ads_ = &controllers.AddComponent<GoolgeAdsManager>();
    }

    // The game-over coin has a name of its own; the others are numbered from the coins already in
    // the list, starting with Coin0. The coin is returned switched off.
    QuizView::CoinAnimation& MakeCoin(Platform::GameObject& parent, bool isLast, bool gameOver) {
        Platform::GameObject& object =
            parent.AddChild(gameOver ? std::string("GameOverCoin")
                                     : "Coin" + std::to_string(view_->animatedCoinsObj.size()));
        object.size = {100, 100};
        auto& coin = object.AddComponent<QuizView::CoinAnimation>();
        coin.gameSceneView = view_;
        coin.coinImage = &object.AddComponent<Platform::Image>();
        coin.isLast = isLast;
        coin.isGameOverCoin = gameOver;
        object.SetActive(false);
        return coin;
    }

    // x is measured from the middle of the dialog, so -250 and 250 put two buttons of width 400
    // side by side with a gap of 100. The caller adds the click handler.
    Platform::Button& DialogButton(Platform::GameObject& dialog, const char* name, float x) {
        Platform::GameObject& object = dialog.AddChild(name);
        object.localPosition = {x, -200, 0};
        object.size = {400, 150};
        object.AddComponent<Platform::Image>();
        object.AddChild("Label").AddComponent<Platform::Text>();
        return object.AddComponent<Platform::Button>();
    }

    // --- the pack ---

    // A started pack of the given questions, entered at `answered`, as the pack entry leaves it.
    std::shared_ptr<QuizCore::PackageData> MakePack(
        const std::vector<std::shared_ptr<QuizCore::QuestionData>>& questions, int answered = 0,
        int totalQuestion = -1) {
        auto pack = std::make_shared<QuizCore::PackageData>();
        pack->package_id = "7";
        pack->package_name = "Test pack";
        pack->package_slug = "testpack";
        // A negative total means the number of questions given; another value lets a test have a
        // pack whose total differs from the list it holds.
        pack->total_question =
            totalQuestion < 0 ? static_cast<int>(questions.size()) : totalQuestion;
        pack->total_attemping = answered;
        pack->is_unlocked = 1;
        // The pack is added to the list without clearing it, so a second call in one test leaves
        // both there, while the current package and the question list are replaced.
        QuizCore::PackageListData::yourPackageList.push_back(pack);
        QuizCore::UserGameData::currentPackage = pack;
        QuizCore::PackageQuestion::packageQuestionList = questions;
        return pack;
    }

    // Enters a one-question pack and runs until the reveal tiles are set and input is back (0.9 s).
    std::shared_ptr<QuizCore::QuestionData> Play(std::shared_ptr<QuizCore::QuestionData> q) {
        // The pack has to be in place first, as NextQuestion is given no question and works from
        // the static data.
        MakePack({q});
        controller_->NextQuestion();
        loop().RunFor(0.9);
        return q;
    }

    // The question's picture in the pack's folder, as the pack's archive leaves it.
    Platform::Picture WritePicture(const QuizCore::QuestionData& q, Platform::Colour colour) {
        const std::string& image = q.question_image;
        // "pictures/CAT.jpg" gives "CAT.jpg". Without a slash find_last_of returns npos, and npos
        // + 1 wraps to 0, so the whole text is the name.
        const std::string name = image.substr(image.find_last_of('/') + 1);
        const Platform::Picture picture = Platform::Picture::Solid(8, 8, colour);
        // The folder is named after the slug MakePack sets, and has to exist before the file is
        // written into it.
        Platform::Files::MakeDirectories(dataDir() / "testpack");
        EXPECT_TRUE(
            Platform::Files::WriteAtomic(dataDir() / "testpack" / name, picture.EncodeJpeg()));
        // This is the picture before encoding; JPEG is lossy, so colours read back from the file
        // may differ a little.
        return picture;
    }

    // Frames of the virtual clock in `seconds`.
    static std::int64_t Frames(double seconds) {
        // At 60 frames a second, 0.25 s is 15 frames. Adding 0.5 rounds to the nearest frame, so a
        // product just under a whole number does not lose one.
        return static_cast<std::int64_t>(seconds * 60 + 0.5);
    }

    // --- reading the board ---

    QuizView::AnswerCharacters& Slot(int i) { return *view_->answerCharacters.at(i); }
    // at() throws on an index past the end, so a wrong number fails the test instead of reading
    // stray memory.
    QuizView::QuestionCharacter& Tile(int i) { return *view_->questionCharacters.at(i); }

    // The slots as two rows of 12: '-' hidden, '.' free, '_' blank, else the label's text.
    std::string Rows() {
        // The order of the checks matters: a hidden slot reads '-' whatever it holds, and a blank
        // is told apart before an empty label would make it '.'. "AB CD" with nothing placed reads
        // ".._---------|..----------". A letter outside ASCII adds more than one byte, so byte
        // positions match slot numbers only for plain letters.
        std::string rows;
        for (int i = 0; i < 24; ++i) {
            // Added before slot 12, so the bar stands between the rows and not at the end.
            if (i == 12) rows += '|';
            auto& s = Slot(i);
            if (!s.shown())
                rows += '-';
            else if (s.isSpace)
                rows += '_';
            else if (s.GetCharacter().empty())
                rows += '.';
            else
                rows += s.GetCharacter();
        }
        return rows;
    }

    Platform::Colour SlotColour(int i) { return Slot(i).backgroundImage->colour; }

    // The first shown, tappable tile showing this letter.
    QuizView::QuestionCharacter* TileWith(const std::string& letter) {
        // The match is exact, so case counts: a tile showing "A" is not found by "a". A tile whose
        // button is not interactable is still returned, and null means no unused tile shows the
        // letter.
        for (auto* t : view_->questionCharacters) {
            if (t->shown() && !t->isClick && !t->isHintUse && t->currentChar == letter) return t;
        }
        return nullptr;
    }

    // A real tap, through the input dispatcher, on the centre of the object.
    bool Tap(Platform::GameObject& object) { return scene_->Input().TapObject(object) == &object; }
    // Records a failure and returns false when no tile has the letter, so a misspelt test stops
    // here instead of using a null tile. The tile is chosen before the wait and tapped after it.
    bool TapLetter(const std::string& letter) {
        QuizView::QuestionCharacter* tile = TileWith(letter);
        if (!tile) {
            ADD_FAILURE() << "no tappable tile " << letter;
            return false;
        }
        // A tap waits for the tile to have grown back if it was just given back.
        loop().RunFor(0.25);
        return Tap(tile->gameObject());
    }
    // A repeated letter takes another tile each time, since TileWith skips the one just clicked. A
    // failed tap is reported and the remaining letters are still tried.
    void TapLetters(const std::string& letters) {
        for (const std::string& c : QuizView::BoardText::Characters(letters)) {
            EXPECT_TRUE(TapLetter(c)) << "tap on " << c << " of " << letters;
        }
    }

    std::vector<std::string> Played() const { return sound_.played(); }

    // Gives a null json when the pack's file does not exist, which a test can check for; text that
    // is not valid JSON makes parse throw.
    nlohmann::json QuestionFile() {
        auto text = Platform::Files::ReadAll(dataDir() / "testpack.json");
        if (!text) return nullptr;
        return nlohmann::json::parse(*text);
    }

    // One entry a line of the file, with empty lines kept, or an empty list when there is no file
    // yet.
    std::vector<std::string> AnalyticsLines() {
        std::vector<std::string> lines;
        auto text = Platform::Files::ReadAll(dataDir() / AnalyticsSink::FileName);
        if (!text) return lines;
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Members are destroyed in reverse order, which would take sound_ and catalogue_ away before
    // the scene whose components use them. The reset in TearDown is what ends the scene first.
    std::unique_ptr<Platform::Scene> scene_;
    Platform::NullSoundPlayer sound_;
    QuizController::QuizPacksController catalogue_;
    // This and the pointers below are set by Build and own nothing; they are stale from TearDown
    // until the next SetUp.
    QuizView::GameSceneView* view_ = nullptr;
    QuizController::GameplayController* controller_ = nullptr;
    AudioController* audio_ = nullptr;
    QuizView::TutorialManager* tutorial_ = nullptr;
    GoolgeAdsManager* ads_ = nullptr;
    QuizView::HandAnimation* hand_ = nullptr;
    QuizView::GameCompletePopUp* complete_ = nullptr;
    QuizView::GamePlayPopUp* popUp_ = nullptr;
    Platform::Button* okay_ = nullptr;
    Platform::Button* skip_ = nullptr;
};

}  // namespace Testing
