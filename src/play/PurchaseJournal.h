#pragma once
// The purchases the server has not taken yet, kept in PendingUnlocks.dat in the data directory: a
// pack's unlock entry with the user who paid, its price and whether that price has been taken
// from the balance on this device. An entry is written, synced and renamed into place before any
// coin is taken, and leaves only when the server has accepted the pack's unlock (or refused that
// pack for good), so a kill at any moment of a purchase leaves the pack owned or on its way and
// the price taken once. Not a "*.json", so signing in or out (which deletes those) keeps it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UnlockPackageList.h"

namespace QuizController {

class PurchaseJournal {
  public:
    static constexpr std::string_view FileName = "PendingUnlocks.dat";

    struct Entry {
        std::shared_ptr<UnlockedPackage> unlock;
        // The id text of the user who paid; the unlock goes out only under that user.
        std::string userId;
        int price = 0;
        // The balance when the entry was written, before the price was taken.
        int coinsBefore = 0;
        // The price is off the balance kept in user.json.
        bool charged = true;
    };

    PurchaseJournal() = delete;

    // Every entry; none when the file is missing or unreadable (logged). Entries of an older
    // file that name no user are given `currentUser`.
    static std::vector<Entry> Read(const std::string& currentUser = {});
    // The whole file, replaced atomically; deleted when `entries` is empty. False (logged) when
    // it could not be written.
    static bool Write(const std::vector<Entry>& entries);
    // Adds the entry, replacing one of the same user and pack. False when not written.
    static bool Keep(const Entry& entry);
    // Drops the entries of `userId` for these packs.
    static void Remove(const std::string& userId, const std::vector<std::string>& packIds);
    // The entry of that user for that pack, if any.
    static std::optional<Entry> Find(const std::string& userId, std::string_view packId);
    static std::vector<Entry> ForUser(const std::string& userId);
    static std::size_t Count();

    // The file's text for entries (what Write writes).
    static std::string Text(const std::vector<Entry>& entries);
};

}  // namespace QuizController
