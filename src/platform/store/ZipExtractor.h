#pragma once
// Unpacks a zip archive into a pack's directory, treating the archive as hostile: every entry is
// checked before anything is written (names that could leave the directory or are not UTF-8,
// links and other non-regular entries, duplicates, encrypted entries, entry count, sizes and
// packing ratio over the limits, local headers that name another entry or lie elsewhere than the
// directory says, entries whose bytes overlap), and one bad entry refuses the whole archive.
//
// What every mainstream zip tool writes is accepted: data descriptors (a tool writing to a pipe),
// padding after the end record, zip64, names that start with "./" (tar-style tools), an archive
// made of the folder holding the pictures rather than of the pictures (that folder's content is
// the pack), and macOS's additions ("__MACOSX/" and "._" files), which are checked and skipped.
//
// The entries are written into a fresh temporary directory beside the pack's directory, read in
// full with their CRC checked, synced to disk as one batch, and only then is that directory moved
// into place, replacing the pack's old directory whole (in one step where the filesystem can swap
// two directories; elsewhere a crash in the instant between two renames leaves no pack directory,
// so the pack is downloaded again). So a refused or damaged archive, or a crash, leaves the pack's
// directory as it was, and an accepted one appears all at once; nothing already inside the old
// directory (a link, a stray file) is ever written through. What a killed run left behind is
// swept by the next extraction beside it. Runs in the caller's thread and blocks it until done;
// safe to call from a worker thread, and two calls for different pack directories may run at the
// same time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/loop/Routine.h"

namespace Platform {

class ZipExtractor {
  public:
    struct Limits {
        std::size_t maxEntries = 4096;
        std::uint64_t maxEntryBytes = 8ull << 20;
        std::uint64_t maxTotalBytes = 256ull << 20;
        // Unpacked bytes per packed byte of any one entry; pictures hardly pack at all.
        std::uint64_t maxRatio = 100;

        // What an archive of a pack of `totalQuestion` pictures can hold: a picture per question,
        // as many again for directories and the like, and a few spare entries.
        static Limits ForPack(int totalQuestion);
    };

    struct Result {
        bool ok = false;
        std::string error;  // why the archive was refused; empty when ok
        std::size_t filesExtracted = 0;
        explicit operator bool() const { return ok; }
    };

    // Makes the archive's entries the whole content of `packDirectory` (its parent is made when
    // missing). With a `root`, every entry must lie under that top-level directory of the archive
    // (a starter archive holds its pack's directory), and that directory's content is what
    // becomes `packDirectory`. With `deleteArchive` the archive file is removed afterwards,
    // whether or not it could be extracted: a refused archive is of no further use, and a fresh
    // download replaces it.
    static Result Extract(const std::filesystem::path& archive,
                          const std::filesystem::path& packDirectory, bool deleteArchive,
                          const Limits& limits, std::string_view root = {});
    static Result Extract(const std::filesystem::path& archive,
                          const std::filesystem::path& packDirectory, bool deleteArchive) {
        return Extract(archive, packDirectory, deleteArchive, Limits{});
    }

    // One Extract run on a worker thread, so that the frame loop goes on meanwhile. A routine
    // waits for it with `co_await WaitFor(*job)`; its result may be read once it is done.
    // Destroying a job that is still running waits for it to end.
    class Job : public PendingOperation {
      public:
        Job() = default;
        ~Job() override;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

        bool IsDone() const override { return done_.load(std::memory_order_acquire); }
        // Only once IsDone().
        const Result& Outcome() const { return result_; }
        // Blocks until the extraction has ended.
        void Wait();

      private:
        friend class ZipExtractor;
        std::thread worker_;
        std::atomic<bool> done_{false};
        Result result_;
    };

    // Extract, on a thread of its own; the arguments are as for Extract.
    static std::shared_ptr<Job> StartExtract(std::filesystem::path archive,
                                             std::filesystem::path packDirectory,
                                             bool deleteArchive, Limits limits,
                                             std::string root = {});

    // Why an entry name may not be written, or empty when it is safe. A trailing "/" marks a
    // directory entry and is allowed; so are leading "./" segments, which are dropped.
    static std::string CheckEntryName(std::string_view name);
};

}  // namespace Platform
