/*
 * Works out an upper limit for a user's coin balance from stored rows and decides which balance to
 * keep. Bound fetches its figures in one query, turns the registration date into a number of days
 * through DayOf and adds up the allowances. Settle is plain arithmetic on that bound and the two
 * balances, and touches no store.
 */
#include "game/CoinLedger.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "game/Accounts.h"
#include "game/RewardTables.h"
#include "game/ServerDay.h"
#include "store/Database.h"

CoinLedger::CoinLedger(const ServerDay& day, int videosPerDay)
    : day_(day), videosPerDay_(videosPerDay) {}

namespace {

// Days since 1970-01-01 of a text that starts yyyy-mm-dd, or nothing for any other text.
std::optional<std::int64_t> DayOf(const std::string& stamp) {
    int parts[3] = {0, 0, 0};
    const char* at = stamp.data();
    const char* end = stamp.data() + stamp.size();
    for (int i = 0; i < 3; ++i) {
        const int width = i == 0 ? 4 : 2;
        if (end - at < width) return std::nullopt;
        const auto [next, ec] = std::from_chars(at, at + width, parts[i]);
        // The field must use its full width: in 2024-1-05 the month stops after one digit, so the
        // text is refused.
        if (ec != std::errc() || next != at + width) return std::nullopt;
        at = next;
        if (i < 2) {
            if (at == end || *at != '-') return std::nullopt;
            ++at;
        }
    }
    const int month = parts[1];
    const int dayOfMonth = parts[2];
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31) return std::nullopt;
    // The proleptic Gregorian day count of civil dates (March-based years).
    const std::int64_t y = parts[0] - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Years start in March, which puts the leap day last: 1 March is day 0 and 1 January is day
    // 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the year is 1969, so era 4, year 369 and day 306 give 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::int64_t CoinLedger::Bound(Database& db, std::int64_t userId) const {
    // registered_on is the server's own timestamp in its zone, so its date is a server day.
    auto query = db.Prepare(R"sql(
        SELECT
            (SELECT COUNT(*) FROM answers WHERE user_id = ?1 AND is_skip = 0),
            (SELECT COALESCE(SUM(p.total_question), 0) FROM user_packs up
             JOIN packs p ON p.id = up.pack_id
             WHERE up.user_id = ?1 AND up.completed_seq IS NOT NULL),
            (SELECT COALESCE(SUM(reward), 0) FROM quiz_answers WHERE user_id = ?1),
            (SELECT COALESCE(SUM(p.price), 0) FROM user_packs up
             JOIN packs p ON p.id = up.pack_id
             WHERE up.user_id = ?1 AND p.starter = 0),
            (SELECT registered_on FROM users WHERE id = ?1))sql");
    query.Bind(1, userId);
    // A select made only of subqueries yields one row even for a user without any rows, and the
    // counts and sums are then 0.
    query.Step();
    const std::int64_t rightAnswers = query.Int(0);
    const std::int64_t completedQuestions = query.Int(1);
    const std::int64_t quiz = query.Int(2);
    const std::int64_t prices = query.Int(3);
    // A date that cannot be read counts as today, which gives the smallest allowance, one day.
    const std::int64_t firstDay = DayOf(query.Text(4)).value_or(day_.Today());

    // Both ends count, so a user registered today has 1 day; the floor covers a registration date
    // later than today.
    const std::int64_t days = std::max<std::int64_t>(1, day_.Today() - firstDay + 1);
    const auto& daily = RewardTables::DailyPoints;
    std::int64_t dailyCoins = 0;
    const std::int64_t streakDays = std::min<std::int64_t>(days, daily.size());
    for (std::int64_t i = 0; i < streakDays; ++i) dailyCoins += daily[i];
    // Days beyond the table earn its last entry: with seven entries ending in 100, ten days give
    // their sum plus 3 x 100.
    dailyCoins += (days - streakDays) * daily.back();
    const std::int64_t videoCoins =
        days * videosPerDay_ * RewardTables::StoreCoins[RewardTables::VideoRow];

    // Prices can pull the result below zero, which Settle allows for.
    return Accounts::StartingCoins + TutorialCoins + ReviewCoins + RightAnswerCoins * rightAnswers +
           CompletionCoinsPerQuestion * completedQuestions + dailyCoins + videoCoins + quiz -
           prices;
}

std::int64_t CoinLedger::Settle(std::int64_t posted, std::int64_t stored, std::int64_t bound) {
    if (posted <= bound || posted <= stored) return posted;
    // With 300 stored and a bound of 250, a posted 280 is kept but 400 becomes 300. The zero keeps
    // a negative bound from producing a negative clamp.
    return std::max({bound, stored, std::int64_t{0}});
}
