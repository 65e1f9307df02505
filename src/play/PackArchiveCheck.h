#pragma once
// Whether a downloaded pack archive holds what its pack needs, looked at before anything is
// unpacked and before any coin is taken: exactly one picture per question (a file ending in
// ".jpg") at the archive's top level, or under its one top-level folder, none deeper, and each a
// JPEG that decodes. What macOS adds (`__MACOSX/`, `._*`) and directory entries are passed over,
// as the extractor passes over them; other files are left to the extractor. Read-only: the
// archive is neither changed nor removed.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/loop/Routine.h"

namespace QuizController {

class PackArchiveCheck {
  public:
    struct Result {
        bool ok = false;
        std::string error;  // why the archive does not fit its pack; empty when ok
        int pictures = 0;   // pictures found where they count
    };

    PackArchiveCheck() = delete;

    static Result Check(const std::filesystem::path& archive, int totalQuestion);

    // One Check on a worker thread; a routine waits for it with `co_await WaitFor(*job)`.
    // Destroying a job that still runs waits for it.
    class Job : public Platform::PendingOperation {
      public:
        Job() = default;
        ~Job() override;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        bool IsDone() const override { return done_.load(std::memory_order_acquire); }
        // Only once IsDone().
        const Result& Outcome() const { return result_; }
        void Wait();

      private:
        friend class PackArchiveCheck;
        std::thread worker_;
        std::atomic<bool> done_{false};
        Result result_;
    };
    static std::shared_ptr<Job> Start(std::filesystem::path archive, int totalQuestion);
};

}  // namespace QuizController
