/*
 * Keeps pairs of counters in a file mapped by each server and changes them atomically. Writers
 * call Begin and End around a transaction; readers take a stamp from Settled and test it later
 * with Unchanged. Users whose ids fall on one slot share its counters, so a write for one also
 * makes copies of the others count as stale.
 */
#include "UserStamps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// 16384 slots of two 8-byte counters: 262144 bytes.
constexpr std::size_t FileBytes = UserStamps::Slots * 2 * sizeof(std::uint64_t);

}  // namespace

std::filesystem::path UserStamps::FileFor(const std::filesystem::path& database) {
    return database.string() + "-stamps";
}

UserStamps::UserStamps(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    }
    struct stat status {};
    // Servers starting together may all extend it: to the same size, with zeros.
    bool ok = ::fstat(fd, &status) == 0 && (static_cast<std::size_t>(status.st_size) >= FileBytes ||
                                            ::ftruncate(fd, static_cast<off_t>(FileBytes)) == 0);
    void* mapped = MAP_FAILED;
    // MAP_SHARED makes the counts visible to the other servers; the mapping outlives the
    // descriptor.
    if (ok) mapped = ::mmap(nullptr, FileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved because close may overwrite errno before the message is built.
    const int error = errno;
    ::close(fd);
    if (mapped == MAP_FAILED) {
        throw std::runtime_error("cannot map " + file.string() + ": " + std::strerror(error));
    }
    counters_ = static_cast<std::uint64_t*>(mapped);
}

UserStamps::~UserStamps() {
    ::munmap(counters_, FileBytes);
}

std::atomic_ref<std::uint64_t> UserStamps::Begun(std::int64_t userId) const {
    // The unsigned cast keeps the index in range even for a negative id. User 16385 falls on slot
    // 1, as user 1 does, with "begun" at index 2 and "ended" at 3.
    return std::atomic_ref(counters_[static_cast<std::uint64_t>(userId) % Slots * 2]);
}

std::atomic_ref<std::uint64_t> UserStamps::Ended(std::int64_t userId) const {
    return std::atomic_ref(counters_[static_cast<std::uint64_t>(userId) % Slots * 2 + 1]);
}

std::optional<std::uint64_t> UserStamps::Settled(std::int64_t userId) const {
    // "ended" first: if "begun" still equals it afterwards, every write begun so far had ended
    // when "ended" was read, and none began in between.
    const auto ended = Ended(userId).load();
    const auto begun = Begun(userId).load();
    if (begun != ended) return std::nullopt;
    return begun;
}

bool UserStamps::Unchanged(std::int64_t userId, std::uint64_t stamp) const {
    // "begun" alone is enough, because a write raises it before it can commit.
    return Begun(userId).load() == stamp;
}

void UserStamps::Begin(std::int64_t userId) {
    Begun(userId).fetch_add(1);
}

void UserStamps::End(std::int64_t userId) {
    Ended(userId).fetch_add(1);
}
