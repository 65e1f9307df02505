/*
 * Keeps recently read pack rows in a fixed table, each entry under its own mutex. Find copies an
 * entry under its lock, then tests age and stamp after releasing it; Keep overwrites whatever the
 * entry held.
 */
#include "CatalogueCache.h"

#include "UserStamps.h"

CatalogueCache::CatalogueCache(const UserStamps& stamps, std::chrono::milliseconds maxAge)
    : stamps_(stamps), maxAge_(maxAge), entries_(Entries) {}

CatalogueCache::Entry& CatalogueCache::For(std::int64_t userId) const {
    // Users 5 and 8197 share entry 5, so each displaces the other; Find compares the id for that
    // reason.
    return entries_[static_cast<std::uint64_t>(userId) % Entries];
}

std::shared_ptr<const PackLists::Rows> CatalogueCache::Find(std::int64_t userId) const {
    Entry& entry = For(userId);
    std::shared_ptr<const PackLists::Rows> rows;
    std::chrono::steady_clock::time_point read;
    std::uint64_t stamp = 0;
    {
        std::lock_guard lock(entry.mutex);
        if (entry.userId != userId || !entry.rows) return nullptr;
        // The shared pointer keeps these rows alive even if Keep replaces them meanwhile.
        rows = entry.rows;
        read = entry.read;
        stamp = entry.stamp;
    }
    if (std::chrono::steady_clock::now() - read >= maxAge_) return nullptr;
    if (!stamps_.Unchanged(userId, stamp)) return nullptr;
    return rows;
}

void CatalogueCache::Keep(std::int64_t userId, std::uint64_t stamp, PackLists::Rows rows) {
    auto kept = std::make_shared<const PackLists::Rows>(std::move(rows));
    Entry& entry = For(userId);
    std::lock_guard lock(entry.mutex);
    entry.userId = userId;
    entry.stamp = stamp;
    entry.read = std::chrono::steady_clock::now();
    entry.rows = std::move(kept);
}
