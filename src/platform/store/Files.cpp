/*
 * Finds the data and assets directories and does whole-file reads and writes on POSIX calls. Each
 * directory sits in a slot that is filled by its setter or, failing that, by the default on first
 * use, so a setter called early enough keeps the default from being worked out or created.
 * WriteAtomic builds the new content in a temporary file beside the target and renames it into
 * place only once it is synced. Failures come back as false, nullopt or a shorter list, and most
 * are logged with the system's reason; nothing here retries except after an interrupted call.
 */
#include "platform/store/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/loop/Log.h"

namespace Platform {

namespace {

using Path = Files::Path;

// A static inside a function exists from its first call on, so other static initialisers can use
// it whatever order they run in.
std::optional<Path>& DataDirSlot() {
    static std::optional<Path> dir;
    return dir;
}

std::optional<Path>& AssetsDirSlot() {
    static std::optional<Path> dir;
    return dir;
}

std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

Path HomeDir() {
    if (std::string home = NonEmptyEnv("HOME"); !home.empty()) return home;
    // A service started without HOME still has a password entry.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with `found` still null means there is no such user, so both are checked. The
    // entry's strings lie in `buffer`; the returned Path takes its own copy.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return {};
}

bool IsDir(const Path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Anchors a relative path to the current directory of this moment, so a later change of directory
// does not move it, and folds ".." by text alone: /opt/game/bin/../assets becomes
// /opt/game/assets.
Path Tidy(const Path& path) {
    std::error_code ec;
    Path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// One write may take only part of the bytes: if 4 of 10 went out, the next call starts at byte 4
// with 6 left. Callers report errno, so a write that takes nothing sets one itself, and it stops
// there rather than loop forever.
bool WriteFully(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncDirectory(const Path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may overwrite errno, and the caller logs the reason fsync gave.
    const int syncErrno = errno;
    ::close(fd);
    errno = syncErrno;
    return synced;
}

void LogFailure(const Path& path, const char* step, int error) {
    Log::Error("Files: cannot write " + path.string() + ": " + step + ": " + std::strerror(error));
}

}  // namespace

// The reference is to the slot itself, so a caller who keeps it sees the new directory after
// SetDataDir.
const Path& Files::DataDir() {
    auto& slot = DataDirSlot();
    if (!slot) {
        slot = DefaultDataDir();
        MakeDirectories(*slot);
    }
    return *slot;
}

const Path& Files::AssetsDir() {
    auto& slot = AssetsDirSlot();
    if (!slot) slot = DefaultAssetsDir();
    return *slot;
}

void Files::SetDataDir(const Path& dir) {
    DataDirSlot() = Tidy(dir);
    MakeDirectories(*DataDirSlot());
}

void Files::SetAssetsDir(const Path& dir) {
    AssetsDirSlot() = Tidy(dir);
}

Path Files::DefaultDataDir() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const std::string xdg = NonEmptyEnv("XDG_DATA_HOME");
    if (!xdg.empty() && Path(xdg).is_absolute()) return Path(xdg) / "marlowen";
    const Path home = HomeDir();
    if (!home.empty()) return home / ".local" / "share" / "marlowen";
    return Tidy(".marlowen");
}

Path Files::FindAssetsDir(const Path& exeDir) {
    Path up = exeDir;
    for (int level = 0; level < 4; ++level) {
        // From /opt/game/build/bin the four candidates are /opt/game/build/assets,
        // /opt/game/assets, /opt/assets and /assets.
        up /= "..";
        if (IsDir(up / "assets")) return Tidy(up / "assets");
    }
    if (std::string source = NonEmptyEnv("MARLOWEN_SOURCE_DIR"); !source.empty()) {
        if (IsDir(Path(source) / "assets")) return Tidy(Path(source) / "assets");
    }
    return Tidy("assets");
}

Path Files::DefaultAssetsDir() {
    std::error_code ec;
    // On Linux this link names the running binary, whatever directory it was started from.
    const Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return FindAssetsDir(ec ? std::filesystem::current_path(ec) : exe.parent_path());
}

// An empty file gives an empty string, which is different from the nullopt of a file that cannot
// be read.
std::optional<std::string> Files::ReadAll(const Path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an ordinary answer ("not saved yet"), not an error worth a log line.
        if (errno != ENOENT) {
            Log::Error("Files: cannot read " + path.string() + ": " + std::strerror(errno));
        }
        return std::nullopt;
    }
    struct stat info {};
    // Opening a directory for reading succeeds, so the kind of file has to be checked separately.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Error("Files: cannot read " + path.string() + ": not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The size only saves reallocations. Reading goes on to the end of the file, so one that grows
    // or shrinks meanwhile is still taken as found.
    bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Log::Error("Files: cannot read " + path.string() + ": " + std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool Files::WriteAtomic(const Path& path, std::string_view bytes, unsigned mode) {
    const std::string name = path.filename().string();
    // A path ending in a slash has an empty file name, and there would be nothing to rename onto.
    if (name.empty() || name == "." || name == "..") {
        LogFailure(path, "no file name", EINVAL);
        return false;
    }
    const Path dir = path.has_parent_path() ? path.parent_path() : Path(".");
    // Unique per process and per call, so two writers (or a forked child) never share a temp file.
    static std::atomic<unsigned long> counter{0};
    // In the target's own directory because a rename cannot cross file systems. For save.json the
    // first call in process 4711 makes ".save.json.tmp.4711.1".
    const Path temp =
        dir / ("." + name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter));

    // O_EXCL refuses a name that already exists instead of writing into somebody else's file.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        LogFailure(path, "create temporary file", errno);
        return false;
    }
    // The error is passed by value, so it is read from errno before close and unlink can change
    // it. `open` is false once close has been called, even if that failed: the number may by then
    // belong to another file and must not be closed twice.
    auto fail = [&](const char* step, int error, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        LogFailure(path, step, error);
        return false;
    };
    if (!WriteFully(fd, bytes)) return fail("write", errno, true);
    // Has to come before the rename; otherwise a power failure could leave the new name pointing
    // at content that never reached the disk.
    if (::fsync(fd) != 0) return fail("sync", errno, true);
    if (::close(fd) != 0) return fail("close", errno, false);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno, false);
    // Without this the rename itself may be lost on power failure, bringing back the old file.
    if (!SyncDirectory(dir)) {
        LogFailure(path, "sync directory", errno);
        return false;
    }
    return true;
}

bool Files::Exists(const Path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Files::IsDirectory(const Path& path) {
    return IsDir(path);
}

bool Files::MakeDirectories(const Path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Judged by the result, not by `ec`: create_directories also returns false when the directory
    // was already there.
    if (IsDir(dir)) return true;
    Log::Error("Files: cannot create directory " + dir.string() + ": " +
               (ec ? ec.message() : std::string("a file is in the way")));
    return false;
}

bool Files::Delete(const Path& path) {
    // unlink, not remove: a directory must never go away through a call meant for one file.
    if (::unlink(path.c_str()) == 0) return true;
    // A file that was not there also gives false, but without a log line.
    if (errno != ENOENT) {
        Log::Error("Files: cannot delete " + path.string() + ": " + std::strerror(errno));
    }
    return false;
}

std::vector<Path> Files::List(const Path& dir, std::string_view ending) {
    std::vector<Path> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // An error of its own, so an entry whose type cannot be read is skipped without ending the
        // listing, as an error in `ec` would.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        const std::string name = it->path().filename().string();
        if (name.ends_with(ending)) found.push_back(it->path());
    }
    // If the walk breaks off midway, the files found so far are still returned.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        Log::Error("Files: cannot list " + dir.string() + ": " + ec.message());
    }
    // Directory order is unspecified. Names are compared byte by byte, so "10.json" comes before
    // "9.json" and capitals before small letters.
    std::sort(found.begin(), found.end(), [](const Path& a, const Path& b) {
        return a.filename().native() < b.filename().native();
    });
    return found;
}

}  // namespace Platform
