#pragma once
// The daily reward pop-up: seven day cells with the server's amounts (kept in DailyReward.json
// for offline starts), the days of the current run marked, and the collect button that flies a
// burst of coins to the coin counter and pays the day's amount once, as the last coin lands.
#include <memory>
#include <string>
#include <vector>

#include "core/RewardList.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Routine.h"
#include "ui/UIView.h"

namespace Platform {
class Button;
class GameObject;
}  // namespace Platform
namespace UIToolkit::UI {
class UISegue;
}

namespace QuizView {

class DailyRewardCoinAnimation;
class RewardDay;

class DailyRewardView : public UIToolkit::UI::UIView {
  public:
    DailyRewardView() = default;
    DailyRewardView(const DailyRewardView&) = delete;
    ~DailyRewardView() override;

    // The pop-up, set when it is created.
    static DailyRewardView* instance;
    // The server's time as its last reply gave it ("now_timestamp", or "today_timestamp" from a
    // server that sends only the start of its day); 0 until one arrives, and until then no day
    // is checked and nothing is collected.
    static long long currentDate;

    static constexpr int DayCount = 7;
    static constexpr double DownloadDelay = 1.5;
    static constexpr double DismissDelay = 3.3;
    static constexpr double FirstCoinDelay = 1.0;
    static constexpr double CoinSpacing = 0.2;
    // While the game runs, this often the time since the server's stamp is added to it to see
    // whether the player's next day has begun; if so the table is fetched again, and the
    // server's fresh stamp decides. At most one such fetch in DayTurnFetchGapSeconds.
    static constexpr double DayTurnCheckSeconds = 60.0;
    static constexpr double DayTurnFetchGapSeconds = 600.0;

    // Scene values.
    Platform::GameObject* backgroundImg = nullptr;
    UIToolkit::UI::UISegue* segueDailyRewardView = nullptr;
    UIToolkit::UI::UISegue* segueDailyRewardDismiss = nullptr;
    Platform::Button* collectButton = nullptr;
    std::vector<DailyRewardCoinAnimation*> coinObjects;
    std::vector<RewardDay*> rewardDayObjects;
    std::vector<int> dailyCoinsValue = std::vector<int>(DayCount, 0);
    Platform::GameObject* coinButtonObj = nullptr;

    std::vector<std::shared_ptr<RewardsData>> reward_points;
    RewardDay* currentRewardDay = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void ViewWillAppear(UIToolkit::UI::UIView* sourceView) override;
    void ViewAppeared() override;
    void ViewWillDissappear() override;

    void CheckRewardDay();
    void OnRewardClickEvent();
    void DownloadDailyRewards();
    // Applies a reply of "Rewards/get_reward_points" or the cache file's text; only a reply with
    // the server's day stamp, online and outside the tutorial, goes on to the day check.
    void ApplyRewards(const std::string& text);
    void DailyCoinsActive();
    void RewardPopUpDismiss();
    void EnableEvents();

    // The check of the day turning (DayTurnCheckSeconds).
    void WatchDayTurn();

  private:
    Platform::Routine WaitForRewards(Platform::HttpClient::Request request);
    // Loop time when currentDate arrived, and of the last fetch the day turn made.
    double stampLoopTime_ = 0;
    double dayTurnFetchTime_ = -1;
};

}  // namespace QuizView
