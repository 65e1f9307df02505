#pragma once
// The pack list, the game's main screen: your packs, the packs to unlock and the completed packs
// as three sections of tiles in one scrolling column, the coin balance, the buttons to the other
// screens, the first-run tutorial with its hint steps, the rate-and-review check and the back
// key's quit dialog. A tapped tile of a pack to unlock opens the detail screen over it.
#include <memory>
#include <vector>

#include "core/PackageData.h"
#include "platform/loop/Event.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Picture.h"
#include "ui/UIView.h"

namespace Platform {
class GameObject;
class Image;
class Text;
}  // namespace Platform
namespace UIToolkit::UI {
class UISegue;
}
class RateAppPopUp;
class ReviewAndRatePopUp;

namespace QuizView {

class PackDetailsView;

class QuizPacksView : public UIToolkit::UI::UIView {
  public:
    QuizPacksView() = default;
    QuizPacksView(const QuizPacksView&) = delete;
    ~QuizPacksView() override;

    // The pack list, set when it is created.
    static QuizPacksView* instance;

    static constexpr double TutorialDelay = 1.0;
    static constexpr double RateCheckDelay = 0.5;
    static constexpr double HintStepSeconds = 0.35;
    static constexpr int RateScoreThreshold = 30;
    static constexpr int RateScoreAfterPrompt = 15;
    static constexpr const char* QuitMessage = "Quit Game?";

    // Scene values. A button's object is shown only once its segue leads to a screen.
    UIToolkit::UI::UISegue* segueSettingsView = nullptr;
    UIToolkit::UI::UISegue* segueBuyCoinsView = nullptr;
    UIToolkit::UI::UISegue* segueRatePopUpView = nullptr;
    Platform::GameObject* settingsButton = nullptr;
    Platform::GameObject* storeButton = nullptr;
    Platform::GameObject* rateButton = nullptr;
    Platform::Text* coinsTxt = nullptr;
    PackDetailsView* packDetailsView = nullptr;
    Platform::Image* blackImgObj = nullptr;
    // The rate-and-review pop-up's review panel, the pop-up itself, and the rate screen offered
    // at score thresholds when no review prompt came.
    Platform::GameObject* ratePopUp = nullptr;
    ReviewAndRatePopUp* reviewAndRatePopUp = nullptr;
    RateAppPopUp* rateAppPopUp = nullptr;
    // The quiz of the day's entry, and its mark shown while today's quiz is still to be solved.
    Platform::GameObject* quizOfDayButton = nullptr;
    Platform::GameObject* quizOfDayMark = nullptr;
    // The quiz of the day belongs to no pack: its hints cost the game's starting price.
    static constexpr const char* QuizOfDayHintPrice = "10";
    static constexpr const char* QuizOfDaySolvedMessage =
        "You have solved today's quiz.\nCome back tomorrow for a new one!";
    std::vector<Platform::GameObject*> tutorialParts;
    int currentTutorial = 0;
    // Each section's title, shown while its container holds a tile.
    struct Section {
        Platform::GameObject* header = nullptr;
        Platform::GameObject* container = nullptr;
    };
    std::vector<Section> sections;
    // The new packs in other languages than the player's: their container, opened and closed by
    // the button of the row above it, which is shown while the container holds a pack.
    Platform::GameObject* otherLanguagesRow = nullptr;
    Platform::Text* otherLanguagesLabel = nullptr;
    Platform::GameObject* otherLanguagesContainer = nullptr;
    bool otherLanguagesOpen = false;

    void OtherLanguagesClickEvent();

    void ViewCreated() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;

    void PackageDetailEvent(const std::shared_ptr<QuizCore::PackageData>& obj,
                            const Platform::Picture& sprite, int packIndex);
    void CoinUpdateEvent(int totalCoins);
    void BlackFadeIn(float value);
    void BlackFadeOut(float value);
    void SettingsClickEvent();
    void StoreClickEvent();
    void DetailsViewClickEvent();
    void OpenRatePopUp();
    void GotoTutorial();
    void TutorialShow();
    void NextTutorial();
    void CheckRateAndReviewScore();
    // The entry's tap: today's question fetched and played on the game screen.
    void QuizOfDayClickEvent();
    void SetQuizOfDayMark(bool open);
    // Today's question fetched; on success the game screen opens in quiz-of-the-day play.
    void StartQuizOfDay();
    // The back key: the quit dialog, while this screen is the one in front.
    void BackKey();
    // Shown, taking input, and no other shown view at its depth or above.
    bool InFront() const;

  private:
    void ShowOtherLanguages();
    // Alive while the entry's tap waits for the server's day: a second tap meanwhile would ask
    // again and open the board twice. Held by the answer's callback, so it ends with the request
    // whether or not the callback ever runs.
    std::weak_ptr<bool> quizOfDayAsking_;
    Platform::Event<int>::Handle coinsHandle_ = 0;
    Platform::Event<std::shared_ptr<QuizCore::PackageData>, Platform::Picture, int>::Handle
        detailHandle_ = 0;
    Platform::Event<float>::Handle fadeInHandle_ = 0;
    Platform::Event<float>::Handle fadeOutHandle_ = 0;
    Platform::Event<>::Handle backHandle_ = 0;
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizView
