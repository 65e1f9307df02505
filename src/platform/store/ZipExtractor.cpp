#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // renameat2, sync_file_range
#endif
#include "platform/store/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/render/Utf8.h"

namespace Platform {

namespace {

using Path = std::filesystem::path;
using Result = ZipExtractor::Result;

Result Refuse(std::string why) {
    Result r;
    r.error = std::move(why);
    return r;
}

std::string Quoted(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted += name;
    quoted += '"';
    return quoted;
}

// ---- The raw central directory ----
// libzip turns a NUL inside an entry name into a blank, and without its consistency flag (which
// refuses what bsdtar, Info-ZIP writing to a pipe and macOS write: data descriptors beside sizes
// in the local header) it reads whatever the central directory points at. So the directory is
// read once more straight from the archive's bytes, for the names as they really are and for the
// checks that matter: each entry's local header is where the directory says, names the same
// entry, and its data lies before the directory without sharing a byte with another entry's.

std::uint64_t ReadLittle(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The archive's bytes: a pack's archive is read into memory in one go, so that the checks and
// libzip then make no small reads of their own; one too big to hold is read from the file.
class ArchiveBytes {
  public:
    static constexpr std::uint64_t MaxInMemory = 64ull << 20;

    // False when the archive cannot be opened or read.
    bool Open(const Path& archive) {
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        size_ = static_cast<std::uint64_t>(st.st_size);
        if (size_ > MaxInMemory) {
            in_.open(archive, std::ios::binary);
            return static_cast<bool>(in_);
        }
        memory_.resize(static_cast<std::size_t>(size_));
        std::size_t done = 0;
        while (done < memory_.size()) {
            const ssize_t n = ::read(fd, memory_.data() + done, memory_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        inMemory_ = true;
        return true;
    }
    std::uint64_t Size() const { return size_; }

    bool ReadAt(std::uint64_t offset, std::size_t size, std::vector<unsigned char>& out) {
        if (offset > size_ || size > size_ - offset) return false;
        if (inMemory_) {
            const auto* begin = reinterpret_cast<const unsigned char*>(memory_.data()) + offset;
            out.assign(begin, begin + size);
            return true;
        }
        out.resize(size);
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_) return false;
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in_.gcount()) == size;
    }

    // What libzip reads the archive from: its first `length` bytes; null and `error` set on
    // failure.
    zip_source_t* Source(const Path& archive, std::uint64_t length, zip_error_t* error) const {
        if (inMemory_) return zip_source_buffer_create(memory_.data(), length, 0, error);
        return zip_source_file_create(archive.c_str(), 0, static_cast<zip_int64_t>(length), error);
    }

  private:
    std::string memory_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
    bool inMemory_ = false;
};

struct RawEntry {
    std::string name;
    std::uint64_t localOffset = 0;  // as the directory gives it, before any shift
    std::uint64_t compressedSize = 0;
};

struct RawDirectory {
    std::vector<RawEntry> entries;
    // Where the directory really starts, and how far the entries' offsets are shifted (the
    // length of bytes before the archive, as in a self-extractor).
    std::uint64_t directoryStart = 0;
    std::uint64_t shift = 0;
    // The end of the end record and its comment; what follows (the padding of a tool that
    // writes whole blocks to a pipe) is not part of the archive.
    std::uint64_t archiveEnd = 0;
    std::string error;
};

// The 64-bit values an entry's zip64 extra field holds in place of those that read 0xFFFFFFFF,
// in the order the format fixes: unpacked size, packed size, local header offset.
bool ReadZip64Extra(const unsigned char* extra, std::size_t length, std::uint64_t& size,
                    std::uint64_t& compressedSize, std::uint64_t& offset) {
    constexpr std::uint64_t Escape = 0xFFFFFFFF;
    for (std::size_t pos = 0; pos + 4 <= length;) {
        const std::uint64_t id = ReadLittle(&extra[pos], 2);
        const std::size_t fieldLength = ReadLittle(&extra[pos + 2], 2);
        if (pos + 4 + fieldLength > length) return false;
        if (id == 0x0001) {
            const unsigned char* field = &extra[pos + 4];
            std::size_t at = 0;
            for (std::uint64_t* value : {&size, &compressedSize, &offset}) {
                if (*value != Escape) continue;
                if (at + 8 > fieldLength) return false;
                *value = ReadLittle(&field[at], 8);
                at += 8;
            }
            return true;
        }
        pos += 4 + fieldLength;
    }
    return size != Escape && compressedSize != Escape && offset != Escape;
}

RawDirectory ReadRawDirectory(ArchiveBytes& in, std::size_t maxEntries) {
    constexpr std::uint32_t EndSignature = 0x06054b50;
    constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
    constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
    constexpr std::uint32_t EntrySignature = 0x02014b50;
    constexpr std::size_t EndSize = 22;
    constexpr std::size_t EntrySize = 46;

    RawDirectory dir;
    const std::uint64_t fileSize = in.Size();
    if (fileSize < EndSize) {
        dir.error = "not a zip archive";
        return dir;
    }
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, EndSize + 0xFFFF));
    std::vector<unsigned char> buf;
    if (!in.ReadAt(fileSize - tail, tail, buf)) {
        dir.error = "cannot read the archive";
        return dir;
    }
    // The end record whose comment runs to the end of the file; failing that, the last one whose
    // comment fits, with padding after it.
    std::optional<std::size_t> end;
    std::optional<std::size_t> padded;
    for (std::size_t i = tail - EndSize + 1; i-- > 0;) {
        if (ReadLittle(&buf[i], 4) != EndSignature) continue;
        const std::size_t recordEnd = i + EndSize + ReadLittle(&buf[i + 20], 2);
        if (recordEnd == tail) {
            end = i;
            break;
        }
        if (recordEnd < tail && !padded) padded = i;
    }
    if (!end) end = padded;
    if (!end) {
        dir.error = "not a zip archive";
        return dir;
    }
    const std::uint64_t endOffset = fileSize - tail + *end;
    dir.archiveEnd = endOffset + EndSize + ReadLittle(&buf[*end + 20], 2);
    std::uint64_t count = ReadLittle(&buf[*end + 10], 2);
    std::uint64_t size = ReadLittle(&buf[*end + 12], 4);
    std::uint64_t offset = ReadLittle(&buf[*end + 16], 4);
    std::uint64_t directoryEnd = endOffset;
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        std::vector<unsigned char> locator;
        if (endOffset < 20 || !in.ReadAt(endOffset - 20, 20, locator) ||
            ReadLittle(locator.data(), 4) != Zip64LocatorSignature) {
            dir.error = "damaged zip64 directory";
            return dir;
        }
        const std::uint64_t at = ReadLittle(&locator[8], 8);
        std::vector<unsigned char> end64;
        if (at > endOffset || !in.ReadAt(at, 56, end64) ||
            ReadLittle(end64.data(), 4) != Zip64EndSignature) {
            dir.error = "damaged zip64 directory";
            return dir;
        }
        count = ReadLittle(&end64[32], 8);
        size = ReadLittle(&end64[40], 8);
        offset = ReadLittle(&end64[48], 8);
        directoryEnd = at;
    }
    if (count > maxEntries) {
        dir.error = "the archive has " + std::to_string(count) + " entries, more than the " +
                    std::to_string(maxEntries) + " allowed";
        return dir;
    }
    constexpr std::uint64_t MaxDirectoryBytes = 64ull << 20;
    if (size > directoryEnd || size > count * (EntrySize + 3 * 0xFFFF) ||
        size > MaxDirectoryBytes) {
        dir.error = "damaged central directory";
        return dir;
    }
    // An archive with bytes before it (a self-extractor) has its offsets shifted by their length.
    std::vector<unsigned char> cd;
    dir.directoryStart = offset;
    if (!in.ReadAt(offset, static_cast<std::size_t>(size), cd) ||
        (size >= 4 && ReadLittle(cd.data(), 4) != EntrySignature)) {
        dir.directoryStart = directoryEnd - size;
        if (dir.directoryStart < offset ||
            !in.ReadAt(dir.directoryStart, static_cast<std::size_t>(size), cd)) {
            dir.error = "damaged central directory";
            return dir;
        }
    }
    dir.shift = dir.directoryStart - offset;
    std::size_t pos = 0;
    for (std::uint64_t n = 0; n < count; ++n) {
        if (pos + EntrySize > cd.size() || ReadLittle(&cd[pos], 4) != EntrySignature) {
            dir.error = "damaged central directory";
            return dir;
        }
        const std::size_t nameLength = ReadLittle(&cd[pos + 28], 2);
        const std::size_t extraLength = ReadLittle(&cd[pos + 30], 2);
        const std::size_t commentLength = ReadLittle(&cd[pos + 32], 2);
        if (pos + EntrySize + nameLength + extraLength > cd.size()) {
            dir.error = "damaged central directory";
            return dir;
        }
        RawEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(&cd[pos + EntrySize]), nameLength);
        entry.compressedSize = ReadLittle(&cd[pos + 20], 4);
        std::uint64_t unpacked = ReadLittle(&cd[pos + 24], 4);
        entry.localOffset = ReadLittle(&cd[pos + 42], 4);
        if (!ReadZip64Extra(&cd[pos + EntrySize + nameLength], extraLength, unpacked,
                            entry.compressedSize, entry.localOffset)) {
            dir.error = "damaged zip64 sizes of entry " + std::to_string(n);
            return dir;
        }
        dir.entries.push_back(std::move(entry));
        pos += EntrySize + nameLength + extraLength + commentLength;
    }
    return dir;
}

// Each entry's local header where the directory says, under the same name, and each entry's
// header and data inside the archive before the directory, sharing no byte with any other entry:
// no mainstream tool writes it otherwise, and entries that overlap are how a small archive
// unpacks to far more than its limits let any one entry.
std::string CheckLocalHeaders(ArchiveBytes& in, const RawDirectory& dir) {
    constexpr std::uint32_t LocalSignature = 0x04034b50;
    constexpr std::size_t LocalSize = 30;
    struct Span {
        std::uint64_t begin, end;
        std::size_t index;
    };
    std::vector<Span> spans;
    spans.reserve(dir.entries.size());
    std::vector<unsigned char> header;
    std::vector<unsigned char> name;
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const RawEntry& entry = dir.entries[i];
        const std::string which = "entry " + std::to_string(i);
        const std::uint64_t at = entry.localOffset + dir.shift;
        if (at < entry.localOffset || at > dir.directoryStart ||
            !in.ReadAt(at, LocalSize, header) || ReadLittle(header.data(), 4) != LocalSignature) {
            return which + " has no local header where the directory says";
        }
        const std::size_t nameLength = ReadLittle(&header[26], 2);
        const std::size_t extraLength = ReadLittle(&header[28], 2);
        if (!in.ReadAt(at + LocalSize, nameLength, name) ||
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) !=
                entry.name) {
            return which + " has another name in its local header";
        }
        const std::uint64_t dataStart = at + LocalSize + nameLength + extraLength;
        if (entry.compressedSize > dir.directoryStart ||
            dataStart > dir.directoryStart - entry.compressedSize) {
            return which + "'s data runs past the start of the directory";
        }
        spans.push_back(Span{at, dataStart + entry.compressedSize, i});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].begin < spans[i - 1].end) {
            return "entries " + std::to_string(std::min(spans[i - 1].index, spans[i].index)) +
                   " and " + std::to_string(std::max(spans[i - 1].index, spans[i].index)) +
                   " overlap";
        }
    }
    return {};
}

// ---- libzip handles ----

struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct EntryCloser {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncPath(const Path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

struct Entry {
    zip_uint64_t index;
    std::string name;  // relative to the pack directory, without a trailing "/"
    bool isDirectory;
    std::uint64_t size;
};

// ---- The temporary directory ----
// It is named after this process, so that a later run can tell the leftovers of a run that was
// killed mid-way (its process is gone) from the directory of an extraction still running.

constexpr std::string_view TempPrefix = ".unpack-";

void SweepLeftovers(const Path& parent) {
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with(TempPrefix)) continue;
        const std::string rest = name.substr(TempPrefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        long pid = 0;
        try {
            pid = std::stol(rest.substr(0, dash));
        } catch (const std::exception&) {
            continue;
        }
        if (pid <= 0 || pid > 0x7FFFFFFF) continue;
        if (pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        std::filesystem::remove_all(item.path(), removeError);
    }
}

// Removes the directory and what is in it when it goes, unless released.
class TempDirectory {
  public:
    TempDirectory() = default;
    ~TempDirectory() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    bool Make(const Path& parent) {
        std::string pattern =
            (parent / (std::string(TempPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return false;
        path_ = pattern;
        // mkdtemp makes it private; it becomes the pack's directory.
        return ::chmod(path_.c_str(), 0755) == 0;
    }
    const Path& Get() const { return path_; }
    // The old directory, swapped in under this name, is removed in its place.
    void Release() { path_.clear(); }

  private:
    Path path_;
};

Descriptor CreateFile(const Path& target) {
    return Descriptor(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

// Writes the entry into `out`, a new file, and leaves it open, so that the batch sync at the end
// needs no second open.
std::string WriteEntry(zip_t* za, const Entry& entry, const Descriptor& out) {
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(za, entry.index, 0));
    if (!file) return "cannot read entry " + Quoted(entry.name) + ": " + zip_strerror(za);
    std::array<char, 1 << 16> buffer;
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            return "cannot read entry " + Quoted(entry.name) + ": " + zip_file_strerror(file.get());
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > entry.size) {
            return "entry " + Quoted(entry.name) + " holds more than the " +
                   std::to_string(entry.size) + " bytes it declares";
        }
        if (!WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n))) {
            return Errno("cannot write " + Quoted(entry.name));
        }
    }
    if (total != entry.size) {
        return "entry " + Quoted(entry.name) + " is truncated: " + std::to_string(total) + " of " +
               std::to_string(entry.size) + " bytes";
    }
    // Start the write-back now, so the disk works while the next entries are unpacked; the one
    // sync pass at the end then mostly waits for the journal.
    ::sync_file_range(out.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return {};
}

// The name without the "./" that tar-style tools put before every entry ("./" alone, the folder
// the archive was made of, becomes empty).
std::string_view WithoutDotSlash(std::string_view name) {
    while (name.starts_with("./")) name.remove_prefix(2);
    return name;
}

// What macOS adds to an archive it makes: the "__MACOSX" folder and the "._" files beside each
// file, which hold its Finder data, never a picture.
bool IsMacMetadata(std::string_view path) {
    if (path == "__MACOSX" || path.starts_with("__MACOSX/")) return true;
    const auto slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with("._");
}

// Checks every entry; fills `entries` or says why the archive is refused. Every entry is checked,
// the ones that are skipped too: one bad entry refuses the archive.
std::string CheckEntries(zip_t* za, const RawDirectory& raw, const ZipExtractor::Limits& limits,
                         std::string_view root, std::vector<Entry>& entries) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) != raw.entries.size()) {
        return "damaged central directory";
    }
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        return "the archive has " + std::to_string(count) + " entries, more than the " +
               std::to_string(limits.maxEntries) + " allowed";
    }
    const std::string rootDir = root.empty() ? std::string() : std::string(root) + "/";
    std::set<std::string> seen;
    std::uint64_t totalBytes = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        // The names as the archive holds them: libzip would blank a NUL and re-encode a name
        // without the UTF-8 flag as CP437.
        const std::string& name = raw.entries[i].name;
        if (name.find('\0') != std::string::npos) {
            return "entry " + std::to_string(i) + " has a NUL byte in its name";
        }
        if (std::string why = ZipExtractor::CheckEntryName(name); !why.empty()) {
            return "entry " + Quoted(name) + " refused: " + why;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE)) {
            return "cannot read entry " + std::to_string(i) + ": " + zip_strerror(za);
        }
        if (st.comp_size != raw.entries[i].compressedSize) return "damaged central directory";
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &system, &attributes) != 0) {
            return "cannot read entry " + Quoted(name) + ": " + zip_strerror(za);
        }
        bool isDirectory = name.ends_with('/');
        if (system == ZIP_OPSYS_UNIX) {
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) return "entry " + Quoted(name) + " refused: a link";
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                return "entry " + Quoted(name) + " refused: not a regular file";
            }
            if (type == S_IFDIR) isDirectory = true;
            if (type == S_IFREG && isDirectory) {
                return "entry " + Quoted(name) + " refused: a file named as a directory";
            }
        } else if (attributes & 0x10) {  // the MS-DOS directory attribute
            isDirectory = true;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            return "entry " + Quoted(name) + " refused: encrypted";
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !isDirectory &&
            !zip_compression_method_supported(st.comp_method, 0)) {
            return "entry " + Quoted(name) + " refused: unsupported compression";
        }
        if (isDirectory && st.size != 0) {
            return "entry " + Quoted(name) + " refused: a directory with content";
        }
        if (st.size > limits.maxEntryBytes) {
            return "entry " + Quoted(name) + " refused: " + std::to_string(st.size) +
                   " bytes, more than the " + std::to_string(limits.maxEntryBytes) + " allowed";
        }
        if (st.size / limits.maxRatio > st.comp_size) {
            return "entry " + Quoted(name) + " refused: it unpacks to more than " +
                   std::to_string(limits.maxRatio) + " times its packed size";
        }
        totalBytes += st.size;
        if (totalBytes > limits.maxTotalBytes) {
            return "the archive unpacks to more than the " + std::to_string(limits.maxTotalBytes) +
                   " bytes allowed";
        }
        std::string path(WithoutDotSlash(name));
        while (path.ends_with('/')) path.pop_back();
        if (path.empty()) {
            if (isDirectory) continue;  // "./", the folder the archive was made of
            return "entry " + Quoted(name) + " refused: an empty name";
        }
        if (!seen.insert(path).second)
            return "entry " + Quoted(name) + " refused: it appears twice";
        if (IsMacMetadata(path)) continue;
        if (!rootDir.empty()) {
            if (path == root && isDirectory) continue;  // the pack directory itself
            if (!path.starts_with(rootDir)) {
                return "entry " + Quoted(name) + " refused: outside the pack directory " +
                       Quoted(root);
            }
            path.erase(0, rootDir.size());
        }
        entries.push_back(Entry{i, std::move(path), isDirectory, st.size});
    }
    if (rootDir.empty()) {
        // An archive made of the folder holding the pictures, rather than of the pictures, holds
        // nothing but that folder: what is inside it is the pack.
        std::string_view folder;
        bool single = !entries.empty();
        for (const Entry& entry : entries) {
            const auto slash = entry.name.find('/');
            const std::string_view top = std::string_view(entry.name).substr(0, slash);
            if ((slash == std::string::npos && !entry.isDirectory) ||
                (!folder.empty() && top != folder)) {
                single = false;
                break;
            }
            folder = top;
        }
        if (single) {
            const std::string prefix = std::string(folder) + "/";
            std::vector<Entry> inside;
            for (Entry& entry : entries) {
                if (entry.name.size() <= prefix.size()) continue;  // the folder itself
                entry.name.erase(0, prefix.size());
                inside.push_back(std::move(entry));
            }
            entries = std::move(inside);
        }
    }
    return {};
}

// The new directory takes the old one's place in one step where the filesystem allows it.
std::string Place(TempDirectory& fresh, const Path& packDirectory) {
    std::error_code ec;
    const bool exists = std::filesystem::symlink_status(packDirectory, ec).type() !=
                        std::filesystem::file_type::not_found;
    if (!exists) {
        if (::rename(fresh.Get().c_str(), packDirectory.c_str()) != 0) {
            return Errno("cannot move the pack directory into place");
        }
        fresh.Release();
        return {};
    }
    if (::renameat2(AT_FDCWD, fresh.Get().c_str(), AT_FDCWD, packDirectory.c_str(),
                    RENAME_EXCHANGE) == 0) {
        return {};  // the old directory now sits at the temporary name and goes with it
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return Errno("cannot move the pack directory into place");
    }
    // No exchange on this filesystem: the old directory steps aside first.
    TempDirectory old;
    if (!old.Make(packDirectory.parent_path())) return Errno("cannot make a temporary directory");
    if (::rename(packDirectory.c_str(), old.Get().c_str()) != 0) {
        return Errno("cannot move the old pack directory aside");
    }
    if (::rename(fresh.Get().c_str(), packDirectory.c_str()) != 0) {
        const std::string why = Errno("cannot move the pack directory into place");
        ::rename(old.Get().c_str(), packDirectory.c_str());
        return why;
    }
    fresh.Release();
    return {};
}

Result ExtractOpen(zip_t* za, const RawDirectory& raw, const Path& packDirectory,
                   const ZipExtractor::Limits& limits, std::string_view root) {
    std::vector<Entry> entries;
    if (std::string why = CheckEntries(za, raw, limits, root, entries); !why.empty()) {
        return Refuse(why);
    }

    const Path parent = packDirectory.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (!std::filesystem::is_directory(parent, ec)) {
        return Refuse("cannot make the directory " + parent.string());
    }
    SweepLeftovers(parent);
    TempDirectory fresh;
    if (!fresh.Make(parent)) return Refuse(Errno("cannot make a temporary directory"));

    // Nothing but this run writes into the fresh directory, so no name in it can be a link.
    std::vector<Path> files;
    // The files written and not yet synced, held open; a big archive is synced in batches so as
    // not to run out of descriptors. Only the data and the size matter: a file's times and mode
    // need not survive a crash. The first sync of a batch commits the journal for all of it.
    constexpr std::size_t MaxOpenFiles = 128;
    std::vector<Descriptor> written;
    written.reserve(std::min(entries.size(), MaxOpenFiles));
    const auto syncWritten = [&]() -> std::string {
        const std::size_t first = files.size() - written.size();
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (::fdatasync(written[i].Get()) != 0 || !written[i].Close()) {
                return Errno("cannot sync " + Quoted(files[first + i].filename().string()));
            }
        }
        written.clear();
        return {};
    };
    std::set<Path> directories{fresh.Get()};
    const auto makeDirectory = [&](const Path& dir) {
        if (directories.contains(dir)) return true;  // made by this run, which failed otherwise
        for (Path p = dir; p != fresh.Get() && !directories.contains(p); p = p.parent_path()) {
            directories.insert(p);
        }
        std::error_code makeError;
        std::filesystem::create_directories(dir, makeError);
        return std::filesystem::is_directory(dir, makeError);
    };
    for (const Entry& entry : entries) {
        const Path target = fresh.Get() / entry.name;
        if (entry.isDirectory) {
            if (!makeDirectory(target)) return Refuse("cannot make the directory " + entry.name);
            continue;
        }
        if (!makeDirectory(target.parent_path())) {
            return Refuse("cannot make the directory for " + Quoted(entry.name));
        }
        Descriptor out = CreateFile(target);
        if (out.Get() < 0 && (errno == EMFILE || errno == ENFILE) && !written.empty()) {
            // Out of descriptors (a low limit, or other threads hold many): sync what is open.
            if (std::string why = syncWritten(); !why.empty()) return Refuse(why);
            out = CreateFile(target);
        }
        if (out.Get() < 0) return Refuse(Errno("cannot write " + Quoted(entry.name)));
        if (std::string why = WriteEntry(za, entry, out); !why.empty()) return Refuse(why);
        files.push_back(target);
        written.push_back(std::move(out));
        if (written.size() == MaxOpenFiles) {
            if (std::string why = syncWritten(); !why.empty()) return Refuse(why);
        }
    }
    if (std::string why = syncWritten(); !why.empty()) return Refuse(why);
    for (const Path& dir : directories) {
        if (!SyncPath(dir, O_DIRECTORY)) return Refuse(Errno("cannot sync a directory"));
    }

    if (std::string why = Place(fresh, packDirectory); !why.empty()) return Refuse(why);
    SyncPath(parent, O_DIRECTORY);

    Result result;
    result.ok = true;
    result.filesExtracted = files.size();
    return result;
}

}  // namespace

ZipExtractor::Limits ZipExtractor::Limits::ForPack(int totalQuestion) {
    Limits limits;
    limits.maxEntries = static_cast<std::size_t>(2 * std::max(totalQuestion, 0) + 16);
    return limits;
}

std::string ZipExtractor::CheckEntryName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/' || name.front() == '\\') return "an absolute path";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\0') return "a NUL byte";
        if (c == '\\') return "a backslash";
        if (c == ':') return "a colon";
        if (byte < 0x20 || byte == 0x7F) return "a control character";
    }
    if (!Utf8::IsValid(name)) return "a name that is not UTF-8";
    std::string_view rest = WithoutDotSlash(name);
    if (rest.empty()) return {};  // "./", the folder the archive was made of
    if (rest.ends_with('/')) rest.remove_suffix(1);
    for (;;) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment.empty()) return "an empty path segment";
        if (segment == "..") return "a \"..\" segment";
        if (segment == ".") return "a \".\" segment";
        if (segment.size() > 255) return "a name segment longer than 255 bytes";
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return {};
}

ZipExtractor::Result ZipExtractor::Extract(const Path& archive, const Path& packDirectory,
                                           bool deleteArchive, const Limits& limits,
                                           std::string_view root) {
    Result result;
    {
        ArchiveBytes bytes;
        RawDirectory raw;
        if (!bytes.Open(archive)) {
            raw.error = "cannot open the archive";
        } else {
            raw = ReadRawDirectory(bytes, limits.maxEntries);
            if (raw.error.empty()) raw.error = CheckLocalHeaders(bytes, raw);
        }
        if (!raw.error.empty()) {
            result = Refuse(archive.filename().string() + ": " + raw.error);
        } else {
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t* source = bytes.Source(archive, raw.archiveEnd, &error);
            // No ZIP_CHECKCONS: what it checks that matters is checked above, and it refuses
            // the archives of several mainstream tools.
            std::unique_ptr<zip_t, ArchiveCloser> za(
                source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
            if (!za && source) zip_source_free(source);  // still the caller's when the open fails
            const int code = zip_error_code_zip(&error);
            zip_error_fini(&error);
            if (!za) {
                result = Refuse(archive.filename().string() + ": " +
                                (code == ZIP_ER_EXISTS ? "two entries have the same name"
                                                       : ZipErrorText(code)));
            } else {
                result = ExtractOpen(za.get(), raw, packDirectory, limits, root);
                if (!result.ok) result.error = archive.filename().string() + ": " + result.error;
            }
        }
    }
    if (deleteArchive) {
        std::error_code ec;
        std::filesystem::remove(archive, ec);
    }
    return result;
}

ZipExtractor::Job::~Job() {
    Wait();
}

void ZipExtractor::Job::Wait() {
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<ZipExtractor::Job> ZipExtractor::StartExtract(Path archive, Path packDirectory,
                                                              bool deleteArchive, Limits limits,
                                                              std::string root) {
    auto job = std::make_shared<Job>();
    Job* raw = job.get();  // the job outlives its thread: its destructor joins it
    raw->worker_ =
        std::thread([raw, archive = std::move(archive), packDirectory = std::move(packDirectory),
                     deleteArchive, limits, root = std::move(root)] {
            raw->result_ = Extract(archive, packDirectory, deleteArchive, limits, root);
            raw->done_.store(true, std::memory_order_release);
        });
    return job;
}

}  // namespace Platform
