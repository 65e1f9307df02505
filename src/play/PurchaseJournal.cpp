/*
 * Keeps the journal as one JSON file that is read, changed and written back as a whole. Nothing is
 * held in memory between calls: the lookups parse the file afresh, while Keep and Remove load the
 * list, edit it and hand it to Write. Read and Text mirror each other, so a key added or renamed
 * in one must change in the other.
 */
#include "play/PurchaseJournal.h"

#include <algorithm>
#include <utility>

#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "core/RunReader.h"
#include "core/SaveFile.h"
#include "platform/loop/Log.h"
#include "platform/store/Files.h"

namespace QuizController {

using Platform::Log;
using QuizCore::JsonReader;

namespace {

Platform::Files::Path JournalPath() {
    return SaveFile::InDataDir(PurchaseJournal::FileName);
}

}  // namespace

std::vector<PurchaseJournal::Entry> PurchaseJournal::Read(const std::string& currentUser) {
    std::vector<Entry> entries;
    const auto text = Platform::Files::ReadAll(JournalPath());
    if (!text) return entries;
    QuizCore::RunReader("PendingUnlocks", [&] {
        const auto tree = JsonReader::Parse(*text);
        JsonReader::ForEachObject(tree, "unlock_packages", [&](const nlohmann::json& e) {
            Entry entry;
            entry.unlock = UnlockedPackage::Read(e);
            entry.userId = JsonReader::OptionalText(e, "user_id");
            // Filled in memory only; the name reaches the file when a later Keep or Remove writes
            // the list back.
            if (entry.userId.empty()) entry.userId = currentUser;
            entry.price = JsonReader::OptionalInt(e, "price");
            entry.coinsBefore = JsonReader::OptionalInt(e, "coins_before");
            // Older files held only unlocks whose price had been taken.
            entry.charged = !JsonReader::Has(e, "charged") || JsonReader::Int(e, "charged") != 0;
            entries.push_back(std::move(entry));
        });
    });
    return entries;
}

std::string PurchaseJournal::Text(const std::vector<Entry>& entries) {
    QuizCore::JsonWriter::Json list = QuizCore::JsonWriter::Json::array();
    for (const Entry& entry : entries) {
        // The journal's own keys sit beside the unlock's fields in one object, so Read takes both
        // from the same element.
        QuizCore::JsonWriter::Json item = QuizCore::JsonWriter::Shared(entry.unlock);
        item["user_id"] = entry.userId;
        item["price"] = entry.price;
        item["coins_before"] = entry.coinsBefore;
        // Stored as a number because Read fetches it as an integer and compares it with 0.
        item["charged"] = entry.charged ? 1 : 0;
        list.push_back(std::move(item));
    }
    QuizCore::JsonWriter::Json tree = QuizCore::JsonWriter::Json::object();
    tree["unlock_packages"] = std::move(list);
    return QuizCore::JsonWriter::Text(tree);
}

bool PurchaseJournal::Write(const std::vector<Entry>& entries) {
    // No file and no entries mean the same to Read.
    if (entries.empty()) {
        Platform::Files::Delete(JournalPath());
        return true;
    }
    if (!Platform::Files::WriteAtomic(JournalPath(), Text(entries))) {
        Log::Error("PendingUnlocks: could not write " + JournalPath().string());
        return false;
    }
    return true;
}

bool PurchaseJournal::Keep(const Entry& entry) {
    // The other methods dereference the unlock unchecked, so an entry without one must not get
    // into the file.
    if (!entry.unlock) return false;
    std::vector<Entry> entries = Read(entry.userId);
    // Both user and pack must match: with (7, A) and (8, A) stored, keeping a new (7, A) leaves
    // (8, A), then the new entry at the end.
    std::erase_if(entries, [&](const Entry& e) {
        return e.userId == entry.userId && e.unlock->package_id == entry.unlock->package_id;
    });
    entries.push_back(entry);
    return Write(entries);
}

void PurchaseJournal::Remove(const std::string& userId, const std::vector<std::string>& packIds) {
    std::vector<Entry> entries = Read(userId);
    const auto before = entries.size();
    std::erase_if(entries, [&](const Entry& e) {
        return e.userId == userId &&
               std::find(packIds.begin(), packIds.end(), e.unlock->package_id) != packIds.end();
    });
    // The file is rewritten only if something was dropped; dropping the last entry deletes it.
    if (entries.size() != before) Write(entries);
}

std::optional<PurchaseJournal::Entry> PurchaseJournal::Find(const std::string& userId,
                                                            std::string_view packId) {
    // The first match is enough, since Keep leaves one entry for a user and pack.
    for (Entry& entry : Read(userId)) {
        if (entry.userId == userId && entry.unlock->package_id == packId) return entry;
    }
    return std::nullopt;
}

std::vector<PurchaseJournal::Entry> PurchaseJournal::ForUser(const std::string& userId) {
    std::vector<Entry> entries = Read(userId);
    std::erase_if(entries, [&](const Entry& e) { return e.userId != userId; });
    return entries;
}

// Counts the entries of all users, not just the one signed in.
std::size_t PurchaseJournal::Count() {
    return Read().size();
}

}  // namespace QuizController
