#pragma once
// The pack detail screen: one pack the player has not unlocked yet, with its name, description,
// question count, price and its other name spelled in letter boxes, and the button that unlocks
// and plays it. A tapped your-packs tile passes through here straight into the game.
#include <array>
#include <memory>
#include <vector>

#include "core/PackageData.h"
#include "platform/loop/Event.h"
#include "platform/loop/StaticState.h"
#include "platform/render/Picture.h"
#include "ui/UIView.h"

namespace Platform {
class Button;
class GameObject;
class GridLayout;
class Image;
class Text;
}  // namespace Platform
namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class DownloadProgressView;
class FillIngBox;

class PackDetailsView : public UIToolkit::UI::UIView {
  public:
    PackDetailsView() = default;
    PackDetailsView(const PackDetailsView&) = delete;
    ~PackDetailsView() override;

    // The detail screen, set when it starts.
    static PackDetailsView* instance;
    // True while the screen is fully shown; the dark overlay fades only then.
    static bool isDarkFade;

    static constexpr int MaxBoxes = 13;
    static constexpr std::array<float, MaxBoxes> titleSpace = {30, 30, 30, 30, 30, 30, 25,
                                                               20, 15, 12, 10, 9,  8};
    static constexpr std::array<float, MaxBoxes> cellSize = {110, 110, 110, 110, 110, 110, 95,
                                                             90,  84,  77,  70,  65,  60};
    static constexpr const char* OfflineMessage = "Go Online to view packs";
    static constexpr const char* NoCoinsMessage =
        "You don't have enough coins\n You can get some here!";
    static constexpr double EnableEventsDelay = 1.0;
    static constexpr double ProgressDoneDelay = 0.25;

    // Scene values.
    Platform::Text* packTitle = nullptr;
    Platform::Text* packLonfTitle = nullptr;
    Platform::Text* packDesc = nullptr;
    Platform::Text* totalQuestion = nullptr;
    Platform::Text* packPrice = nullptr;
    Platform::Image* packImage = nullptr;
    Platform::GridLayout* setBoxGridLayout = nullptr;
    std::vector<FillIngBox*> fillBoxList;
    // The download overlay; DownloadProgressView::instance when not set.
    DownloadProgressView* downloadProgressView = nullptr;
    Platform::Image* blackImgObj = nullptr;
    Platform::Button* buyPackBtn = nullptr;
    UIToolkit::UI::UISegue* segueQuizPacksDismiss = nullptr;
    UIToolkit::UI::UISegue* segueQuizPacksView = nullptr;
    UIToolkit::UI::UISegue* segueGamePlayView = nullptr;
    UIToolkit::UI::UISegue* segueBuyCoinsView = nullptr;

    std::shared_ptr<QuizCore::PackageData> packageData;
    int packageIndexType = 0;
    // Boxes used by the shown pack's other name.
    int boxesUsed = 0;

    void Start() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;
    void ViewDisappeared() override;

    // Handler of the catalogue's packageDetailEvent, for every list kind.
    void PackageDetailEvent(const std::shared_ptr<QuizCore::PackageData>& obj,
                            const Platform::Picture& sprite, int packIndex);
    // Presents this screen over the pack list.
    void ShowPackDetails();
    void Back();
    // The unlock-and-play button.
    void GotoGamePlay();
    // The tutorial's way into the game screen.
    void GotoGamePlayView();
    void DownloadProgressDone();
    void BlackFadeIn(float value);
    void BlackFadeOut(float value);
    void EnableEvents();

  private:
    // Asks the play controller to open the pack; `ready` runs once its questions are loaded.
    void OpenPack(int kind, std::function<void()> ready);
    Platform::Event<std::shared_ptr<QuizCore::PackageData>, Platform::Picture, int>::Handle
        detailHandle_ = 0;
    Platform::Event<>::Handle notOpenedHandle_ = 0;
    static void Reset();
    static const Platform::StaticState::Reset registered;
};

}  // namespace QuizView
