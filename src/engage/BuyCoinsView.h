#pragma once
// The coin store: the coin amounts the server configures, and the button that pays the video
// reward ("InAppCoins5") for a rewarded video watched to the end. It is presented over the pack
// list, the pack detail screen or the game screen, and Back takes it away again.
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/loop/Event.h"
#include "platform/loop/Routine.h"
#include "ui/UIView.h"

namespace Platform {
class GameObject;
class Text;
}  // namespace Platform
namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class BuyCoinsView : public UIToolkit::UI::UIView {
  public:
    BuyCoinsView() = default;
    BuyCoinsView(const BuyCoinsView&) = delete;
    ~BuyCoinsView() override;

    // The store, set when it is created.
    static BuyCoinsView* instance;

    static constexpr double FetchDelay = 2.0;
    static constexpr double EnableEventsDelay = 1.0;
    static constexpr double RecheckDelay = 3.0;
    static constexpr int VideoRow = 5;
    // Until the amounts have been fetched this run, the connection is looked at this often, so
    // that they are asked for as soon as it comes back.
    static constexpr double ConnectionCheckSeconds = 2.0;

    // Scene values.
    UIToolkit::UI::UISegue* segueQuizPacksView = nullptr;
    Platform::GameObject* adsButton = nullptr;
    // "N videos left today"; optional.
    Platform::Text* videosLeftTxt = nullptr;
    // While the store is open without a video, how often it looks for one that has loaded.
    static constexpr double WaitingRecheck = 1.0;
    std::vector<Platform::Text*> coinsTextList;
    // The player's balance, kept current while the store exists; optional.
    Platform::Text* coinsTxt = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;

    // Shows the watch button only while a video is loaded and its amount is known.
    void CheckRewardAdsLoadOrNot();
    // Whether a fetch, in this run or an earlier one, has stored the video row's amount.
    static bool VideoAmountKnown();
    void WatchVideoClickEvent();
    void Back();
    // The amounts from the server (offline: the stored ones shown). Asked for 2 s after the
    // start, each time the store opens, and when the connection comes back before any fetch of
    // this run has succeeded.
    void GetInAppCoins();
    void ShowCoins();
    void EnableEvents();
    // Applies a reply of "Purchases/buy_coins"; false when it changed nothing.
    bool ApplyCoins(const std::string& reply);

  private:
    void CoinUpdateEvent(int totalCoins);
    void ShowVideosLeft();
    bool open_ = false;
    Platform::Event<int>::Handle coinsHandle_ = 0;
    Platform::Routine WaitForCoins(Platform::HttpClient::Request request);
    void WatchConnection();
    bool fetched_ = false;
    bool fetching_ = false;
    bool sawOffline_ = false;
};

}  // namespace QuizView
