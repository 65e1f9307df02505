#pragma once
// The game screen: the picture under its four reveal tiles, one or two rows of answer slots and
// the pool of letter tiles. The play controller decides what is shown and when; this screen builds
// the board for a question, places and gives back letters, fixes solved words and saves a
// half-solved board into the question record so that it resumes as it was left.
//
// Everything runs on the frame loop. The 24 slots and 24 tiles are made once, when the screen
// starts, and only shown or hidden per question.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/PackageData.h"
#include "core/QuestionData.h"
#include "platform/loop/Event.h"
#include "platform/loop/Routine.h"
#include "platform/render/Picture.h"
#include "ui/UIView.h"

namespace Platform {
class Button;
class CanvasGroup;
class GameObject;
class GridLayout;
class Image;
class InputDispatcher;
class Text;
class VerticalLayout;
}  // namespace Platform

namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class AnswerCharacters;
class CoinAnimation;
class GameCompletePopUp;
class HandAnimation;
class QuestionCharacter;

class GameSceneView : public UIToolkit::UI::UIView {
  public:
    GameSceneView() = default;
    GameSceneView(const GameSceneView&) = delete;
    ~GameSceneView() override;

    static constexpr int BoardSize = 24;
    static constexpr int RevealCount = 4;

    // --- scene values (set by the scene, never by the board) ---
    // The board: templates, the two slot rows and the pool, and their layouts.
    Platform::GameObject* spawnQuestion = nullptr;
    Platform::GameObject* spawnAnswer = nullptr;
    Platform::GameObject* questionParent = nullptr;
    Platform::GameObject* answerParent = nullptr;
    Platform::GameObject* answerParent2 = nullptr;
    Platform::GridLayout* answerGridLayout = nullptr;
    Platform::GridLayout* answerGridLayout2 = nullptr;
    Platform::GridLayout* questionGridLayout = nullptr;
    Platform::VerticalLayout* verticalLayout = nullptr;
    // The reveal tiles over the picture, 0 to 3; each one's tap calls RevealQuizPartz(its number).
    std::vector<Platform::GameObject*> revealParts;
    // The header and the picture.
    Platform::Image* packImage = nullptr;
    Platform::Text* packTitle = nullptr;
    Platform::Text* packAttemptsquestion = nullptr;
    Platform::Text* coinsTxt = nullptr;
    Platform::GameObject* backBtnObj = nullptr;
    Platform::Image* answerImage = nullptr;
    Platform::GameObject* dummyImage = nullptr;
    // The board's group: its alpha fades the board in, its object slides.
    Platform::CanvasGroup* containerCanvasGroup = nullptr;
    // The screen's area; its width is the slide distance.
    Platform::GameObject* viewTransform = nullptr;
    Platform::InputDispatcher* eventSystem = nullptr;
    // Shown in the picture frame after a skip.
    Platform::Picture dummyFrontBG;
    // The hint buttons.
    Platform::Button* hintCoinButton = nullptr;
    Platform::Text* hintCoinTxt = nullptr;
    Platform::Button* adsButton = nullptr;
    Platform::Image* adsImage = nullptr;
    // The bar below the board, hidden in the first two tutorial questions.
    Platform::GameObject* bottomContainer = nullptr;
    // The skip button, hidden in quiz-of-the-day play: that question has nothing to skip to.
    Platform::GameObject* skipButtonObj = nullptr;
    // The header's title and picture in quiz-of-the-day play.
    static constexpr const char* QuizOfDayTitle = "Quiz of the day";
    Platform::Picture quizOfDayImage;
    // Back to the pack list; set by the scene that owns the pack list.
    UIToolkit::UI::UISegue* segueQuizPackView = nullptr;
    // To the coin store, from the not-enough-coins dialog and from the header's coin button.
    UIToolkit::UI::UISegue* segueBuyCoinsView = nullptr;
    UIToolkit::UI::UISegue* segueInAppView = nullptr;
    // The pack completion dialog, the dark overlay over the whole screen.
    GameCompletePopUp* completePopUp = nullptr;
    Platform::GameObject* blackImgObj = nullptr;
    // The coin that pays the pack's completion, and the five coins of a right answer: 0 to 3 start
    // at the reveal tiles, 4 at coinTopAnimation.
    CoinAnimation* gameOverCoinsObj = nullptr;
    std::vector<CoinAnimation*> animatedCoinsObj;
    Platform::GameObject* coinTopAnimation = nullptr;
    // The tutorial's pointing hand.
    HandAnimation* tutorialHand = nullptr;
    // A bubble shown in the tutorial's second question while a wrong letter holds the pool, and
    // its text: a pool that stops taking taps without a word looks broken to a new player.
    Platform::GameObject* tutorialTip = nullptr;
    Platform::Text* tutorialTipText = nullptr;
    static constexpr const char* WrongLetterTip = "That letter is wrong.\nTap it to take it back.";

    // True while the screen is being entered or left, until a question's board has been built.
    static bool isTransition;

    // --- the board ---
    std::vector<QuestionCharacter*> questionCharacters;
    std::vector<AnswerCharacters*> answerCharacters;
    std::shared_ptr<QuizCore::QuestionData> currentQuestionData;
    std::vector<std::string> answerCharArray;  // one UTF-8 character each, blanks included
    std::vector<std::string> answerWordList;   // the words of the answer, for the word check
    std::vector<std::string> spearator{","};
    std::vector<std::string> wordList;  // layout words, each but the last with its trailing blank
    int currentWordIndex = 0;
    // The board has been judged right since it was built. Its slots are then all fixed and the
    // pool emptied, which must never reach the question file: the answer counts only seconds
    // later, and a board saved like that could never be answered again.
    bool isJudgedRight = false;
    // The hints' state: set by the hints, cleared and moved on by the board.
    bool isHintUse = false;
    std::vector<QuestionCharacter*> hintOptionList;
    std::vector<std::string> hintLetters;
    int hintIndex = 0;
    // The reveal tiles: 1 while tile i is taken away in this question.
    std::vector<int> reveals;
    // The tutorial's state on the board.
    int tutorialQuestionSlotNo = 0;
    bool isTutorialRevel = false;

    static constexpr double SlideTime = 0.5;
    // A wrong answer shakes the answer rows: this long, this many times each way, this far at
    // first (in screen units), dying away evenly. It takes no input away.
    static constexpr double ShakeTime = 0.4;
    static constexpr int ShakeSwings = 3;
    static constexpr float ShakeReach = 24.0f;
    static constexpr double BuildDelay = 0.6;
    static constexpr double RevealDelayEntering = 0.8;
    static constexpr double RevealDelay = 0.5;
    static constexpr double CoinSpacing = 0.25;
    static constexpr double HandFirstDelay = 3.0;
    static constexpr double HandPeriod = 7.0;
    // The grey of the video button's picture while no video is ready.
    static constexpr float VideoGrey = 214.0f / 255.0f;

    void Start() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;
    void ViewDisappeared() override;

    // --- answer slots and letter pool ---
    void SpawnObjects();
    // Builds the board for currentQuestionData.
    void ManageCharacterSet();
    // The shown free slots, in order.
    std::vector<AnswerCharacters*> GetQuestionSlot() const;
    // The letter `word` of tile `index` into the lowest free slot.
    void FillCharacter(const std::string& word, int index, bool isHint);
    void RemoveAnswer(int index);
    void FillWordAnswer(int index);
    // The shown slots' text, blanks as " ", handed to the judge.
    void CheckAnswer();
    // The answer just judged wrong: its letters' slots marked and the rows shaken (held still
    // with reduced motion; the marks say it all the same).
    void ShowWrongAnswer();
    void CheckMultipleAnswerWord();
    void FillMultiWord();
    // The board into the current question, and the pack's question file.
    void SaveJsonFile();
    // The shown letter slots in order: `sequence` gets the letters that come back fixed (given
    // ones, "" elsewhere), `placed` the player's own letters ("" elsewhere; empty when none).
    void BoardSequences(std::vector<std::string>& sequence, std::vector<std::string>& placed) const;
    void AnswerTrue();

    // --- reveal tiles ---
    void SetRevealParts();
    void RevealQuizPartz(int no);
    void ResetUI();
    void RevealAllParts();

    // --- cell sizes ---
    void SetDynamicLayout();
    void SetQuestionSlotSize();

    // --- the screen (GameSceneView.cpp) ---
    void CoinUpdateEvent(int totalCoins);
    // A tapped pack tile: the header shows the pack as it is before its question comes on.
    void PackageDetailEvent(const std::shared_ptr<QuizCore::PackageData>& obj,
                            const Platform::Picture& sprite, int packIndex);
    void BlackFadeIn(float value);
    void BlackFadeOut(float value);
    // Brings a question on: the old one slides out, the picture loads, the board is built.
    void SetCharater(const std::shared_ptr<QuizCore::QuestionData>& questionData);
    // The board's fade-in: alpha from `from` to `to` over `time` s after `delayTime` s.
    void OnValueChanged(float from, float to, float time, float delayTime);
    // The picture in place, the placeholder out, input and hints back on.
    void ResetPictureImage();
    // Leaves for the pack list; input comes back 1 s later.
    void Back();
    void InAppClickEvent();
    // One coin per reveal tile still in place and one more, 0.25 s apart, each paid as it lands.
    void StartCoinAnimations(int totalCoins);
    void ShowGameOver(const std::string& message);
    void GameOverCoinAnimation();

    // --- hints and skip (GameSceneViewHints.cpp) ---
    void OnHintClickEvent();
    void OnHintClickForCoins();
    // The first hint of a question: every tile the unsolved answer does not need goes.
    void RemoveCharacters();
    // The next right letter into the lowest free slot.
    void FillHintCharacter();
    void DisableHintsButtons();
    void EnableHintButtons();
    void EnableHintCoinsButton();
    // The video button: live while a rewarded video is ready, else grey and tested every 2 s.
    void CheckRewardAdsLoadOrNot();
    void SkipQuestion();
    // The hint paid for (or earned) whose letter has not come yet is given up: its price comes
    // back and its late callback does nothing. For a board judged, skipped or left first.
    void DropPendingHint();

    // --- the tutorial (GameSceneViewTutorial.cpp) ---
    void CheckTutorialIndex();
    void SetHandPositions();
    void ActiveTutorialQuestion();
    void ActiveButtons();

  private:
    enum class Mode { Pack, Tutorial, QuizOfTheDay };
    static Mode PlayMode();
    // The pack's entry that the board edits (the same record as currentQuestionData in pack play).
    static std::shared_ptr<QuizCore::QuestionData> PackQuestion();
    void WritePackQuestions(const char* what);
    Platform::Routine LoadTutorialPicture(Platform::Picture picture);
    Platform::Routine LoadPackPicture(std::string packageSlug, std::string questionImage);
    void SetInput(bool on);
    // Logs the scene values the scene left unset, once, when the screen starts.
    void CheckSceneValues() const;
    // The tutorial's step of the board build: taps allowed, bottom bar, pointing hand.
    void SetUpTutorialBoard();
    // The quiz of the day's tiles, set at once from the preferences.
    void SetQuizOfDayRevealParts();
    // The reward of a hint, paid or earned: the letter removal first, a letter after that.
    void GiveHint();
    // The hint's board into the current question (pack play only).
    void SaveHintBoard();
    // Skip reveals the answer: every slot shows its right letter, fixed, and the pool's tiles go,
    // until the next picture's set-up clears the board.
    void ShowSkippedAnswer();
    void TakeBackPlacedLetters();
    Platform::Routine LoadQuizOfDayPicture(std::string address);
    void StopTutorialHand();
    // Shows or hides the wrong-letter bubble with the pool's freeze.
    void ShowTutorialTip(bool on);

    // One hint at a time, from its tap (or its video's reward) until its letter is given: both
    // hint buttons stay dead meanwhile. Its price, and a ticket that tells its callback whether
    // it is still the one awaited.
    bool hintPending_ = false;
    int hintPrice_ = 0;
    int hintTicket_ = 0;
    // The picture on its way to the frame; stopped when the screen is left.
    Platform::RoutineId pictureLoad_;

    std::mt19937 handRandom_{std::random_device{}()};
    Platform::Event<std::shared_ptr<QuizCore::PackageData>, Platform::Picture, int>::Handle
        packageHandle_ = 0;
    Platform::Event<float>::Handle fadeInHandle_ = 0;
    Platform::Event<float>::Handle fadeOutHandle_ = 0;

    Platform::Event<int>::Handle coinsHandle_ = 0;
    Platform::Event<>::Handle resetHandle_ = 0;
};

}  // namespace QuizView
