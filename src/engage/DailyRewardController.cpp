/*
 * Decides whether a daily reward is due and keeps the streak in the prefs. ReturnRewardDay
 * compares the server day of the last collection with DailyRewardView::currentDate, corrects the
 * stored count and sets days and isRevealReward; CollectRewards then advances the count and stamps
 * the date. currentDate has to hold the server's time before either is called.
 */
#include "engage/DailyRewardController.h"

#include <charconv>
#include <string>
#include <utility>

#include "core/PrefKeys.h"
#include "engage/DailyRewardView.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/StaticState.h"

namespace QuizController {

using Platform::Prefs;
using QuizCore::PrefKeys;

DailyRewardController* DailyRewardController::instance = nullptr;
bool DailyRewardController::isRevealReward = false;

namespace {

const bool registered = Platform::StaticState::Register([] {
    DailyRewardController::instance = nullptr;
    DailyRewardController::isRevealReward = false;
});

// Accepts text only if the number fills it to the end: "12x", an empty string and a value too
// large for long long all fail. The stamp is meaningful only when the result is true, as "12x"
// still writes 12.
bool ParseStamp(const std::string& text, long long& stamp) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, stamp);
    return error == std::errc() && at == end;
}

}  // namespace

DailyRewardController::~DailyRewardController() {
    if (instance == this) instance = nullptr;
}

void DailyRewardController::Awake() {
    instance = this;
}

void DailyRewardController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

long long DailyRewardController::ServerDay(long long timestamp) {
    // Shifting first makes the day change at 18:30 UTC: 66599 gives day 0, while 66600 gives 86400
    // / 86400 = 1.
    const long long local = timestamp + ServerDayOffsetSeconds;
    // Floor division, so that a moment before 1970 falls on the day before.
    long long day = local / 86400;
    // Integer division rounds toward zero: for timestamp -20000, local is -200 and the quotient 0,
    // so the negative remainder takes the day down to -1.
    if (local % 86400 < 0) --day;
    return day;
}

int DailyRewardController::GetTotalRewardDay() const {
    return Prefs::GetInt(PrefKeys::RewardDay);
}

void DailyRewardController::SetTotalRewardDay(int value) {
    Prefs::SetInt(PrefKeys::RewardDay, value);
}

int DailyRewardController::ReturnRewardDay() {
    const std::string playDate = Prefs::GetString(PrefKeys::PlayDate);
    long long stamp = 0;
    if (!playDate.empty() && !ParseStamp(playDate, stamp)) {
        // A damaged stamp cannot date a streak: it counts as no collection yet.
        Platform::Log::Error("ReturnRewardDay: PlayDate \"" + playDate + "\" is not a timestamp");
    }
    if (playDate.empty() || !ParseStamp(playDate, stamp)) {
        SetTotalRewardDay(0);
        days = 0;
        isRevealReward = false;
        return days;
    }
    // Calendar days are compared, not elapsed hours, so a collection just before the server's
    // midnight allows the next one minutes later.
    const long long d = ServerDay(QuizView::DailyRewardView::currentDate) - ServerDay(stamp);
    if (d == 1) {
        isRevealReward = false;
        // After the seventh collection the count is 7, which names no cell; it is held at 6, so an
        // unbroken run keeps offering the last day.
        if (GetTotalRewardDay() > lastDay) SetTotalRewardDay(lastDay);
        days = 1;
    } else if (d <= 0) {
        // Same day, or a stamp later than currentDate: the stored count is left alone.
        days = -1;
        isRevealReward = true;
    } else {
        // A gap of two days or more breaks the streak.
        SetTotalRewardDay(0);
        isRevealReward = false;
        days = 0;
    }
    return days;
}

void DailyRewardController::CollectRewards(std::function<void()> action) {
    rewardCollect = std::move(action);
    SetTotalRewardDay(GetTotalRewardDay() + 1);
    // Count and date are stored before the action runs, so the collection is already on record
    // when the callback starts.
    Prefs::SetString(PrefKeys::PlayDate, std::to_string(QuizView::DailyRewardView::currentDate));
    if (rewardCollect) rewardCollect();
}

}  // namespace QuizController
