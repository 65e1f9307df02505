#pragma once

#include <cstdint>

class Database;
class ServerDay;

// The most coins a user can honestly hold, from what the server has seen: the game posts its
// whole balance after every change, and a balance above this bound is clamped to it.
//
//   bound = starting coins (100) + the tutorial (15) + the review reward (50)
//         + 5 for each stored right answer (skips pay nothing)
//         + 2 x its question count for each completed pack
//         + for each server day from the registration day to today: the daily reward of a
//           streak as long as the days so far (10, 20, ... 100 from the seventh day on) and
//           videosPerDay videos of the coin store's video reward
//         + the stored quiz-of-the-day rewards
//         - the price of every paid pack the user owns (booked once, at its first unlock)
//
// Every allowance counts stored rows, so an answer or an unlock report sent twice, or a pack
// completed twice, adds nothing more. The server cannot see which allowance was really used (a
// tutorial, a video, the daily reward), so those count in full: the bound only stops balances no
// honest journey can reach.
class CoinLedger {
  public:
    static constexpr std::int64_t TutorialCoins = 15;
    static constexpr std::int64_t ReviewCoins = 50;
    static constexpr std::int64_t RightAnswerCoins = 5;
    static constexpr std::int64_t CompletionCoinsPerQuestion = 2;

    CoinLedger(const ServerDay& day, int videosPerDay);

    std::int64_t Bound(Database& db, std::int64_t userId) const;

    // The balance to keep when the game posts `posted` while the server holds `stored`: the
    // posted one when it is within the bound or lower than the stored one (spending is always
    // taken), else the larger of the bound and the stored balance (a clamp never raises).
    static std::int64_t Settle(std::int64_t posted, std::int64_t stored, std::int64_t bound);

  private:
    const ServerDay& day_;
    int videosPerDay_;
};
