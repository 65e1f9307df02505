/*
 * Unpacks an archive in three phases: check, write, rename. The names are first read from the raw
 * directory bytes, which also caps the entry count before libzip opens the file; ExtractOpen then
 * matches libzip's view against them and checks each entry. Only after that are directories made
 * and contents written to .part files, which are renamed once the last one is complete. An Undo
 * object follows the write phase and cleans up on an early return. WriteEntry and CheckEntryName
 * return an empty string for success, and Refuse turns a reason into a failed Result.
 */
#include "platform/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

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
// libzip turns a NUL inside an entry name into a blank, so the names are read once more straight
// from the archive's bytes to see what they really hold.

std::uint64_t ReadLittle(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// True only when all size bytes were read; a size of 0 succeeds with an empty buffer.
bool ReadAt(std::ifstream& in, std::uint64_t offset, std::size_t size,
            std::vector<unsigned char>& out) {
    out.resize(size);
    // An earlier short read leaves the stream's fail bits set, and seekg would then fail too; the
    // second try at the directory relies on this reset.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// The names are complete only while error is empty; a damaged directory can leave the first few in
// place.
struct RawDirectory {
    std::vector<std::string> names;
    std::string error;
};

// Finds the end record at the tail of the file, follows the zip64 locator if the record's fields
// are saturated, then walks the central directory. Names are kept in directory order, since
// ExtractOpen looks them up by libzip's index.
RawDirectory ReadRawNames(const Path& archive, std::size_t maxEntries) {
    constexpr std::uint32_t EndSignature = 0x06054b50;
    constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
    constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
    constexpr std::uint32_t EntrySignature = 0x02014b50;
    constexpr std::size_t EndSize = 22;
    constexpr std::size_t EntrySize = 46;

    RawDirectory dir;
    std::ifstream in(archive, std::ios::binary);
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(archive, ec);
    if (!in || ec) {
        dir.error = "cannot open the archive";
        return dir;
    }
    if (fileSize < EndSize) {
        dir.error = "not a zip archive";
        return dir;
    }
    // The end record is 22 bytes plus a comment of at most 0xFFFF, so it must start within this
    // tail.
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, EndSize + 0xFFFF));
    std::vector<unsigned char> buf;
    if (!ReadAt(in, fileSize - tail, tail, buf)) {
        dir.error = "cannot read the archive";
        return dir;
    }
    std::optional<std::size_t> end;
    // Searches backwards from the last place a record fits. The signature could also occur inside
    // the comment, so a match counts only if its comment ends exactly at the end of the file: with
    // a 5-byte comment and a tail of 27, i = 0 fits because 0 + 22 + 5 = 27.
    for (std::size_t i = tail - EndSize + 1; i-- > 0;) {
        if (ReadLittle(&buf[i], 4) != EndSignature) continue;
        if (i + EndSize + ReadLittle(&buf[i + 20], 2) == tail) {
            end = i;
            break;
        }
    }
    if (!end) {
        dir.error = "not a zip archive";
        return dir;
    }
    const std::uint64_t endOffset = fileSize - tail + *end;
    std::uint64_t count = ReadLittle(&buf[*end + 10], 2);
    std::uint64_t size = ReadLittle(&buf[*end + 12], 4);
    std::uint64_t offset = ReadLittle(&buf[*end + 16], 4);
    std::uint64_t directoryEnd = endOffset;
    // A field at its largest value means the real one did not fit and stands in the zip64 end
    // record, found through the 20-byte locator just before the ordinary one.
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        std::vector<unsigned char> locator;
        if (endOffset < 20 || !ReadAt(in, endOffset - 20, 20, locator) ||
            ReadLittle(locator.data(), 4) != Zip64LocatorSignature) {
            dir.error = "damaged zip64 directory";
            return dir;
        }
        const std::uint64_t at = ReadLittle(&locator[8], 8);
        std::vector<unsigned char> end64;
        if (at > endOffset || !ReadAt(in, at, 56, end64) ||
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
    // Bounds the buffer before it is allocated. The first test also keeps directoryEnd - size
    // below from wrapping under zero; the second allows each entry its fixed part and three
    // variable fields of 0xFFFF bytes at most.
    if (size > directoryEnd || size > count * (EntrySize + 3 * 0xFFFF) ||
        size > MaxDirectoryBytes) {
        dir.error = "damaged central directory";
        return dir;
    }
    // An archive with bytes before it (a self-extractor) has its offsets shifted by their length.
    std::vector<unsigned char> cd;
    // If the stated offset does not lead to an entry, the directory is taken to end right where
    // the end record begins. For example, 100 bytes put before the archive make the stated offset
    // 100 too small, while directoryEnd - size still hits the start.
    if (!ReadAt(in, offset, static_cast<std::size_t>(size), cd) ||
        (size >= 4 && ReadLittle(cd.data(), 4) != EntrySignature)) {
        if (!ReadAt(in, directoryEnd - size, static_cast<std::size_t>(size), cd)) {
            dir.error = "damaged central directory";
            return dir;
        }
    }
    std::size_t pos = 0;
    for (std::uint64_t n = 0; n < count; ++n) {
        // The room for the fixed part is checked before any of its fields is read, and the name's
        // length before the name is copied.
        if (pos + EntrySize > cd.size() || ReadLittle(&cd[pos], 4) != EntrySignature) {
            dir.error = "damaged central directory";
            return dir;
        }
        const std::size_t nameLength = ReadLittle(&cd[pos + 28], 2);
        const std::size_t extraLength = ReadLittle(&cd[pos + 30], 2);
        const std::size_t commentLength = ReadLittle(&cd[pos + 32], 2);
        if (pos + EntrySize + nameLength > cd.size()) {
            dir.error = "damaged central directory";
            return dir;
        }
        dir.names.emplace_back(reinterpret_cast<const char*>(&cd[pos + EntrySize]), nameLength);
        pos += EntrySize + nameLength + extraLength + commentLength;
    }
    return dir;
}

// ---- libzip handles ----

struct ArchiveCloser {
    // zip_discard closes without writing anything back, which is all a read-only archive needs.
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct EntryCloser {
    // An open entry belongs to its archive; WriteEntry's handle is gone before Extract lets go of
    // the zip_t.
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};

// For a failed zip_open, which leaves only a code and no archive to ask. The text is copied before
// zip_error_fini frees what it may point to.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Owns one file descriptor. Close can be called early to learn its result; the destructor then
// finds -1 and does nothing.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        // Cleared even when close failed: the number may already belong to another file, so it
        // must not be closed again.
        fd_ = -1;
        return ok;
    }

  private:
    int fd_;
};

// write may take fewer bytes than asked, so this goes on with the rest. A call interrupted by a
// signal is repeated; a return of 0 counts as failure, or the loop might never end.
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

// Flushes the directory's own entries, which is what makes a rename last through a power cut. Best
// effort: errors are ignored, as the files are already in place.
void SyncDirectory(const Path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

struct Entry {
    zip_uint64_t index;
    std::string name;  // without the trailing "/" of a directory
    bool isDirectory;
    std::uint64_t size;
};

// What the write phase has done so far, so that a failure can take it all back.
class Undo {
  public:
    // Files go before directories, and directories in reverse order of making, so that a child is
    // gone before its parent: a, then a/b were made, a/b and then a are removed.
    ~Undo() {
        if (committed_) return;
        std::error_code ec;
        for (const Path& part : parts_) std::filesystem::remove(part, ec);
        for (auto it = madeDirs_.rbegin(); it != madeDirs_.rend(); ++it) {
            std::filesystem::remove(*it, ec);  // only removes it while it is empty
        }
    }
    void Part(const Path& part) { parts_.push_back(part); }
    // Drops the oldest part, so renames must run in the same order as the calls to Part.
    void Renamed() { parts_.erase(parts_.begin()); }
    // Makes dir and its missing parents, remembering the ones it made.
    bool MakeDirectories(const Path& dir) {
        // Collected from the deepest up, made from the top down: for a/b/c with only a present,
        // missing holds a/b/c, a/b and the second loop makes a/b first.
        std::vector<Path> missing;
        std::error_code ec;
        for (Path p = dir; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            // The root is its own parent; without this the walk would not end there.
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!std::filesystem::create_directory(*it, ec) || ec) return false;
            madeDirs_.push_back(*it);
        }
        // When nothing was missing, the existing path may still be a file, which fails here.
        return std::filesystem::is_directory(dir, ec);
    }
    void Commit() { committed_ = true; }
    const std::vector<Path>& Parts() const { return parts_; }

  private:
    std::vector<Path> parts_;
    std::vector<Path> madeDirs_;
    bool committed_ = false;
};

// Unpacks one entry into part and syncs it. On failure the partial file stays for Undo to remove,
// so the caller must register part first.
std::string WriteEntry(zip_t* za, const Entry& entry, const Path& part) {
    // O_TRUNC reuses a leftover .part; O_NOFOLLOW makes the open fail if that name is a symbolic
    // link, instead of writing to where it points.
    const int fd =
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + part.string() + ": " + std::strerror(errno);
    Descriptor out(fd);
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(za, entry.index, 0));
    if (!file) return "cannot read entry " + Quoted(entry.name) + ": " + zip_strerror(za);
    std::array<char, 1 << 16> buffer;
    std::uint64_t total = 0;
    for (;;) {
        // Must be read until it returns 0: libzip compares the CRC when it reaches the end of the
        // data and reports a mismatch as a negative count.
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            return "cannot read entry " + Quoted(entry.name) + ": " + zip_file_strerror(file.get());
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Tested before the write, so no more than the declared size, which was checked against
        // the limits, reaches the disk.
        if (total > entry.size) {
            return "entry " + Quoted(entry.name) + " holds more than the " +
                   std::to_string(entry.size) + " bytes it declares";
        }
        if (!WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n))) {
            return "cannot write " + part.string() + ": " + std::strerror(errno);
        }
    }
    if (total != entry.size) {
        return "entry " + Quoted(entry.name) + " is truncated: " + std::to_string(total) + " of " +
               std::to_string(entry.size) + " bytes";
    }
    // The sync must come before the close, and the close is checked as well because it can report
    // a late write error.
    if (::fdatasync(out.Get()) != 0 || !out.Close()) {
        return "cannot write " + part.string() + ": " + std::strerror(errno);
    }
    return {};
}

Result ExtractOpen(zip_t* za, const RawDirectory& raw, const Path& destination,
                   const ZipExtractor::Limits& limits) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // raw.names is indexed with libzip's entry numbers below, so both views must agree on the
    // count.
    if (count < 0 || static_cast<std::uint64_t>(count) != raw.names.size()) {
        return Refuse("damaged central directory");
    }
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        return Refuse("the archive has " + std::to_string(count) + " entries, more than the " +
                      std::to_string(limits.maxEntries) + " allowed");
    }

    // Check every entry before a single byte is written.
    std::vector<Entry> entries;
    // Holds names without a trailing slash, so a file "a" and a directory "a/" collide.
    std::set<std::string> seen;
    std::uint64_t totalBytes = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        if (raw.names[i].find('\0') != std::string::npos) {
            return Refuse("entry " + std::to_string(i) + " has a NUL byte in its name");
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // The valid bits say which fields libzip filled in; name and size are required, the others
        // are tested only where present.
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return Refuse("cannot read entry " + std::to_string(i) + ": " + zip_strerror(za));
        }
        const std::string name = st.name;
        if (std::string why = ZipExtractor::CheckEntryName(name); !why.empty()) {
            return Refuse("entry " + Quoted(name) + " refused: " + why);
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &system, &attributes) != 0) {
            return Refuse("cannot read entry " + Quoted(name) + ": " + zip_strerror(za));
        }
        bool isDirectory = name.ends_with('/');
        if (system == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits: 0x81A4 there is octal
            // 100644, whose type bits are S_IFREG. A type of 0 means none was stored, and the
            // name's trailing slash decides.
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) return Refuse("entry " + Quoted(name) + " refused: a link");
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                return Refuse("entry " + Quoted(name) + " refused: not a regular file");
            }
            // Some entries are marked as a directory only by their mode, with no slash in the
            // name.
            if (type == S_IFDIR) isDirectory = true;
            if (type == S_IFREG && isDirectory) {
                return Refuse("entry " + Quoted(name) + " refused: a file named as a directory");
            }
        } else if (attributes & 0x10) {  // the MS-DOS directory attribute
            isDirectory = true;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            return Refuse("entry " + Quoted(name) + " refused: encrypted");
        }
        // Directories are exempt because their content is never read.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !isDirectory &&
            !zip_compression_method_supported(st.comp_method, 0)) {
            return Refuse("entry " + Quoted(name) + " refused: unsupported compression");
        }
        if (isDirectory && st.size != 0) {
            return Refuse("entry " + Quoted(name) + " refused: a directory with content");
        }
        if (st.size > limits.maxEntryBytes) {
            return Refuse("entry " + Quoted(name) + " refused: " + std::to_string(st.size) +
                          " bytes, more than the " + std::to_string(limits.maxEntryBytes) +
                          " allowed");
        }
        totalBytes += st.size;
        // Checked after each addition, so with the default limits the sum never passes 1 GiB by
        // more than one entry of 64 MiB and cannot overflow.
        if (totalBytes > limits.maxTotalBytes) {
            return Refuse("the archive unpacks to more than the " +
                          std::to_string(limits.maxTotalBytes) + " bytes allowed");
        }
        std::string path = name;
        while (path.ends_with('/')) path.pop_back();
        if (!seen.insert(path).second) {
            return Refuse("entry " + Quoted(name) + " refused: it appears twice");
        }
        entries.push_back(Entry{i, std::move(path), isDirectory, st.size});
    }

    // Declared only after the checks, so a refusal above touches nothing on disk. From here each
    // return before Commit rolls back through its destructor.
    Undo undo;
    if (!undo.MakeDirectories(destination)) {
        return Refuse("cannot make the directory " + destination.string());
    }
    std::vector<std::pair<Path, Path>> renames;  // part, target
    std::set<Path> touchedDirs{destination};
    for (const Entry& entry : entries) {
        const Path target = destination / entry.name;
        if (entry.isDirectory) {
            if (!undo.MakeDirectories(target))
                return Refuse("cannot make the directory " + target.string());
            continue;
        }
        if (!undo.MakeDirectories(target.parent_path())) {
            return Refuse("cannot make the directory " + target.parent_path().string());
        }
        // Placed beside the target, so that rename stays within a directory and replaces an old
        // file in one step.
        Path part = target;
        part += ".part";
        // Registered before the file is opened, so a write that fails halfway is removed too.
        undo.Part(part);
        if (std::string why = WriteEntry(za, entry, part); !why.empty()) return Refuse(why);
        renames.emplace_back(part, target);
        touchedDirs.insert(target.parent_path());
    }

    Result result;
    // Starts only when the last part is written and synced, so a bad entry late in the archive
    // leaves existing files as they were.
    for (const auto& [part, target] : renames) {
        if (::rename(part.c_str(), target.c_str()) != 0) {
            return Refuse("cannot move " + part.string() + " into place: " + std::strerror(errno));
        }
        undo.Renamed();
        ++result.filesExtracted;
    }
    // The files are in place now; the directory syncs that follow cannot turn the result into a
    // failure.
    undo.Commit();
    for (const Path& dir : touchedDirs) SyncDirectory(dir);
    result.ok = true;
    return result;
}

}  // namespace

// Returns a phrase that completes "refused: ". Backslash and colon are refused anywhere since some
// systems read them as a separator or a drive mark.
std::string ZipExtractor::CheckEntryName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/' || name.front() == '\\') return "an absolute path";
    for (const char c : name) {
        // Plain char may be signed; as unsigned, UTF-8 bytes such as 0xC3 compare above 0x20 and
        // pass.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\0') return "a NUL byte";
        if (c == '\\') return "a backslash";
        if (c == ':') return "a colon";
        if (byte < 0x20 || byte == 0x7F) return "a control character";
    }
    std::string_view rest = name;
    // Only one slash is dropped: "a/" becomes "a", but "a//" becomes "a/" and fails on its empty
    // last segment.
    if (rest.ends_with('/')) rest.remove_suffix(1);
    for (;;) {
        // Whole segments are compared, so "a/../b" is refused at its second segment while "a..b"
        // passes. Without a further slash, substr takes all that is left and the loop ends.
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment.empty()) return "an empty path segment";
        if (segment == "..") return "a \"..\" segment";
        if (segment == ".") return "a \".\" segment";
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return {};
}

ZipExtractor::Result ZipExtractor::Extract(const Path& archive, const Path& destination,
                                           bool deleteArchive, const Limits& limits) {
    Result result;
    {
        // Comes before zip_open so that an archive with too many entries is refused before libzip
        // builds its own list.
        const RawDirectory raw = ReadRawNames(archive, limits.maxEntries);
        if (!raw.error.empty()) {
            result = Refuse(archive.filename().string() + ": " + raw.error);
        } else {
            int code = 0;
            // ZIP_CHECKCONS has libzip compare the local headers with the central directory and
            // refuse an archive where they disagree.
            std::unique_ptr<zip_t, ArchiveCloser> za(
                zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
            if (!za) {
                result = Refuse(archive.filename().string() + ": " +
                                (code == ZIP_ER_EXISTS ? "two entries have the same name"
                                                       : ZipErrorText(code)));
            } else {
                result = ExtractOpen(za.get(), raw, destination, limits);
                if (!result.ok) result.error = archive.filename().string() + ": " + result.error;
            }
        }
    }
    // Runs after the block above has closed the archive, on success and refusal alike; a failed
    // removal does not change the result.
    if (deleteArchive) {
        std::error_code ec;
        std::filesystem::remove(archive, ec);
    }
    return result;
}

}  // namespace Platform
