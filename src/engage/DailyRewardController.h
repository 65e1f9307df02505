#pragma once
// The daily reward's streak: the server time of the last collection ("PlayDate", with the
// device's offset from UTC then, "PlayZone") and the rewards collected in the current run of
// consecutive days ("RewardDay"). Days are the player's own calendar days: the server's
// timestamp decides the moment, never the device clock; the device's time zone only says which
// date that moment falls on.
#include <functional>

#include "platform/scene/Behaviour.h"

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

    // After the device's time zone has moved, no reward comes sooner than this after the last:
    // a zone change alone never pays twice in one day.
    static constexpr long long ZoneChangeGapSeconds = 20 * 3600;
    // ...and a move that skips a date (flying east) keeps the streak within this time.
    static constexpr long long ZoneChangeStreakSeconds = 48 * 3600;

    // The device's offset from UTC in seconds at a moment, by its time-zone rules. Tests pin it;
    // an empty one is the system's again, and the static-state reset restores it too.
    using ZoneOffset = std::function<long long(long long timestamp)>;
    static void SetZoneOffset(ZoneOffset offset);
    static long long ZoneOffsetAt(long long timestamp);

    // Index of the last day cell.
    int lastDay = 6;
    std::function<void()> rewardCollect;
    // The last day check: 1 the next day, 0 a run (re)starts, -1 nothing due.
    int days = 0;

    void Awake() override;
    void OnDestroy() override;

    // The day check against DailyRewardView::currentDate.
    int ReturnRewardDay();
    // Whether a reward is due at server time `now`; changes nothing.
    bool IsDue(long long now) const;
    // Records today's collection, then calls `action`.
    void CollectRewards(std::function<void()> action);
    int GetTotalRewardDay() const;
    void SetTotalRewardDay(int value);

    // Days since 1970-01-01 of the calendar date of `timestamp` at `offset` seconds from UTC.
    static long long LocalDay(long long timestamp, long long offset);
    // The day check at server time `now` after a collection at `last`, when the device was
    // `lastOffset` seconds from UTC: 1 the streak goes on, 0 a run (re)starts, -1 nothing due.
    static int DayCheck(long long now, long long last, long long lastOffset);

  private:
    // The last collection; false before the first (or when its stamp is damaged).
    static bool LastCollection(long long& stamp, long long& offset);
    static ZoneOffset zoneOffset;
};

}  // namespace QuizController
