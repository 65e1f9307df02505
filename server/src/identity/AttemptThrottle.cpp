/*
 * Slows down repeated attempts with a delay that doubles per key, kept in the identity_attempts
 * table. Reserve checks every limit and counts the attempt before its outcome is known; Forgive
 * takes that count back afterwards. Both work on a list of limits whose first entry is treated
 * differently by Forgive, so the order of the list matters.
 */
#include "identity/AttemptThrottle.h"

#include <algorithm>
#include <atomic>

#include "store/Database.h"

namespace {

std::atomic<std::uint64_t> reservations{0};

}  // namespace

// With free = 3, attempts up to 3 cost nothing, the 4th gives 1, the 5th 2 and the 6th 4, until
// MaxDelaySeconds caps it. Limiting the doublings to 20 keeps the shift within 64 bits.
std::int64_t AttemptThrottle::Delay(std::int64_t attempts, int free) {
    if (attempts <= free) return 0;
    const std::int64_t doublings = std::min<std::int64_t>(attempts - free - 1, 20);
    return std::min<std::int64_t>(std::int64_t{1} << doublings, MaxDelaySeconds);
}

std::int64_t AttemptThrottle::Reserve(Database& db, const std::vector<Limit>& limits,
                                      std::int64_t now) {
    for (const auto& limit : limits) db.Lock("attempts " + limit.key);
    std::int64_t wait = 0;
    for (const auto& limit : limits) {
        auto row =
            db.Prepare("SELECT failures, last_at FROM identity_attempts WHERE attempt_key = ?1");
        row.Bind(1, limit.key);
        // No row, or one older than ForgetSeconds, imposes no wait.
        if (!row.Step() || row.Int(1) < now - ForgetSeconds) continue;
        const std::int64_t until = row.Int(1) + Delay(row.Int(0), limit.free);
        // The strictest limit decides. With 6 failures, 3 of them free, last at 100 and now 101,
        // until is 104 and the wait 3, if the cap is not lower.
        wait = std::max(wait, until - now);
    }
    // Returns before anything is written, so an attempt made during the wait neither counts nor
    // extends it.
    if (wait > 0) return wait;
    for (const auto& limit : limits) {
        // A row past the forget time restarts at 1 instead of growing, using the same cutoff as
        // the read above.
        db.Prepare(R"sql(
            INSERT INTO identity_attempts (attempt_key, failures, last_at) VALUES (?1, 1, ?2)
            ON CONFLICT (attempt_key) DO UPDATE SET
                failures = CASE WHEN identity_attempts.last_at < ?3 THEN 1
                                ELSE identity_attempts.failures + 1 END,
                last_at = ?2)sql")
            .Bind(1, limit.key)
            .Bind(2, now)
            .Bind(3, now - ForgetSeconds)
            .Run();
    }
    // Forget what is long past now and then, so the table stays small however many keys try.
    if (reservations.fetch_add(1, std::memory_order_relaxed) % 256 == 0) {
        db.Prepare("DELETE FROM identity_attempts WHERE last_at < ?1")
            .Bind(1, now - ForgetSeconds)
            .Run();
    }
    return 0;
}

void AttemptThrottle::Forgive(Database& db, const std::vector<Limit>& limits) {
    for (const auto& limit : limits) db.Lock("attempts " + limit.key);
    for (std::size_t i = 0; i < limits.size(); ++i) {
        // The first key is cleared entirely; the others lose just one count, so failures recorded
        // there by other attempts remain.
        if (i == 0) {
            db.Prepare("DELETE FROM identity_attempts WHERE attempt_key = ?1")
                .Bind(1, limits[i].key)
                .Run();
        } else {
            db.Prepare(
                  "UPDATE identity_attempts SET failures = failures - 1 "
                  "WHERE attempt_key = ?1 AND failures > 0")
                .Bind(1, limits[i].key)
                .Run();
        }
    }
}
