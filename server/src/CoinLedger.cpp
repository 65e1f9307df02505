/*
 * Works out the largest coin balance a user's stored rows can justify and holds a posted balance
 * to it. Bound adds up what can have been earned, as if every day since registration had been
 * played and its videos all watched, then subtracts the prices of the non-starter packs the user
 * holds. Settle needs no database: it compares the posted, stored and bound figures.
 */
#include "CoinLedger.h"

#include <algorithm>

#include "Accounts.h"
#include "Database.h"
#include "RewardTables.h"
#include "ServerDay.h"

CoinLedger::CoinLedger(const ServerDay& day, int videosPerDay)
    : day_(day), videosPerDay_(videosPerDay) {}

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
            (SELECT CAST(julianday(substr(registered_on, 1, 10)) - 2440587.5 AS INTEGER)
             FROM users WHERE id = ?1))sql");
    query.Bind(1, userId);
    query.Step();
    const std::int64_t rightAnswers = query.Int(0);
    const std::int64_t completedQuestions = query.Int(1);
    const std::int64_t quiz = query.Int(2);
    const std::int64_t prices = query.Int(3);
    // Null means no users row or no readable date; the user then counts as registered today.
    const std::int64_t firstDay = query.IsNull(4) ? day_.Today() : query.Int(4);

    // Both ends count, so first day 100 and today 102 make three days; the floor of one covers a
    // date ahead of today.
    const std::int64_t days = std::max<std::int64_t>(1, day_.Today() - firstDay + 1);
    const auto& daily = RewardTables::DailyPoints;
    std::int64_t dailyCoins = 0;
    const std::int64_t streakDays = std::min<std::int64_t>(days, daily.size());
    for (std::int64_t i = 0; i < streakDays; ++i) dailyCoins += daily[i];
    // Days past the end of the table each pay its last entry.
    dailyCoins += (days - streakDays) * daily.back();
    const std::int64_t videoCoins =
        days * videosPerDay_ * RewardTables::StoreCoins[RewardTables::VideoRow];

    return Accounts::StartingCoins + TutorialCoins + ReviewCoins + RightAnswerCoins * rightAnswers +
           CompletionCoinsPerQuestion * completedQuestions + dailyCoins + videoCoins + quiz -
           prices;
}

std::int64_t CoinLedger::Settle(std::int64_t posted, std::int64_t stored, std::int64_t bound) {
    // With bound 700, a posted 900 becomes 700 when 500 is stored but 800 when 800 is stored: an
    // excessive post never pushes the balance below what is stored.
    if (posted <= bound || posted <= stored) return posted;
    return std::max({bound, stored, std::int64_t{0}});
}
