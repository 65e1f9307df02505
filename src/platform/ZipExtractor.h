#pragma once
// Unpacks a zip archive into a directory, treating the archive as hostile: every entry is checked
// before anything is written (names that could leave the directory, links and other non-regular
// entries, duplicates, encrypted entries, entry count and sizes over the limits), and one bad
// entry refuses the whole archive.
//
// Files are written as "<name>.part" and renamed only once every entry has been read in full with
// its CRC checked, and synced to disk before the rename; so a crash or a corrupt archive never
// leaves a half-written file under its real name, and a refused archive leaves nothing new behind
// (no .part files, no directories it made). Entries keep their relative paths; existing files are
// replaced. Runs in the caller's thread and blocks it until done.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

class ZipExtractor {
  public:
    struct Limits {
        std::size_t maxEntries = 4096;
        std::uint64_t maxEntryBytes = 64ull << 20;
        std::uint64_t maxTotalBytes = 1ull << 30;
    };

    struct Result {
        bool ok = false;
        std::string error;  // why the archive was refused; empty when ok
        std::size_t filesExtracted = 0;
        explicit operator bool() const { return ok; }
    };

    // Extracts `archive` into `destination` (made when missing). With `deleteArchive` the archive
    // file is removed afterwards, whether or not it could be extracted: a refused archive is of no
    // further use, and a fresh download replaces it.
    static Result Extract(const std::filesystem::path& archive,
                          const std::filesystem::path& destination, bool deleteArchive,
                          const Limits& limits);
    static Result Extract(const std::filesystem::path& archive,
                          const std::filesystem::path& destination, bool deleteArchive) {
        return Extract(archive, destination, deleteArchive, Limits{});
    }

    // Why an entry name may not be written, or empty when it is safe. A trailing "/" marks a
    // directory entry and is allowed.
    static std::string CheckEntryName(std::string_view name);
};

}  // namespace Platform
