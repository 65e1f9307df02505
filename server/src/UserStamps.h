#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

// Which users' rows may have changed, for every server on one SQLite file: a small file beside
// the store, mapped into each server's memory, holds two counters per slot of users. A write of a
// user's rows counts the slot's "begun" before it can commit and its "ended" once its transaction
// is over. A reader that found both equal before its snapshot, and later finds "begun" unchanged,
// knows no server has written that user's rows since; so a copy of them it kept is still the
// store's, without a read of the store. A server killed between the two leaves the slot unequal,
// so its users are simply never taken from a copy again.
class UserStamps {
  public:
    static constexpr std::size_t Slots = 1 << 14;

    // The counters' file for a store at `database`: beside it, named after it.
    static std::filesystem::path FileFor(const std::filesystem::path& database);
    // Maps the file, making it when missing. Throws std::runtime_error.
    explicit UserStamps(const std::filesystem::path& file);
    ~UserStamps();
    UserStamps(const UserStamps&) = delete;
    UserStamps& operator=(const UserStamps&) = delete;

    // Read before a snapshot of the user's rows: the stamp such a snapshot is good for, or none
    // while a write of the user's slot is under way (on any server).
    std::optional<std::uint64_t> Settled(std::int64_t userId) const;
    // Whether no write of the user's slot has begun since `stamp` was settled.
    bool Unchanged(std::int64_t userId, std::uint64_t stamp) const;

    // Around every transaction that may write the user's rows: Begin before its commit, End
    // after its commit or rollback.
    void Begin(std::int64_t userId);
    void End(std::int64_t userId);

  private:
    static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
                  "counters shared between processes must be lock-free");

    // The slot's two counters, "begun" and then "ended".
    std::atomic_ref<std::uint64_t> Begun(std::int64_t userId) const;
    std::atomic_ref<std::uint64_t> Ended(std::int64_t userId) const;

    std::uint64_t* counters_ = nullptr;
};
