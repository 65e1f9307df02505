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
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/ZipExtractor.h"
#include "support/GameTest.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// File leaves compression to libzip, while Stored keeps the bytes as they are, so that a test can
// find and change them or rely on the archive's size. Symlink and Fifo are ordinary entries whose
// Unix mode bits say otherwise.
enum class Kind { File, Stored, Directory, Symlink, Fifo };

struct Item {
    std::string name;
    std::string content;
    Kind kind = Kind::File;
};

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every name under root, relative, sorted ("out/a.jpg", "out/sub/").
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> names;
    // The iterator does not descend into linked directories, and it throws when root is missing.
    // Its order is unspecified, which is why the names are sorted before they are compared.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(e.path(), root).string();
        if (e.is_directory()) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ZipExtractorTest : public ::testing::Test {
  protected:
    // Builds the archive at `archive` with libzip.
    void Build(const std::vector<Item>& items) {
        int error = 0;
        // ZIP_TRUNCATE discards an archive already at this path, so a test can call Build several
        // times and get only the new entries.
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        for (const Item& item : items) {
            zip_int64_t index = -1;
            if (item.kind == Kind::Directory) {
                index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                // The final 0 tells libzip not to free the buffer. It borrows the item's bytes and
                // reads them in zip_close, so the items must stay alive and unchanged until then.
                zip_source_t* source =
                    zip_source_buffer(za, item.content.data(), item.content.size(), 0);
                index = zip_file_add(za, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
                // A successful add hands the source over to the archive; after a failed one it
                // still belongs to the caller.
                if (index < 0) zip_source_free(source);
            }
            ASSERT_GE(index, 0) << item.name << ": " << zip_strerror(za);
            const auto idx = static_cast<zip_uint64_t>(index);
            if (item.kind == Kind::Stored) zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
            if (item.kind == Kind::Symlink || item.kind == Kind::Fifo) {
                // Zip keeps the Unix mode in the upper 16 bits of the external attributes, hence
                // the shift. ZIP_OPSYS_UNIX marks them to be read that way.
                const mode_t type = item.kind == Kind::Symlink ? S_IFLNK : S_IFIFO;
                zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(type | 0777) << 16);
            }
        }
        // The file is written here, so errors in the entry data surface at this call. A failed
        // ASSERT returns from Build only, not from the test that called it.
        ASSERT_EQ(zip_close(za), 0);
    }

    // Replaces every occurrence of `from` in the archive's bytes (names appear in the local header
    // and in the central directory) by `to`, of the same length.
    void Patch(const std::string& from, const std::string& to) {
        // A different length would shift everything behind the name and break the offsets and
        // lengths stored in the archive.
        ASSERT_EQ(from.size(), to.size());
        std::string bytes = ReadBytes(archive);
        int count = 0;
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
            bytes.replace(at, from.size(), to);
            ++count;
        }
        ASSERT_EQ(count, 2) << "expected the name in both headers";
        WriteBytes(archive, bytes);
    }

    ZipExtractor::Result Extract(const ZipExtractor::Limits& limits = {},
                                 bool deleteArchive = false) {
        return ZipExtractor::Extract(archive, out, deleteArchive, limits);
    }

    Testing::TempDir root;
    // Both paths are computed from root while the fixture is constructed, so root has to stay
    // declared above them.
    fs::path archive = root.path() / "pack.zip";
    fs::path out = root.path() / "out";
};

TEST(ZipEntryNameTest, UnsafeNamesAreNamedWithTheirReason) {
    struct Case {
        std::string name;
        std::string why;  // empty: allowed
    };
    // The reason depends on which rule is met first: "\evil.jpg" is called an absolute path
    // although it holds a backslash, and "slug\..\pic.jpg" a backslash rather than a ".." segment.
    // Dots matter only as a whole segment, so "a..b.jpg" and "..." pass. The name with a NUL needs
    // its explicit length of 8, or the string would end at "pic".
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
        {"./pic.jpg", "a \".\" segment"},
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

TEST_F(ZipExtractorTest, GoodArchiveIsExtractedReplacingOldFiles) {
    const std::string big(200000, 'j');
    // The archive mixes compressed and stored data, and a directory that has its own entry with
    // one, "deep/er", that has none and must be created for its file.
    Build({{"pic1.jpg", "one"},
           {"pic2.jpg", big, Kind::Stored},
           {"sub/", "", Kind::Directory},
           {"sub/pic3.jpg", "three"},
           {"deep/er/pic4.jpg", "four"}});
    ASSERT_TRUE(Files::MakeDirectories(out));
    WriteBytes(out / "pic1.jpg", "old");
    const auto result = Extract({}, true);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    // Five entries but four files: the entry for "sub/" is not counted.
    EXPECT_EQ(result.filesExtracted, 4u);
    EXPECT_EQ(ReadBytes(out / "pic1.jpg"), "one");
    EXPECT_EQ(ReadBytes(out / "pic2.jpg"), big);
    EXPECT_EQ(ReadBytes(out / "sub/pic3.jpg"), "three");
    EXPECT_EQ(ReadBytes(out / "deep/er/pic4.jpg"), "four");
    // The listing starts at root rather than out, so it also shows anything left beside the
    // destination.
    EXPECT_EQ(
        Tree(root.path()),
        (std::vector<std::string>{"out/", "out/deep/", "out/deep/er/", "out/deep/er/pic4.jpg",
                                  "out/pic1.jpg", "out/pic2.jpg", "out/sub/", "out/sub/pic3.jpg"}))
        << "archive deleted, no .part left";
}

// Archives are read into memory whole up to 64 MiB; a bigger one is read from its file.
TEST_F(ZipExtractorTest, ArchiveTooBigToHoldInMemoryIsReadFromItsFile) {
    std::vector<Item> items;
    // Nine stored files of 7,500,000 bytes make 67,500,000, just over the 67,108,864 of 64 MiB,
    // while each stays below the default cap of 8 MiB for an entry. Compressed, these runs of one
    // letter would shrink far below that size.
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
    // The end record is the last 22 bytes of an archive without a comment, so cutting 30 removes
    // it entirely.
    bytes.resize(bytes.size() - 30);
    WriteBytes(archive, bytes);
    fs::remove_all(out);
    const auto refused = Extract();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "pack.zip: not a zip archive");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ZipExtractorTest, StarterArchiveWithItsPackDirectoryAndAnEmptyArchive) {
    Build({{"animals/", "", Kind::Directory}, {"animals/cat.jpg", "c"}, {"animals/dog.jpg", "d"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesExtracted, 2u);
    EXPECT_EQ(Files::List(out / "animals", ".jpg").size(), 2u);
    EXPECT_TRUE(fs::exists(archive)) << "kept when not asked to delete";

    // libzip writes no file for an empty archive; this is the end record alone.
    WriteBytes(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const auto empty = Extract();
    EXPECT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.filesExtracted, 0u);
}

TEST_F(ZipExtractorTest, HostileArchivesAreRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string error;  // expected inside the error text
        ZipExtractor::Limits limits = {};
    };
    // Tight caps let tiny archives break one rule at a time. Three entries of 1000 bytes each just
    // meet the entry cap, for example, but their 3000 bytes exceed the total of 2500.
    ZipExtractor::Limits small;
    small.maxEntries = 5;
    small.maxEntryBytes = 1000;
    small.maxTotalBytes = 2500;
    small.maxRatio = 10000;  // these runs of one letter pack far better than pictures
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
             // Followed in order, the link would point "dir" at the test's root and the second
             // entry would be written there, outside the destination.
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
             Build({{"same.jpg", "1"}, {"samX.jpg", "2"}});
             // libzip will not add a second entry under a name already present, so the two names
             // are made equal afterwards.
             Patch("samX.jpg", "same.jpg");
         },
         "pack.zip: two entries have the same name"},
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
             Build({{"good.jpg", "fine", Kind::Stored},
                    {"bad.jpg", std::string(300, 'A') + "MARK" + std::string(300, 'A'),
                     Kind::Stored}});
             std::string bytes = ReadBytes(archive);
             // The checksum in the headers still belongs to the old byte, and the length is
             // unchanged, so the archive opens normally and the damage shows only when this
             // entry's data is read. The marker can be found because the entry is stored.
             bytes[bytes.find("MARK")] = 'N';
             WriteBytes(archive, bytes);
         },
         "entry \"bad.jpg\": CRC error"},
        {"truncated archive",
         [&] {
             Build({{"a.jpg", std::string(5000, 'a'), Kind::Stored}});
             std::string bytes = ReadBytes(archive);
             WriteBytes(archive, bytes.substr(0, bytes.size() / 2));
         },
         "pack.zip: not a zip archive"},
        {"not a zip at all", [&] { WriteBytes(archive, "<html>502 Bad Gateway</html>"); },
         "pack.zip: not a zip archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with neither destination nor archive, so the listing below shows what
        // this case alone left behind.
        fs::remove_all(out);
        fs::remove(archive);
        c.build();
        // An ASSERT that fails inside Build or Patch leaves only that function; without this check
        // the loop would go on with a broken archive.
        if (HasFatalFailure()) return;
        const auto result = Extract(c.limits);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesExtracted, 0u);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"pack.zip"}))
            << "nothing new, no .part, no directory";
        // The listing covers only the temporary root, so the target of the absolute-path case
        // needs a check of its own.
        EXPECT_FALSE(fs::exists("/tmp/evil.jpg"));
    }
}

TEST_F(ZipExtractorTest, RefusedArchiveLeavesExistingPicturesAloneAndIsDeletedWhenAsked) {
    // The acceptable entry comes first and has the name of an existing picture, so writing entries
    // straight into place would overwrite it before the second one is refused.
    Build({{"pic1.jpg", "new"}, {"../evil.jpg", "e"}});
    ASSERT_TRUE(Files::MakeDirectories(out));
    WriteBytes(out / "pic1.jpg", "old");
    const auto result = Extract({}, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ReadBytes(out / "pic1.jpg"), "old");
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/pic1.jpg"}));
}

TEST_F(ZipExtractorTest, MissingArchiveIsAnError) {
    const auto result = Extract();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "pack.zip: cannot open the archive");
}

// ---- Faults a review reproduced, each with its regression case ----

TEST_F(ZipExtractorTest, EntryNamedLikeAnotherEntrysTemporaryFileKeepsBothFiles) {
    // If "a" were first written as "a.part" in the same directory, it would overwrite the entry
    // that really has this name.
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
    // No entry in the new archive has this name, so its absence afterwards shows that the old
    // directory is replaced, not merged.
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
    // The first link is a directory on the path to an entry, the second sits where a picture
    // itself goes. The second one's target does not exist, so writing through it would create a
    // file in the outside directory, which must stay empty.
    fs::create_directory_symlink(outside, out / "sub");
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
    // The lengths are 252 and 255 bytes with the extension. The limit of 255 counts one segment,
    // not the path: "sub/" and the longer name make 259 bytes and are accepted.
    const std::string name252 = std::string(248, 'n') + ".jpg";
    const std::string name255 = std::string(251, 'n') + ".jpg";
    Build({{name252, "252"}, {"sub/" + name255, "255"}});
    const auto result = Extract();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(out / name252), "252");
    EXPECT_EQ(ReadBytes(out / "sub" / name255), "255");

    fs::remove_all(out);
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
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"caf\xC3\xA9.jpg", "\xE3\x81\x8D.jpg"}));

    // A Latin-1 name carries no UTF-8 flag; libzip would read it as CP437 and write "caf\u0398".
    fs::remove_all(out);
    Build({{"good.jpg", "g"}, {"cafX.jpg", "latin-1"}});
    // One byte replaces one byte, so the length rule of Patch holds. 0xE9 would open a three-byte
    // UTF-8 sequence, but a dot follows, so the name is malformed.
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
    // The accepted names hold a two-byte and a four-byte character. Each refused one breaks a
    // different rule of the encoding, so a check that only counted continuation bytes would let
    // some of them through.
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
    // The cap for 30 comes to 76 entries, and the first two cases stand on either side of it.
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
    // One byte more than the default entry cap, 8,388,609 in all. The bytes come from a fixed
    // seed, so they are the same in every run; the unsigned arithmetic wraps at 32 bits by
    // definition.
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
             // Dropping one byte brings the entry to exactly 8,388,608, which is still allowed.
             Build({{"big.jpg", noise.substr(1), Kind::Stored}});
         },
         ""},
        {"a zip bomb",
         [&] {
             // A mebibyte of zeros deflates to roughly a kilobyte, about a thousand times smaller,
             // yet its size alone is well within the entry cap.
             Build({{"zeros.jpg", std::string(1 << 20, '\0')}});
         },
         "entry \"zeros.jpg\" refused: it unpacks to more than 100 times its packed size"},
        {"text that packs well but not that well",
         [&] {
             // To exceed 100 times, these 200 bytes would have to pack into fewer than two, which
             // deflate cannot do.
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

TEST_F(ZipExtractorTest, StarterArchiveFillsItsPackDirectoryOnly) {
    const fs::path data = root.path() / "data";
    ASSERT_TRUE(Files::MakeDirectories(data / "animals"));
    WriteBytes(data / "animals" / "old.jpg", "old");
    WriteBytes(data / "user.json", "{}");
    Build({{"animals/", "", Kind::Directory}, {"animals/cat.jpg", "c"}, {"animals/dog.jpg", "d"}});
    // The last argument names the directory inside the archive that maps onto the destination:
    // "animals/cat.jpg" lands in data/animals/cat.jpg, not one "animals" deeper. The old picture
    // goes, while user.json beside the pack stays.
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
    // "animalsX/cat.jpg" starts with the same letters as the pack directory, so comparing without
    // the slash would accept it. The archive is refused even when an earlier entry was inside, and
    // the two pictures from the first unpacking remain.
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
    // The damaged entry comes second, and its fault appears only while its data is read, when the
    // first picture may already be unpacked. The old a.jpg must survive even so.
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
    // The number in the directory's name is the process id of the run that made it, and the sweep
    // goes by whether that process is alive. The inner directory makes the dead one non-empty, so
    // removing it has to be recursive.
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
    job->Wait();
    ASSERT_TRUE(job->IsDone());
    EXPECT_TRUE(job->Outcome().ok) << job->Outcome().error;
    EXPECT_EQ(job->Outcome().filesExtracted, 2u);
    EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"out/", "out/a.jpg", "out/b.jpg"}));

    // A job let go while it runs still ends before its result goes.
    fs::remove_all(out);
    Build({{"c.jpg", "c"}});
    // Nothing waits here explicitly, yet the next line expects the file, so destroying the job has
    // to block until the extraction has finished.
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
    // The descriptor limit applies to a whole process, so it is lowered in a child to leave the
    // test runner alone. The child's failures would not reach the runner's results, so it sends
    // its outcome through the pipe as text.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // Room for about ten more descriptors than are open now.
        const int next = dup(report[1]);
        // dup returns the lowest free descriptor, and closing it frees that number again. The
        // limit is one above the highest number allowed, so next + 10 leaves the numbers from next
        // to next + 9, far fewer than the 60 files.
        close(next);
        const rlimit limit{static_cast<rlim_t>(next + 10), static_cast<rlim_t>(next + 10)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        const auto result =
            ZipExtractor::Extract(archive, out, false, ZipExtractor::Limits::ForPack(60));
        const std::string text = result.ok ? "ok" : result.error;
        if (write(report[1], text.data(), text.size()) < 0) _exit(3);
        // _exit skips destructors and exit handlers. A normal return would run the rest of the
        // test and the fixture's cleanup a second time, in the child, on the directory the parent
        // still has to inspect.
        _exit(0);
    }
    // The parent must give up its copy of the write end, or the read loop below would never see
    // the end of the data.
    close(report[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Status 2 means the limit could not be set and 3 that the report could not be written; a
    // refused extraction still exits with 0 and shows up in the text.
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
    // Build writes to the archive member, so that is pointed at the wanted path first. Each
    // picture is the tag plus 20,000 copies of its letter, 20,001 bytes, and its first byte tells
    // which archive it came from.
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
    // A complete pack has to be in place before the first kill, so that there is a whole one to
    // find at any moment after it.
    ASSERT_TRUE(ZipExtractor::Extract(a, out, false).ok);
    // The first byte of p0.jpg decides which archive is expected, and the other pictures must
    // agree with it. Either archive is acceptable, since the kill may fall before or after the
    // switch.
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
    // The fixed seed repeats the same delays, though where in the unpacking each kill falls still
    // depends on the machine.
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // The child alternates between the archives, b for even rounds and a for odd, until it
            // is killed. It reports once after round 1, when each has been unpacked once, so the
            // kill falls in a later replacement.
            for (long n = 0;; ++n) {
                if (!ZipExtractor::Extract(n % 2 ? a : b, out, false).ok) _exit(3);
                if (n == 1) {
                    const char byte = 1;
                    if (write(ready[1], &byte, 1) != 1) _exit(4);
                }
            }
        }
        // With the parent's write end closed, a child that dies early makes the read return 0 and
        // fail the check instead of blocking forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // The delay is below 20 milliseconds, so the kills are spread over different stages of the
        // work.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        whole("after kill " + std::to_string(round));
    }
    ASSERT_TRUE(ZipExtractor::Extract(a, out, false).ok);
    whole("after a fresh unpacking");
    // Leftovers of the killed children are allowed between rounds; only after the complete run
    // above must they be gone.
    for (const auto& entry : fs::directory_iterator(root.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".unpack-")) << entry.path();
    }
}

}  // namespace
