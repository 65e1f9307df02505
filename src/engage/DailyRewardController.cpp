/*
 * Decides from the stored time of the last collection whether a reward is due and whether the run
 * of days continues, and records each new collection. LastCollection reads the stamp and offset
 * from Prefs, and DayCheck compares them with a server time. ReturnRewardDay keeps the verdict in
 * days and isRevealReward and may rewrite the reward count, while IsDue only asks.
 * DailyRewardView::currentDate must hold the server's time before ReturnRewardDay or
 * CollectRewards runs, because both read it.
 */
#include "engage/DailyRewardController.h"

#include <charconv>
#include <ctime>
#include <string>
#include <utility>

#include "core/PrefKeys.h"
#include "engage/DailyRewardView.h"
#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Prefs.h"

namespace QuizController {

using Platform::Prefs;
using QuizCore::PrefKeys;

DailyRewardController* DailyRewardController::instance = nullptr;
bool DailyRewardController::isRevealReward = false;
DailyRewardController::ZoneOffset DailyRewardController::zoneOffset;

namespace {

const Platform::StaticState::Reset registered{[] {
    DailyRewardController::instance = nullptr;
    DailyRewardController::isRevealReward = false;
    DailyRewardController::SetZoneOffset(nullptr);
}};

// The whole text must be one number that fits: "123x" stops at the x and is refused, although
// stamp already holds 123 by then. Use stamp only when this returns true.
bool ParseStamp(const std::string& text, long long& stamp) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, stamp);
    return error == std::errc() && at == end;
}

}  // namespace

DailyRewardController::~DailyRewardController() {
    Platform::StaticState::Release(instance, this);
}

void DailyRewardController::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void DailyRewardController::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void DailyRewardController::SetZoneOffset(ZoneOffset offset) {
    zoneOffset = std::move(offset);
}

// The offset is looked up for the given moment, not for today, so a winter stamp read in summer
// still gives the winter offset. A time that cannot be converted counts as UTC.
long long DailyRewardController::ZoneOffsetAt(long long timestamp) {
    if (zoneOffset) return zoneOffset(timestamp);
    const std::time_t seconds = static_cast<std::time_t>(timestamp);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return 0;
    return local.tm_gmtoff;
}

long long DailyRewardController::LocalDay(long long timestamp, long long offset) {
    const long long local = timestamp + offset;
    // Floor division, so that a moment before 1970 falls on the day before.
    long long day = local / 86400;
    // Division rounds toward zero, so -1 / 86400 gives 0; the negative remainder moves it to day
    // -1.
    if (local % 86400 < 0) --day;
    return day;
}

int DailyRewardController::DayCheck(long long now, long long last, long long lastOffset) {
    // Each moment is dated with its own offset: the current one for now, the recorded one for the
    // last collection.
    const long long d = LocalDay(now, ZoneOffsetAt(now)) - LocalDay(last, lastOffset);
    const long long elapsed = now - last;
    // The zone moved (a journey, or the player chose another) when its rules no longer give
    // the offset the device had then; a change to or from summer time is no move.
    const bool moved = ZoneOffsetAt(last) != lastOffset;
    if (d <= 0 || elapsed <= 0) return -1;
    if (moved && elapsed < ZoneChangeGapSeconds) return -1;
    // After a move, 30 hours that span two dates (d = 2) still return 1, since 108000 is below
    // 172800. Without a move the same d = 2 returns 0 and the run restarts.
    if (d == 1 || (moved && elapsed < ZoneChangeStreakSeconds)) return 1;
    return 0;
}

bool DailyRewardController::LastCollection(long long& stamp, long long& offset) {
    const std::string playDate = Prefs::GetString(PrefKeys::PlayDate);
    if (playDate.empty()) return false;
    if (!ParseStamp(playDate, stamp)) {
        // A damaged stamp cannot date a streak: it counts as no collection yet.
        Platform::Log::Error("ReturnRewardDay: PlayDate \"" + playDate + "\" is not a timestamp");
        return false;
    }
    // Collected by an earlier version, which kept no zone: the zone it has now.
    offset =
        Prefs::HasKey(PrefKeys::PlayZone) ? Prefs::GetInt(PrefKeys::PlayZone) : ZoneOffsetAt(stamp);
    return true;
}

bool DailyRewardController::IsDue(long long now) const {
    long long stamp = 0;
    long long offset = 0;
    return !LastCollection(stamp, offset) || DayCheck(now, stamp, offset) >= 0;
}

int DailyRewardController::GetTotalRewardDay() const {
    return Prefs::GetInt(PrefKeys::RewardDay);
}

void DailyRewardController::SetTotalRewardDay(int value) {
    Prefs::SetInt(PrefKeys::RewardDay, value);
}

int DailyRewardController::ReturnRewardDay() {
    long long stamp = 0;
    long long offset = 0;
    if (!LastCollection(stamp, offset)) {
        SetTotalRewardDay(0);
        days = 0;
        isRevealReward = false;
        return days;
    }
    const int check = DayCheck(QuizView::DailyRewardView::currentDate, stamp, offset);
    if (check == 1) {
        isRevealReward = false;
        // Collecting the last cell leaves a count of 7, which names no cell. It is lowered to 6,
        // so a streak that goes on is offered the seventh cell again each day.
        if (GetTotalRewardDay() > lastDay) SetTotalRewardDay(lastDay);
        days = 1;
    } else if (check < 0) {
        days = -1;
        isRevealReward = true;
    } else {
        SetTotalRewardDay(0);
        isRevealReward = false;
        days = 0;
    }
    return days;
}

void DailyRewardController::CollectRewards(std::function<void()> action) {
    rewardCollect = std::move(action);
    const long long now = QuizView::DailyRewardView::currentDate;
    SetTotalRewardDay(GetTotalRewardDay() + 1);
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(now));
    Prefs::SetInt(PrefKeys::PlayZone, static_cast<int>(ZoneOffsetAt(now)));
    // The count, stamp and zone are stored before the callback runs, so a day check made from it
    // already finds today collected.
    if (rewardCollect) rewardCollect();
}

}  // namespace QuizController
