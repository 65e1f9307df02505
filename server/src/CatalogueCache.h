#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "PackLists.h"

class UserStamps;

// The catalogue is the request the game sends most after the answer report, and it reads no
// more of the store than the user's own rows, which change far less often than they are read.
// So the rows last read for a user are kept, and taken instead of a read of the store for as
// long as the user's stamp (UserStamps) says no server has begun writing them since, and at
// most MaxAge: a change made by hand outside any server shows within that.
class CatalogueCache {
  public:
    static constexpr std::size_t Entries = 1 << 13;
    static constexpr std::chrono::milliseconds MaxAge{1000};

    explicit CatalogueCache(const UserStamps& stamps, std::chrono::milliseconds maxAge = MaxAge);

    // The user's rows as the store still holds them, or null when they must be read again.
    std::shared_ptr<const PackLists::Rows> Find(std::int64_t userId) const;
    // Keeps rows read in a snapshot taken after `stamp` was settled (UserStamps::Settled).
    void Keep(std::int64_t userId, std::uint64_t stamp, PackLists::Rows rows);

  private:
    // One user per entry, the one read last of those that share it.
    struct Entry {
        mutable std::mutex mutex;
        std::int64_t userId = 0;
        std::uint64_t stamp = 0;
        std::chrono::steady_clock::time_point read;
        std::shared_ptr<const PackLists::Rows> rows;
    };

    Entry& For(std::int64_t userId) const;

    const UserStamps& stamps_;
    const std::chrono::milliseconds maxAge_;
    mutable std::vector<Entry> entries_;
};
