// ZipExtractor on good archives and on hostile ones built here with libzip (and a few bytes
// patched by hand where libzip refuses to write what an attacker would).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/Files.h"
#include "platform/store/ZipExtractor.h"
#include "support/GameTest.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// How Build turns each kind into an entry: File keeps libzip's default compression, Stored is
// written uncompressed so that a test can find and change its bytes inside the archive, and
// Directory goes through zip_dir_add, which leaves the item's content unused. Symlink and Fifo are
// added like files and differ by the Unix mode written into their external attributes.
enum class Kind { File, Stored, Directory, Symlink, Fifo };

// One entry for Build. For a Symlink the content is the link's target. The name reaches libzip as
// a C string, so a NUL inside it would cut it short; the test that needs one patches it in
// afterwards.
struct Item {
    std::string name;
    std::string content;
    Kind kind = Kind::File;
};

// A path that cannot be opened gives an empty string, the same as an empty file, so a comparison
// with expected bytes fails instead of throwing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parent directory must already exist; a failed open is not reported here and shows up in the
// later checks. The stream closes on return, so the next reader sees the whole content.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every name under root, relative, sorted ("out/a.jpg", "out/sub/").
std::vector<std::string> Tree(const fs::path& root) {
    // The root must exist, or the iterator throws; an expected tree therefore also proves that the
    // directory is there. Links to directories are listed but not entered.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(e.path(), root).string();
        if (e.is_directory()) name += "/";
        names.push_back(name);
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a literal
    // list. A directory comes before what is in it, as "out/" is a prefix of "out/a.jpg".
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a temporary root with the archive and the destination side by side in it. A test
// builds the archive, may change its bytes on disk, then extracts, and reads the result back from
// the file system. Because both paths share the root, Tree(root.path()) also shows a leftover
// temporary directory or a kept archive.
class ZipExtractorTest : public ::testing::Test {
  protected:
    // Builds the archive at `archive` with libzip.
    void Build(const std::vector<Item>& items) {
        int error = 0;
        // ZIP_TRUNCATE drops the entries of an archive already at this path, so a test can call
        // Build repeatedly and get just the new items each time.
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        for (const Item& item : items) {
            zip_int64_t index = -1;
            if (item.kind == Kind::Directory) {
                index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                // The final 0 tells libzip not to free the buffer. It does not copy it either: the
                // bytes are read when zip_close writes the archive, so the items must live until
                // then.
                zip_source_t* source =
                    zip_source_buffer(za, item.content.data(), item.content.size(), 0);
                index = zip_file_add(za, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
                // A successful zip_file_add takes over the source; after a failed one it still
                // belongs to the caller and has to be freed here.
                if (index < 0) zip_source_free(source);
            }
            ASSERT_GE(index, 0) << item.name << ": " << zip_strerror(za);
            const auto idx = static_cast<zip_uint64_t>(index);
            if (item.kind == Kind::Stored) zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
            // The Unix mode sits in the upper 16 bits of the external attributes, and only counts
            // as one when the entry says it comes from Unix. A link gives S_IFLNK | 0777 = 0xA1FF,
            // stored as 0xA1FF0000.
            if (item.kind == Kind::Symlink || item.kind == Kind::Fifo) {
                const mode_t type = item.kind == Kind::Symlink ? S_IFLNK : S_IFIFO;
                zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(type | 0777) << 16);
            }
        }
        // The archive is compressed and written here, not in the loop above, so errors in reading
        // the sources or writing the file appear at this call.
        ASSERT_EQ(zip_close(za), 0);
    }

    // Replaces every occurrence of `from` in the archive's bytes (names appear in the local header
    // and in the central directory) by `to`, of the same length.
    void Patch(const std::string& from, const std::string& to) {
        // A different length would shift all that follows and contradict the name lengths and
        // offsets recorded in the headers, so the archive would be refused for another reason than
        // the one under test.
        ASSERT_EQ(from.size(), to.size());
        std::string bytes = ReadBytes(archive);
        int count = 0;
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
            bytes.replace(at, from.size(), to);
            ++count;
        }
        // A count other than 2 means the text also occurs in some content or in another name. The
        // check comes before the write, so the archive on disk is then left as it was.
        ASSERT_EQ(count, 2) << "expected the name in both headers";
        WriteBytes(archive, bytes);
    }

    // Overwrites the bytes at `offset` of the archive with `value`, little-endian.
    void PatchAt(std::size_t offset, std::uint32_t value, int bytes) {
        std::string data = ReadBytes(archive);
        ASSERT_LE(offset + bytes, data.size());
        // The lowest byte goes first: value 3 with 4 bytes writes 03 00 00 00.
        for (int i = 0; i < bytes; ++i) data[offset + i] = static_cast<char>(value >> (8 * i));
        WriteBytes(archive, data);
    }

    // Where the n-th (from 0) central directory entry starts.
    std::size_t CentralEntry(int n) {
        // Walks the central directory signatures in order, so n = 1 gives the second entry. The
        // search covers the whole file, so no entry's content may contain that signature.
        const std::string data = ReadBytes(archive);
        std::size_t at = data.find("PK\x01\x02");
        for (int i = 0; i < n && at != std::string::npos; ++i) at = data.find("PK\x01\x02", at + 1);
        EXPECT_NE(at, std::string::npos);
        return at;
    }

    // Works on the fixture's own archive and destination. Tests that need other paths, or the name
    // of a pack directory, call ZipExtractor::Extract themselves.
    ZipExtractor::Result Extract(const ZipExtractor::Limits& limits = {},
                                 bool deleteArchive = false) {
        return ZipExtractor::Extract(archive, out, deleteArchive, limits);
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    Testing::TempDir root;
    // Not const, because the test that kills a process points it at two archives in turn so that
    // Build writes each.
    fs::path archive = root.path() / "pack.zip";
    fs::path out = root.path() / "out";
};

// CheckEntryName returns the reason for refusing a name, or an empty string for a name it allows,
// so one comparison covers both outcomes.
TEST(ZipEntryNameTest, UnsafeNamesAreNamedWithTheirReason) {
    struct Case {
        std::string name;
        std::string why;  // empty: allowed
    };
    // Some names break two rules, and the row fixes which one is reported: "\\evil.jpg" counts as
    // an absolute path rather than a backslash. The NUL row passes its length, 3 + 1 + 4 = 8,
    // because a plain literal would end at the NUL and become "pic".
    const std::vector<Case> cases = {
        {"pic.jpg", ""},
        {"slug/pic.jpg", ""},
        {"slug/", ""},
        {"a..b.jpg", ""},
        {"...", ""},
        {"..", "a \"..\" segment"},
        {"../pic.jpg", "a \"..\" segment"},
        {"slug/../../pic.jpg", "a \"..\" segment"},
        {"slug/..", "a \"..\" segment"},
        {"slug/../", "a \"..\" segment"},
        {"./pic.jpg", ""},  // as tar-style tools write every name
        {"././pic.jpg", ""},
        {"./", ""},
        {"./../pic.jpg", "a \"..\" segment"},
        {"slug/./pic.jpg", "a \".\" segment"},
        {".", "a \".\" segment"},
        {"", "an empty name"},
        {"/etc/passwd", "an absolute path"},
        {"\\evil.jpg", "an absolute path"},
        {"slug\\..\\pic.jpg", "a backslash"},
        {"C:pic.jpg", "a colon"},
        {"c:/pic.jpg", "a colon"},
        {std::string("pic\0.jpg", 8), "a NUL byte"},
        {"pic\n.jpg", "a control character"},
        {"slug//pic.jpg", "an empty path segment"},
        {"slug//", "an empty path segment"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZipExtractor::CheckEntryName(c.name), c.why) << c.name;
}

// Five entries give a count of four, since the directory entry is not a file. The archive covers
// compressed and stored data, a folder with an entry of its own, and nested folders that exist
// only through a file's name.
TEST_F(ZipExtractorTest, GoodArchiveIsExtractedReplacingOldFiles) {
    const std::string big(200000, 'j');
    Build({{"pic1.jpg", "one"},
           {"pic2.jpg", big, Kind::Stored},
           {"sub/", "", Kind::Directory},
           {"sub/pic3.jpg", "three"},
           {"deep/er/pic4.jpg", "four"}});
    ASSERT_TRUE(Files::MakeDirectories(out));
    // An older picture under the same name, to show that its content is replaced.
    WriteBytes(out / "pic1.jpg", "old");
    const auto result = Extract({}, true);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.filesExtracted, 4u);
    EXPECT_EQ(ReadBytes(out / "pic1.jpg"), "one");
    EXPECT_EQ(ReadBytes(out / "pic2.jpg"), big);
    EXPECT_EQ(ReadBytes(out / "sub/pic3.jpg"), "three");
    EXPECT_EQ(ReadBytes(out / "deep/er/pic4.jpg"), "four");
    EXPECT_EQ(
        Tree(root.path()),
        (std::vector<std::string>{"out/", "out/deep/", "out/deep/er/", "out/deep/er/pic4.jpg",
                                  "out/pic1.jpg", "out/pic2.jpg", "out/sub/", "out/sub/pic3.jpg"}))
        << "archive deleted, no .part left";
}

// Archives are read into memory whole up to 64 MiB; a bigger one is read from its file.
TEST_F(ZipExtractorTest, ArchiveTooBigToHoldInMemoryIsReadFromItsFile) {
    // Nine stored entries of 7,500,000 bytes make 67,500,000, just above 64 MiB (67,108,864),
    // while each stays below the default 8,388,608 bytes allowed for one entry. They are stored
    // because a run of one letter would otherwise shrink to almost nothing.
    std::vector<Item> items;
    for (char c = 'a'; c < 'a' + 9; ++c) {
        items.push_back({std::string(1, c) + ".jpg", std::string(7500000, c), Kind::Stored});
    }
    items.push_back({"small.jpg", "s"});
    Build(items);
    ASSERT_GT(fs::file_size(archive), 64u << 20);
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesExtracted, 10u);
    EXPECT_EQ(ReadBytes(out / "i.jpg"), std::string(7500000, 'i'));
    EXPECT_EQ(ReadBytes(out / "small.jpg"), "s");

    // The same damage is found either way.
    std::string bytes = ReadBytes(archive);
    // The end record of an archive without a comment is 22 bytes long, so losing 30 removes it
    // whole, with the tail of the central directory.
    bytes.resize(bytes.size() - 30);
    WriteBytes(archive, bytes);
    // Without this the pictures of the first extraction would still be there, and the check that
    // nothing was created would say nothing.
    fs::remove_all(out);
    const auto refused = Extract();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "pack.zip: not a zip archive");
    EXPECT_FALSE(fs::exists(out));
}

// An operator who zips the folder of pictures rather than the pictures gets the same pack.
TEST_F(ZipExtractorTest, ArchiveOfOneFolderGivesWhatIsInItAndAnEmptyArchiveNothing) {
    Build({{"animals/", "", Kind::Directory}, {"animals/cat.jpg", "c"}, {"animals/dog.jpg", "d"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesExtracted, 2u);
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"cat.jpg", "dog.jpg"}));
    EXPECT_TRUE(fs::exists(archive)) << "kept when not asked to delete";

    // Only a folder that holds everything is taken off; one level of it.
    struct Case {
        std::vector<Item> items;
        std::vector<std::string> tree;
    };
    // In order: a file beside the folder keeps the folder's name; two folders are both kept; of
    // two nested folders only the outer goes, leaving "sub/"; and a plain file called "animals" is
    // no folder, so its name stays.
    const std::vector<Case> cases = {
        {{{"animals/cat.jpg", "c"}, {"cover.jpg", "p"}},
         {"animals/", "animals/cat.jpg", "cover.jpg"}},
        {{{"a/cat.jpg", "c"}, {"b/dog.jpg", "d"}}, {"a/", "a/cat.jpg", "b/", "b/dog.jpg"}},
        {{{"animals/sub/cat.jpg", "c"}}, {"sub/", "sub/cat.jpg"}},
        {{{"animals", "a file"}}, {"animals"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.front().name);
        fs::remove_all(out);
        Build(c.items);
        const auto unpacked = Extract();
        ASSERT_TRUE(unpacked.ok) << unpacked.error;
        EXPECT_EQ(Tree(out), c.tree);
    }

    // libzip writes no file for an empty archive; this is the end record alone.
    WriteBytes(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const auto empty = Extract();
    EXPECT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.filesExtracted, 0u);
}

// Each row builds one archive and names a part of the error it must give. Besides the error, the
// loop checks that the count stays 0 and that the root holds nothing but the archive.
TEST_F(ZipExtractorTest, HostileArchivesAreRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string error;  // expected inside the error text
        ZipExtractor::Limits limits = {};
    };
    // The limits are set so that each row crosses just one: 6 entries against 5, then 1001 bytes
    // against 1000, then three entries of 1000, each allowed alone, whose sum of 3000 passes 2500.
    ZipExtractor::Limits small;
    small.maxEntries = 5;
    small.maxEntryBytes = 1000;
    small.maxTotalBytes = 2500;
    small.maxRatio = 10000;  // these runs of one letter pack far better than pictures
    // The builders are lambdas so that each runs in the loop, after the previous row's archive is
    // gone; all rows write to the same path.
    const std::vector<Case> cases = {
        {"parent segment",
         [&] {
             Build({{"good.jpg", "g"}, {"../evil.jpg", "e"}});
         },
         "entry \"../evil.jpg\" refused: a \"..\" segment"},
        {"parent segment deeper",
         [&] {
             Build({{"slug/../../evil.jpg", "e"}});
         },
         "entry \"slug/../../evil.jpg\" refused: a \"..\" segment"},
        {"absolute path",
         [&] {
             Build({{"good.jpg", "g"}, {"/tmp/evil.jpg", "e"}});
         },
         "entry \"/tmp/evil.jpg\" refused: an absolute path"},
        {"backslash",
         [&] {
             Build({{"..\\evil.jpg", "e"}});
         },
         "refused: a backslash"},
        {"drive letter",
         [&] {
             Build({{"C:evil.jpg", "e"}});
         },
         "refused: a colon"},
        {"NUL in the name",
         [&] {
             // Built with a placeholder letter of the same length, then patched, because libzip
             // takes names as C strings and cannot be handed a NUL. The good entry comes first, so
             // the refused one is number 1 in the message.
             Build({{"good.jpg", "g"}, {"evilXjpg.jpg", "e"}});
             Patch("evilXjpg", std::string("evil\0jpg", 8));
         },
         "entry 1 has a NUL byte in its name"},
        {"symbolic link",
         [&] {
             Build({{"good.jpg", "g"}, {"link.jpg", "/etc/passwd", Kind::Symlink}});
         },
         "entry \"link.jpg\" refused: a link"},
        {"link then a file through it",
         [&] {
             // The link points at the test's root, so a file written through it would appear there
             // as evil.jpg and be seen by the tree check. The link itself is what the error names.
             Build({{"dir", root.path().string(), Kind::Symlink}, {"dir/evil.jpg", "e"}});
         },
         "entry \"dir\" refused: a link"},
        {"fifo",
         [&] {
             Build({{"pipe", "", Kind::Fifo}});
         },
         "entry \"pipe\" refused: not a regular file"},
        {"duplicate name",
         [&] {
             // libzip does not add a second entry under an existing name, so the two are written
             // with different names and made equal in the bytes afterwards.
             Build({{"same.jpg", "1"}, {"samX.jpg", "2"}});
             Patch("samX.jpg", "same.jpg");
         },
         "pack.zip: entry \"same.jpg\" refused: it appears twice"},
        {"too many entries",
         [&] {
             Build({{"1", "x"}, {"2", "x"}, {"3", "x"}, {"4", "x"}, {"5", "x"}, {"6", "x"}});
         },
         "the archive has 6 entries, more than the 5 allowed", small},
        {"entry too large",
         [&] {
             Build({{"ok.jpg", "x"}, {"big.jpg", std::string(1001, 'b')}});
         },
         "entry \"big.jpg\" refused: 1001 bytes, more than the 1000 allowed", small},
        {"total too large",
         [&] {
             Build({{"a.jpg", std::string(1000, 'a')},
                    {"b.jpg", std::string(1000, 'b')},
                    {"c.jpg", std::string(1000, 'c')}});
         },
         "the archive unpacks to more than the 2500 bytes allowed", small},
        {"corrupt data (CRC)",
         [&] {
             // Stored, so that MARK can be found in the archive as it stands. Changing one letter
             // leaves the recorded CRC describing the old data, and the good entry before it must
             // still not be left behind.
             Build({{"good.jpg", "fine", Kind::Stored},
                    {"bad.jpg", std::string(300, 'A') + "MARK" + std::string(300, 'A'),
                     Kind::Stored}});
             std::string bytes = ReadBytes(archive);
             bytes[bytes.find("MARK")] = 'N';
             WriteBytes(archive, bytes);
         },
         "entry \"bad.jpg\": CRC error"},
        {"truncated archive",
         [&] {
             Build({{"a.jpg", std::string(5000, 'a'), Kind::Stored}});
             std::string bytes = ReadBytes(archive);
             // The central directory and the end record stand at the end of the file, so keeping
             // the first half loses both.
             WriteBytes(archive, bytes.substr(0, bytes.size() / 2));
         },
         "pack.zip: not a zip archive"},
        {"not a zip at all", [&] { WriteBytes(archive, "<html>502 Bad Gateway</html>"); },
         "pack.zip: not a zip archive"},
        {"a local header naming another entry",
         [&] {
             Build({{"good.jpg", "g"}, {"evil.jpg", "e"}});
             std::string bytes = ReadBytes(archive);
             // The first match is the local header, as the local headers come before the central
             // directory. Only that copy changes, to a name of the same 8 bytes, so the two names
             // of the entry disagree while all offsets stay right.
             bytes.replace(bytes.find("evil.jpg"), 8, "../x.jpg");
             WriteBytes(archive, bytes);
         },
         "pack.zip: entry 1 has another name in its local header"},
        {"a local header where the directory points at none",
         [&] {
             Build({{"good.jpg", "g"}, {"next.jpg", "n"}});
             // Byte 42 of a central directory entry starts the 4-byte offset of its local header.
             // Offset 3 falls inside the first entry's header, where no signature begins.
             PatchAt(CentralEntry(1) + 42, 3, 4);
         },
         "pack.zip: entry 1 has no local header where the directory says"},
        {"entries sharing their bytes (an overlapping zip bomb)",
         [&] {
             // The first picture's bytes are a whole entry of their own, which the directory's
             // second entry points into.
             const std::string inner = std::string("PK\x03\x04\x14\0\0\0\0\0", 10) +
                                       std::string(16, '\0') + std::string("\x05\0\0\0", 4) +
                                       "b.jpg";
             Build({{"a.jpg", inner, Kind::Stored}, {"b.jpg", "", Kind::Stored}});
             // The first entry's data start after its 30-byte header and the 5 letters of "a.jpg",
             // at offset 35. The inner text is itself a 30-byte header followed by "b.jpg", so the
             // second entry is valid in itself but lies wholly inside the first.
             PatchAt(CentralEntry(1) + 42, 30 + 5, 4);
         },
         "pack.zip: entries 0 and 1 overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both must go before the build: the tree check below expects pack.zip alone, and a
        // builder that failed to write must not leave the previous row's archive to be tested.
        fs::remove_all(out);
        fs::remove(archive);
        c.build();
        // An ASSERT inside Build or Patch returns from that helper alone. Without this check the
        // loop would go on and extract an archive that was only half prepared.
        if (HasFatalFailure()) return;
        const auto result = Extract(c.limits);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesExtracted, 0u);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"pack.zip"}))
            << "nothing new, no .part, no directory";
        // An absolute name would land outside the temporary root, where the tree check cannot see
        // it.
        EXPECT_FALSE(fs::exists("/tmp/evil.jpg"));
    }
}

// Being asked to delete the archive holds for a refused one too: pack.zip is missing from the
// expected tree although the extraction failed.
TEST_F(ZipExtractorTest, RefusedArchiveLeavesExistingPicturesAloneAndIsDeletedWhenAsked) {
    Build({{"pic1.jpg", "new"}, {"../evil.jpg", "e"}});
    ASSERT_TRUE(Files::MakeDirectories(out));
    WriteBytes(out / "pic1.jpg", "old");
    const auto result = Extract({}, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ReadBytes(out / "pic1.jpg"), "old");
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/pic1.jpg"}));
}

// Nothing is built here, so the path does not exist; the message differs from the one for a file
// that exists but is not an archive.
TEST_F(ZipExtractorTest, MissingArchiveIsAnError) {
    const auto result = Extract();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "pack.zip: cannot open the archive");
}

// ---- Archives written by the zip tools operators use ----

// The first of `names` found on the PATH, or nothing.
std::optional<std::string> FindTool(const std::vector<std::string>& names) {
    // Without a PATH the list of folders stays empty and no tool is found.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::vector<std::string> folders;
    for (std::string dir; std::getline(dirs, dir, ':');) folders.push_back(dir);
    // Names are the outer loop, so their order decides before the order of the PATH: "7z" anywhere
    // on it wins over "7zz" in an earlier folder. The bare name is returned, since the commands
    // run through a shell that searches the PATH again.
    for (const std::string& name : names) {
        for (const std::string& dir : folders) {
            if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return name;
        }
    }
    return std::nullopt;
}

// Runs `command` with bash in `dir`, from a script file beside `log`, which gets its output. True
// when it exits 0.
bool RunIn(const fs::path& dir, const std::string& command, const fs::path& log) {
    // The script stands beside the log, not in the working directory, so it cannot end up in an
    // archive. With pipefail a line such as "zip ... | cat" fails when zip does, where the shell
    // would otherwise report only cat's success.
    const fs::path script = log.parent_path() / "tool.sh";
    WriteBytes(script, "set -eo pipefail\ncd '" + dir.string() + "'\n" + command + "\n");
    const int status =
        std::system(("bash '" + script.string() + "' >'" + log.string() + "' 2>&1").c_str());
    // system gives -1 when no child could be started, and a shell ended by a signal has no exit
    // code, so both are ruled out before the code is read.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Python writing a zip: seekable to a file, or streamed to its standard output, which is a pipe,
// so that every entry carries a data descriptor. `entries` is Python: a list of (name, bytes or a
// picture name in the folder) pairs.
std::string PythonZip(bool streamed, const std::string& entries,
                      const std::string& method = "ZIP_DEFLATED") {
    // The helper named data takes a bytes value as the content itself and a string as a file to
    // read from pictures/, relative to the directory in which RunIn starts the command.
    std::string script =
        "import sys, zipfile\n"
        "def data(v):\n"
        "    return v if isinstance(v, bytes) else open('pictures/' + v, 'rb').read()\n";
    script += streamed ? "out = sys.stdout.buffer\n" : "out = 'pack.zip'\n";
    script += "with zipfile.ZipFile(out, 'w', zipfile." + method + ") as z:\n";
    script += "    for name, value in " + entries + ":\n";
    script += "        z.writestr(name, data(value))\n";
    // The script is handed to the shell in single quotes, within which backslashes pass unchanged
    // but a quote would end the text. Each quote therefore closes the string, adds an escaped one
    // and opens it again: 'w' becomes '\''w'\''.
    std::string quoted;
    for (const char c : script) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    // The pipe to cat is what makes the output unseekable; sent straight to a file, Python could
    // go back and complete the headers.
    return "python3 -c '" + quoted + "'" + (streamed ? " | cat > pack.zip" : "");
}

// Runs real archive tools on three pictures and unpacks what they write. SetUp puts the same files
// into work/pictures and work/pack, a row's command turns one of them into work/pack.zip, and
// Unpack extracts that into the inherited destination, where ExpectThePictures compares it with
// the bytes kept in memory.
class ZipToolsTest : public ZipExtractorTest {
  protected:
    void SetUp() override {
        // Pictures as they pack: one that hardly packs, one that packs well, one tiny.
        std::string noise(30000, '\0');
        std::uint32_t seed = 7;
        // A linear congruential generator whose unsigned arithmetic wraps on purpose; the top byte
        // of each step is used. Seed 7 gives 1025555898, whose top byte is 61. The seed is fixed,
        // so the pictures are the same on each run.
        for (char& c : noise) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        std::string plain;
        // The numbers run 0, 7919, 5831 and so on, so the rows share most of their text without
        // being identical: the picture packs well but is not one endless repetition.
        for (int i = 0; plain.size() < 20000; ++i) {
            plain += "row " + std::to_string(i * 7919 % 10007) + " of the field; ";
        }
        pictures = {{"cat.jpg", noise}, {"dog.jpg", plain}, {"owl.jpg", "o"}};
        // Two copies, because some commands list the files from inside a folder while others
        // archive the folder itself, which then appears in the entry names.
        for (const fs::path& dir : {work / "pictures", work / "pack"}) {
            ASSERT_TRUE(Files::MakeDirectories(dir));
            for (const auto& [name, bytes] : pictures) WriteBytes(dir / name, bytes);
        }
    }

    // The archive the command wrote into work/pack.zip, unpacked into `out`; nothing when the
    // command failed.
    std::optional<ZipExtractor::Result> Unpack(const std::string& command) {
        // zip and 7z add to an archive that is already there, so one left from the previous row
        // would mix the two.
        fs::remove(work / "pack.zip");
        fs::remove_all(out);
        if (!RunIn(work, command, root.path() / "tool.log")) {
            // Recorded as a failure that does not end the test: the caller sees nothing returned,
            // leaves this row and goes on to the next tool.
            ADD_FAILURE() << command << " failed:\n" << ReadBytes(root.path() / "tool.log");
            return std::nullopt;
        }
        return ZipExtractor::Extract(work / "pack.zip", out, false,
                                     ZipExtractor::Limits::ForPack(3));
    }

    // The pictures, byte for byte, and beside them only the `others`.
    void ExpectThePictures(std::vector<std::string> others = {}) {
        std::vector<std::string> names = std::move(others);
        for (const auto& [name, bytes] : pictures) names.push_back(name);
        // Tree returns its names sorted, so the expected ones must be too. An expected directory
        // would need its trailing slash.
        std::sort(names.begin(), names.end());
        ASSERT_EQ(Tree(out), names);
        for (const auto& [name, bytes] : pictures) {
            EXPECT_EQ(ReadBytes(out / name), bytes) << name << " unpacked differently";
        }
    }

    fs::path work = root.path() / "work";
    std::vector<std::pair<std::string, std::string>> pictures;
};

TEST_F(ZipToolsTest, EveryMainstreamToolsArchiveIsUnpackedToThePictures) {
    const auto zip = FindTool({"zip"});
    const auto bsdtar = FindTool({"bsdtar"});
    const auto sevenZip = FindTool({"7z", "7zz", "7za"});
    const auto python = FindTool({"python3"});
    // A missing tool fails the test rather than skipping it, so a machine without one cannot pass
    // unnoticed.
    ASSERT_TRUE(zip && bsdtar && sevenZip && python)
        << "the tools of scripts/packages.txt: zip, libarchive-tools, p7zip-full, python3";
    const std::string seven = *sevenZip + " a -tzip -bd -bso0 -bsp0";
    // Here Python imitates the layout, with the backslashes doubled so that Python and not C++
    // reads the escapes. The expected result shows two things: __MACOSX is not unpacked, and it
    // does not keep "pack/" from being taken off as the single folder.
    const std::string macEntries =
        "[('pack/', b''), ('pack/cat.jpg', 'cat.jpg'), ('__MACOSX/', b''),"
        " ('__MACOSX/pack/', b''), ('__MACOSX/pack/._cat.jpg', b'\\x00\\x05\\x16\\x07'),"
        " ('pack/dog.jpg', 'dog.jpg'), ('__MACOSX/pack/._dog.jpg', b'\\x00\\x05\\x16\\x07'),"
        " ('pack/owl.jpg', 'owl.jpg'), ('pack/.DS_Store', b'\\x00\\x00\\x00\\x01Bud1')]";
    struct Row {
        const char* tool;
        std::string command;  // run in work/, writes pack.zip from pictures/ or the folder pack/
        std::vector<std::string> others = {};  // unpacked beside the pictures
    };
    // Whatever the tool, the method or the layout, a row must end in the same three pictures at
    // the top of the destination, plus its own others. So the rows that archive a folder also
    // check that its name is taken off, and those that write to a pipe cover archives made without
    // seeking back.
    const std::vector<Row> rows = {
        {"zip, to a file", "cd pictures && zip -q -X ../pack.zip *.jpg"},
        {"zip, to a pipe", "cd pictures && zip -q - *.jpg | cat > ../pack.zip"},
        {"zip -0 (stored)", "cd pictures && zip -q -0 ../pack.zip *.jpg"},
        {"zip -fz (zip64)", "cd pictures && zip -q -fz ../pack.zip *.jpg"},
        {"zip -r of the folder", "zip -q -r pack.zip pack"},
        {"zip -r of the folder, to a pipe", "zip -q -r - pack | cat > pack.zip"},
        {"zip of names from a list", "cd pictures && ls *.jpg | zip -q -@ ../pack.zip"},
        {"bsdtar, to a file", "cd pictures && bsdtar --format zip -cf ../pack.zip *.jpg"},
        {"bsdtar, to a pipe", "cd pictures && bsdtar --format zip -cf - *.jpg | cat > ../pack.zip"},
        {"bsdtar -C dir .", "bsdtar --format zip -cf pack.zip -C pictures ."},
        {"bsdtar -C dir . to a pipe", "bsdtar --format zip -cf - -C pictures . | cat > pack.zip"},
        {"bsdtar, stored",
         "cd pictures && bsdtar --format zip --options zip:compression=store -cf ../pack.zip "
         "*.jpg"},
        {"bsdtar, deflated",
         "cd pictures && bsdtar --format zip --options zip:compression=deflate -cf - *.jpg"
         " | cat > ../pack.zip"},
        {"bsdtar -a by the name", "cd pictures && bsdtar -a -cf ../pack.zip *.jpg"},
        {"bsdtar of the folder", "bsdtar --format zip -cf pack.zip pack"},
        {"7z", "cd pictures && " + seven + " ../pack.zip *.jpg"},
        {"7z, stored", "cd pictures && " + seven + " -mx0 ../pack.zip *.jpg"},
        {"7z of the folder", seven + " pack.zip pack"},
        {"Python zipfile, seekable",
         PythonZip(false, "[(n, n) for n in ('cat.jpg', 'dog.jpg', 'owl.jpg')]")},
        {"Python zipfile, streamed",
         PythonZip(true, "[(n, n) for n in ('cat.jpg', 'dog.jpg', 'owl.jpg')]")},
        {"Python zipfile, streamed and stored",
         PythonZip(true, "[(n, n) for n in ('cat.jpg', 'dog.jpg', 'owl.jpg')]", "ZIP_STORED")},
        // Finder's .DS_Store is an ordinary file, unpacked and never counted as a picture.
        {"macOS Archive Utility's layout", PythonZip(true, macEntries), {".DS_Store"}},
        {"padding after the end record",
         "cd pictures && zip -q ../pack.zip *.jpg && head -c 3000 /dev/zero >> ../pack.zip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        const auto unpacked = Unpack(row.command);
        // Unpack has already reported the failed command.
        if (!unpacked) continue;
        const ZipExtractor::Result& result = *unpacked;
        EXPECT_TRUE(result.ok) << result.error;
        if (!result.ok) continue;
        EXPECT_EQ(result.filesExtracted, pictures.size() + row.others.size());
        ExpectThePictures(row.others);
    }
}

TEST_F(ZipToolsTest, HostileArchivesFromTheToolsAreStillRefused) {
    ASSERT_TRUE(FindTool({"zip"}) && FindTool({"bsdtar"}) && FindTool({"python3"}));
    struct Row {
        const char* name;
        std::string command;
        std::string error;
    };
    // The link rows use each tool's way of storing a link as a link; zip needs -y for it. In the
    // row with "./cat.jpg" the leading "./" is ignored when names are compared, so it repeats
    // "cat.jpg". The last row shows that entries under __MACOSX are held to the limits although
    // they are not unpacked.
    const std::vector<Row> rows = {
        {"zip keeping a link",
         "cd pictures && ln -s /etc/passwd evil.jpg && zip -q -y ../pack.zip *.jpg",
         "entry \"evil.jpg\" refused: a link"},
        {"bsdtar keeping a link",
         "cd pictures && ln -sf /etc/passwd evil.jpg && bsdtar --format zip -cf ../pack.zip *.jpg",
         "entry \"evil.jpg\" refused: a link"},
        {"a parent segment", PythonZip(true, "[('cat.jpg', 'cat.jpg'), ('../evil.jpg', b'e')]"),
         "entry \"../evil.jpg\" refused: a \"..\" segment"},
        {"a parent segment after ./", PythonZip(false, "[('./../evil.jpg', b'e')]"),
         "entry \"./../evil.jpg\" refused: a \"..\" segment"},
        {"an absolute path", PythonZip(false, "[('cat.jpg', 'cat.jpg'), ('/tmp/evil.jpg', b'e')]"),
         "entry \"/tmp/evil.jpg\" refused: an absolute path"},
        {"a name twice, once with ./", PythonZip(false, "[('cat.jpg', b'1'), ('./cat.jpg', b'2')]"),
         "entry \"./cat.jpg\" refused: it appears twice"},
        {"a zip bomb behind the Mac folder",
         PythonZip(true, "[('cat.jpg', 'cat.jpg'), ('__MACOSX/x', b'\\0' * 5000000)]"),
         "entry \"__MACOSX/x\" refused: it unpacks to more than 100 times its packed size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The link rows leave evil.jpg among the pictures, where it would join the next row's
        // *.jpg. Removing it takes away the link, not the file it points to.
        fs::remove(work / "pictures" / "evil.jpg");
        const auto unpacked = Unpack(row.command);
        if (!unpacked) continue;
        const ZipExtractor::Result& result = *unpacked;
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(row.error), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists(out));
    }
}

// ---- Faults a review reproduced, each with its regression case ----

TEST_F(ZipExtractorTest, EntryNamedLikeAnotherEntrysTemporaryFileKeepsBothFiles) {
    // The order matters: if "a" were first written as "a.part" beside its final place, it would
    // overwrite the entry that was unpacked just before it.
    Build({{"a.part", "the part file"}, {"a", "the plain file"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesExtracted, 2u);
    EXPECT_EQ(ReadBytes(out / "a.part"), "the part file");
    EXPECT_EQ(ReadBytes(out / "a"), "the plain file");
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"a", "a.part"}));
}

TEST_F(ZipExtractorTest, RedownloadReplacesThePackDirectoryWhole) {
    // A directory where the new archive has a picture made the one-by-one renames fail half way,
    // after the first picture had already been replaced.
    Build({{"a.jpg", "new a"}, {"b.jpg", "new b"}});
    ASSERT_TRUE(Files::MakeDirectories(out / "b.jpg"));
    WriteBytes(out / "b.jpg" / "inside", "x");
    WriteBytes(out / "a.jpg", "old a");
    // This name is not in the new archive, so it tells replacing the directory from merging into
    // it: after a merge it would still be there.
    WriteBytes(out / "stale.jpg", "from an older pack");
    const auto result = Extract({}, true);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(out / "a.jpg"), "new a");
    EXPECT_EQ(ReadBytes(out / "b.jpg"), "new b");
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/a.jpg", "out/b.jpg"}))
        << "only the archive's files, no temporary directory left beside it";
}

TEST_F(ZipExtractorTest, LinkAlreadyInsideTheDestinationIsNotFollowed) {
    const fs::path outside = root.path() / "outside";
    ASSERT_TRUE(Files::MakeDirectories(outside));
    ASSERT_TRUE(Files::MakeDirectories(out));
    fs::create_directory_symlink(outside, out / "sub");
    // The target does not exist. Writing through this link would create it, and the directory
    // outside would no longer be empty.
    fs::create_symlink(outside / "target.jpg", out / "pic.jpg");
    Build({{"sub/x.jpg", "x"}, {"pic.jpg", "p"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing written through a link";
    EXPECT_FALSE(fs::is_symlink(out / "sub"));
    EXPECT_FALSE(fs::is_symlink(out / "pic.jpg"));
    EXPECT_EQ(ReadBytes(out / "sub/x.jpg"), "x");
    EXPECT_EQ(ReadBytes(out / "pic.jpg"), "p");
}

TEST_F(ZipExtractorTest, LongestLegalNamesAreWrittenAndLongerOnesRefused) {
    // 248 + 4 = 252 and 251 + 4 = 255 bytes. The limit is 255 for one segment and not for the
    // whole path, so the second name stays legal below "sub/". A temporary name made by adding a
    // suffix such as ".part" would already be too long for either.
    const std::string name252 = std::string(248, 'n') + ".jpg";
    const std::string name255 = std::string(251, 'n') + ".jpg";
    Build({{name252, "252"}, {"sub/" + name255, "255"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(out / name252), "252");
    EXPECT_EQ(ReadBytes(out / "sub" / name255), "255");

    fs::remove_all(out);
    // 252 + 4 = 256 bytes, one more than a segment may have.
    Build({{std::string(252, 'n') + ".jpg", "256"}});
    const auto refused = Extract();
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("refused: a name segment longer than 255 bytes"),
              std::string::npos)
        << refused.error;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ZipExtractorTest, NamesAreKeptByteForByteAndInvalidUtf8IsRefused) {
    Build({{"caf\xC3\xA9.jpg", "utf-8"}, {"\xE3\x81\x8D.jpg", "kana"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    // Strings compare their bytes as unsigned values, so the name starting with 0xE3 sorts after
    // the one starting with "c".
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"caf\xC3\xA9.jpg", "\xE3\x81\x8D.jpg"}));

    // A Latin-1 name carries no UTF-8 flag; libzip would read it as CP437 and write "caf\u0398".
    fs::remove_all(out);
    Build({{"good.jpg", "g"}, {"cafX.jpg", "latin-1"}});
    // One byte replaces one byte, so the lengths in the headers still hold.
    Patch("cafX.jpg", "caf\xE9.jpg");
    const auto refused = Extract();
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("refused: a name that is not UTF-8"), std::string::npos)
        << refused.error;
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"pack.zip"}));
}

TEST(ZipEntryNameTest, Utf8IsCheckedStrictly) {
    struct Case {
        std::string name;
        bool ok;
    };
    // A lax decoder would accept several of these: C0 AF yields 0x2F, the slash; ED A0 80 yields
    // U+D800; and F4 90 80 80 yields U+110000, one past the last code point. Only acceptance or
    // refusal is compared here, not the reason given.
    const std::vector<Case> cases = {
        {"caf\xC3\xA9.jpg", true},       {"\xF0\x9F\x90\xB1.jpg", true},
        {"caf\xE9.jpg", false},          {"\xC0\xAF.jpg", false},  // overlong "/"
        {"\xED\xA0\x80.jpg", false},                               // a surrogate
        {"\xF4\x90\x80\x80.jpg", false},                           // past U+10FFFF
        {"\xE3\x81.jpg", false},                                   // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipExtractor::CheckEntryName(c.name).empty(), c.ok) << c.name;
    }
}

TEST_F(ZipExtractorTest, CapsOfAPack) {
    // A pack of 30 pictures may have 76 entries, so folders and side files have room beside the
    // pictures; the first two rows below try that number and one more.
    const auto limits = ZipExtractor::Limits::ForPack(30);
    EXPECT_EQ(limits.maxEntries, 76u);

    struct Case {
        const char* name;
        std::function<void()> build;
        std::string error;  // empty: accepted
    };
    const auto entries = [&](int n) {
        std::vector<Item> items;
        for (int i = 0; i < n; ++i) items.push_back({std::to_string(i) + ".jpg", "x"});
        Build(items);
    };
    // One byte over the limit for an entry, 8388609 in all. The row that must pass uses substr(1),
    // which is exactly 8388608. The bytes are noise and stored, so the limit on packing cannot be
    // what refuses them.
    std::string noise(ZipExtractor::Limits{}.maxEntryBytes + 1, '\0');
    std::uint32_t seed = 1;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::vector<Case> cases = {
        {"76 entries", [&] { entries(76); }, ""},
        {"77 entries", [&] { entries(77); },
         "the archive has 77 entries, more than the 76 allowed"},
        {"8 MiB and a byte",
         [&] {
             Build({{"big.jpg", noise, Kind::Stored}});
         },
         "entry \"big.jpg\" refused: 8388609 bytes, more than the 8388608 allowed"},
        {"8 MiB",
         [&] {
             Build({{"big.jpg", noise.substr(1), Kind::Stored}});
         },
         ""},
        {"a zip bomb",
         [&] {
             // 1,048,576 zeros, which deflate packs to about a thousandth, far beyond the 100 to 1
             // allowed, while the size itself is well within the limit for an entry.
             Build({{"zeros.jpg", std::string(1 << 20, '\0')}});
         },
         "entry \"zeros.jpg\" refused: it unpacks to more than 100 times its packed size"},
        {"text that packs well but not that well",
         [&] {
             // To be more than 100 times their packed size, 200 bytes would have to fit into less
             // than two, so a short text passes however regular it is.
             Build({{"a.txt", std::string(200, 'a')}});
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        c.build();
        if (HasFatalFailure()) return;
        const auto result = Extract(limits);
        EXPECT_EQ(result.ok, c.error.empty()) << result.error;
        if (!c.error.empty()) {
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
            EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"pack.zip"}));
        }
    }
}

// The last argument names the folder in which all entries must lie; that folder's name is taken
// off, so animals/cat.jpg arrives as cat.jpg in the destination. The old picture goes, while
// user.json next to the pack directory stays.
TEST_F(ZipExtractorTest, StarterArchiveFillsItsPackDirectoryOnly) {
    const fs::path data = root.path() / "data";
    ASSERT_TRUE(Files::MakeDirectories(data / "animals"));
    WriteBytes(data / "animals" / "old.jpg", "old");
    WriteBytes(data / "user.json", "{}");
    Build({{"animals/", "", Kind::Directory}, {"animals/cat.jpg", "c"}, {"animals/dog.jpg", "d"}});
    auto result = ZipExtractor::Extract(archive, data / "animals", true, {}, "animals");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesExtracted, 2u);
    EXPECT_EQ(Tree(root.path()),
              (std::vector<std::string>{"data/", "data/animals/", "data/animals/cat.jpg",
                                        "data/animals/dog.jpg", "data/user.json"}));

    // Nothing of a starter archive may land beside its pack directory.
    const std::vector<std::vector<Item>> outside = {
        {{"animals/cat.jpg", "c"}, {"user.json", "{\"evil\":1}"}},
        {{"animals/cat.jpg", "c"}, {"animalsX/cat.jpg", "c"}},
        {{"cat.jpg", "c"}},
    };
    // The second archive's "animalsX" begins with the right letters but is another folder, so
    // comparing a bare prefix would not do. The pictures expected after each refusal are those of
    // the successful extraction above.
    for (const auto& items : outside) {
        SCOPED_TRACE(items.back().name);
        Build(items);
        result = ZipExtractor::Extract(archive, data / "animals", false, {}, "animals");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("refused: outside the pack directory \"animals\""),
                  std::string::npos)
            << result.error;
        EXPECT_EQ(ReadBytes(data / "user.json"), "{}");
        EXPECT_EQ(Tree(data / "animals"), (std::vector<std::string>{"cat.jpg", "dog.jpg"}));
    }
}

TEST_F(ZipExtractorTest, LateFaultLeavesThePackDirectoryAsItWas) {
    // The good entry comes first and the damaged one second, so the damage is met when a new a.jpg
    // may already have been unpacked; the old one must still be in place afterwards.
    Build({{"a.jpg", "new", Kind::Stored},
           {"b.jpg", std::string(300, 'A') + "MARK" + std::string(300, 'A'), Kind::Stored}});
    std::string bytes = ReadBytes(archive);
    bytes[bytes.find("MARK")] = 'N';
    WriteBytes(archive, bytes);
    ASSERT_TRUE(Files::MakeDirectories(out));
    WriteBytes(out / "a.jpg", "old");
    const auto result = Extract({}, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ReadBytes(out / "a.jpg"), "old");
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/a.jpg"}));
}

TEST_F(ZipExtractorTest, TemporaryDirectoryOfAKilledRunIsSweptAndALiveOneKept) {
    // pid 1 is alive; a pid past pid_max never is.
    const fs::path dead = root.path() / ".unpack-2147483646-abcdef";
    const fs::path live = root.path() / ".unpack-1-abcdef";
    ASSERT_TRUE(Files::MakeDirectories(dead / "half"));
    ASSERT_TRUE(Files::MakeDirectories(live));
    Build({{"a.jpg", "a"}});
    ASSERT_TRUE(Extract().ok);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
}

TEST_F(ZipExtractorTest, JobExtractsOnAThreadOfItsOwn) {
    Build({{"a.jpg", "a"}, {"b.jpg", "b"}});
    auto job = ZipExtractor::StartExtract(archive, out, true, ZipExtractor::Limits::ForPack(2));
    // The outcome is read only after the wait, when the job's thread has finished with it.
    job->Wait();
    ASSERT_TRUE(job->IsDone());
    EXPECT_TRUE(job->Outcome().ok) << job->Outcome().error;
    EXPECT_EQ(job->Outcome().filesExtracted, 2u);
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/a.jpg", "out/b.jpg"}));

    // A job let go while it runs still ends before its result goes.
    fs::remove_all(out);
    Build({{"c.jpg", "c"}});
    // Dropping the job at once must block until the extraction has ended; otherwise the tree on
    // the next line would be read while the files are still being written.
    ZipExtractor::StartExtract(archive, out, false, {}).reset();
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"c.jpg"}));
}

// Files stay open from their writing until the one sync at the end; a pack of more files than
// the process may open is still unpacked whole.
TEST_F(ZipExtractorTest, MoreFilesThanDescriptorsLeftAreUnpackedWhole) {
    std::vector<Item> items;
    for (int i = 0; i < 60; ++i)
        items.push_back({"p" + std::to_string(i) + ".jpg", "pic " + std::to_string(i)});
    Build(items);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The limit on descriptors applies to a whole process, so a child takes it on and the test
    // program keeps its own. The child reports through the pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // Room for about ten more descriptors than are open now.
        const int next = dup(report[1]);
        close(next);
        const rlimit limit{static_cast<rlim_t>(next + 10), static_cast<rlim_t>(next + 10)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        const auto result =
            ZipExtractor::Extract(archive, out, false, ZipExtractor::Limits::ForPack(60));
        const std::string text = result.ok ? "ok" : result.error;
        if (write(report[1], text.data(), text.size()) < 0) _exit(3);
        // _exit skips destructors and the test framework's own ending; a normal exit path could
        // let the child remove the temporary directory that the parent still has to check.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop below would wait for an
    // end of file that cannot come.
    close(report[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(text, "ok");
    ASSERT_EQ(Tree(out).size(), 60u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(ReadBytes(out / ("p" + std::to_string(i) + ".jpg")), "pic " + std::to_string(i));
    }
}

// A process killed at a random moment while it unpacks, again and again, leaves the pack's
// directory holding one archive's pictures whole, never a mix; the next unpacking sweeps what the
// dead process left beside it.
TEST_F(ZipExtractorTest, KilledMidWayLeavesOneWholePackAndItsLeftoversAreSwept) {
    // Moves the fixture's archive path, since Build writes there. Each picture is the tag and
    // 20000 repeats of it, 20001 bytes, so the first letter tells which archive a file came from.
    const auto build = [&](const fs::path& path, const std::string& tag) {
        archive = path;
        std::vector<Item> items;
        for (int i = 0; i < 30; ++i) {
            items.push_back(
                {"p" + std::to_string(i) + ".jpg", tag + std::string(20000, tag[0]), Kind::Stored});
        }
        Build(items);
    };
    const fs::path a = root.path() / "a.zip";
    const fs::path b = root.path() / "b.zip";
    build(a, "A");
    build(b, "B");
    ASSERT_TRUE(ZipExtractor::Extract(a, out, false).ok);
    // Whole means all 30 names, each at full length and each with the tag of the first. Which of
    // the two archives it is does not matter, as the kill may fall before or after a replacement.
    const auto whole = [&](const std::string& why) {
        const auto names = Tree(out);
        ASSERT_EQ(names.size(), 30u) << why;
        const char tag = ReadBytes(out / "p0.jpg").front();
        for (const auto& name : names) {
            const std::string bytes = ReadBytes(out / name);
            ASSERT_EQ(bytes.size(), 20001u) << why << ": " << name;
            EXPECT_EQ(bytes.front(), tag) << why << ": " << name << " from the other archive";
        }
    };
    // A fixed seed repeats the same delays on each run, though where in the child's work a kill
    // lands still depends on the machine.
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // The child replaces the pack without end, b on even rounds and a on odd ones, and
            // reports after n = 1, when both have been unpacked once. It leaves by itself only on
            // an error, with code 3 or 4.
            for (long n = 0;; ++n) {
                if (!ZipExtractor::Extract(n % 2 ? a : b, out, false).ok) _exit(3);
                if (n == 1) {
                    const char byte = 1;
                    if (write(ready[1], &byte, 1) != 1) _exit(4);
                }
            }
        }
        // With this copy closed, a child that dies before reporting makes the read below return 0
        // and fail the check, instead of blocking the test.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Between 0 and 19999 microseconds, so that the kills fall at different points of the
        // child's loop.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child removes its pid, so the next extraction can tell that the temporary
        // directory it left belongs to no living process.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        whole("after kill " + std::to_string(round));
    }
    // The last killed child may have left a temporary directory; this extraction has to remove it
    // before the root is searched for such names.
    ASSERT_TRUE(ZipExtractor::Extract(a, out, false).ok);
    whole("after a fresh unpacking");
    for (const auto& entry : fs::directory_iterator(root.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".unpack-")) << entry.path();
    }
}

}  // namespace
