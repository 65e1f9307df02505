#pragma once
// The daily reward's streak: the server day of the last collection ("PlayDate") and the rewards
// collected in the current run of consecutive days ("RewardDay"). Days are counted on the
// server's timestamp in UTC+05:30, never on the device clock.
#include <functional>

#include "platform/Behaviour.h"

namespace QuizController {

class DailyRewardController : public Platform::Behaviour {
  public:
    DailyRewardController() = default;
    DailyRewardController(const DailyRewardController&) = delete;
    ~DailyRewardController() override;

    // The controller, set when it is created.
    static DailyRewardController* instance;
    // True when no reward is due today, so the pop-up must not open.
    static bool isRevealReward;

    // The server's day starts at midnight in this fixed offset (no daylight saving).
    static constexpr long long ServerDayOffsetSeconds = 5 * 3600 + 30 * 60;

    // Index of the last day cell.
    int lastDay = 6;
    std::function<void()> rewardCollect;
    // The last day check: 1 the next day, 0 a run (re)starts, -1 nothing due.
    int days = 0;

    void Awake() override;
    void OnDestroy() override;

    // The day check against DailyRewardView::currentDate.
    int ReturnRewardDay();
    // Records today's collection, then calls `action`.
    void CollectRewards(std::function<void()> action);
    int GetTotalRewardDay() const;
    void SetTotalRewardDay(int value);

    // Days since 1970-01-01 of the calendar date of `timestamp` in UTC+05:30.
    static long long ServerDay(long long timestamp);
};

}  // namespace QuizController
