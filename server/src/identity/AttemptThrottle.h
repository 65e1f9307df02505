#pragma once
// Counts attempts per key in the store that every server on it shares (identity_attempts), and
// says how long a key must wait before its next attempt: nothing for the first `free` attempts
// within ForgetSeconds of each other, then 1 s, doubling with each further attempt, up to
// MaxDelaySeconds. Keys name what is slowed: an account, an account from one address, an
// address. Every call runs in the caller's write transaction and takes the keys' locks, in the
// order given, until it ends.
#include <cstdint>
#include <string>
#include <vector>

class Database;

class AttemptThrottle {
  public:
    static constexpr std::int64_t MaxDelaySeconds = 300;
    // Attempts this long ago no longer count.
    static constexpr std::int64_t ForgetSeconds = 3600;

    struct Limit {
        std::string key;
        int free = 0;
    };

    // The seconds still to wait before an attempt under every limit; or 0, and the attempt is
    // counted against each (counted as failed until Forgive takes it back: attempts sent all at
    // once each wait for the ones before them, as if sent one after another).
    static std::int64_t Reserve(Database& db, const std::vector<Limit>& limits, std::int64_t now);
    // After an attempt that went right: the first key's count ends; the others lose this one
    // attempt and keep the rest.
    static void Forgive(Database& db, const std::vector<Limit>& limits);
    static std::int64_t Delay(std::int64_t attempts, int free);
};
