/*
 * Checks the file store against a real temporary directory: atomic writes, reads, listing,
 * deletion, directory creation, and the choice of data and assets directories. The fixture plants
 * files with plain streams, calls Files, then compares three things: the result, the names left in
 * the directory, and the lines captured from the log. Failed writes are provoked through the
 * system itself, by a size limit or a locked directory, and must leave the old content and no
 * temporary file. Guards and explicit restores undo changes to the process's environment, limits
 * and working directory, since later tests share them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/loop/Log.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

namespace Platform {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the pointer getenv returns may no longer hold the
        // old value after setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard() {
        // A variable that was unset is unset again rather than set to an empty string; code can
        // tell the two apart.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr); }

    fs::path At(const std::string& name) const { return dir_.path() / name; }

    // Bypasses Files, so a test's starting state does not depend on the code it tests. The
    // temporary stream is flushed and closed at the end of the statement, before the caller goes
    // on.
    void WriteRaw(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Every name in dir_, hidden ones included, so a stray temporary file shows.
    std::vector<std::string> Names(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no set order, so they are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    Testing::TempDir dir_;
    LogCapture log_;
};

TEST_F(FilesTest, WriteAtomicStoresExactBytesAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The binary case passes its length of 6 because the literal would otherwise stop at the NUL
    // after one character. The last one, 2 << 20, is 2,097,152 bytes.
    const Case cases[] = {
        {"empty", ""},
        {"json", "{\"coins\":50,\"name\":\"Ann\"}\n"},
        {"binary with NUL", std::string("a\0b\xff\r\n", 6)},
        {"two MiB", std::string(2 << 20, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, so from the second on the write replaces an existing
        // file, and the single name left shows that no temporary file stayed beside it.
        const fs::path path = At("user.json");
        ASSERT_TRUE(Files::WriteAtomic(path, c.bytes));
        EXPECT_EQ(Files::ReadAll(path), c.bytes);
        EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"user.json"});
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(FilesTest, WriteAtomicIntoMissingDirectoryFailsAndSaysWhy) {
    const fs::path path = At("missing") / "user.json";
    EXPECT_FALSE(Files::WriteAtomic(path, "x"));
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot write " + path.string() +
                                                     ": create temporary file: No such file or "
                                                     "directory"});
}

TEST_F(FilesTest, WriteAtomicOverADirectoryKeepsTheDirectory) {
    const fs::path path = At("QuizPack.json");
    fs::create_directory(path);
    // A file inside shows that the directory was neither emptied nor replaced. The write gets as
    // far as the rename, which the system refuses for a file over a directory, and the temporary
    // file must then be removed.
    WriteRaw(path / "inside", "kept");
    EXPECT_FALSE(Files::WriteAtomic(path, "new"));
    EXPECT_TRUE(Files::IsDirectory(path));
    EXPECT_EQ(Files::ReadAll(path / "inside"), "kept");
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"QuizPack.json"});
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot write " + path.string() +
                                                     ": rename: Is a directory"});
}

TEST_F(FilesTest, WriteAtomicFailingMidWriteKeepsOldContent) {
    const fs::path path = At("StoreData.json");
    WriteRaw(path, "old content");
    // A file size limit makes write() fail part way, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so an ordinary user may raise the soft
    // limit again afterwards.
    small.rlim_cur = 1024;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // write() return the error "File too large" instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB against a limit of 1 KiB: the start of the data fits, and the failure comes with part
    // of the temporary file written.
    const bool written = Files::WriteAtomic(path, std::string(64 * 1024, 'n'));
    // Limit and handler go back before the checks, because the limit holds for any file this
    // process writes, test output included.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Files::ReadAll(path), "old content");
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"StoreData.json"});
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot write " + path.string() +
                                                     ": write: File too large"});
}

// Makes a directory refuse new entries: by its mode for an ordinary user, by the immutable flag
// for root (whom the mode does not stop).
class LockedDir {
  public:
    // Tries the mode first and checks whether it worked; only if writing is still allowed, as for
    // root, does it set the immutable flag. Each way gives a different system error, kept in
    // reason_ for the test to expect in the log.
    explicit LockedDir(const fs::path& dir) : dir_(dir) {
        ::chmod(dir.c_str(), 0555);
        if (::access(dir.c_str(), W_OK) != 0) {
            reason_ = "Permission denied";
            return;
        }
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The current flags are read first, so that only the immutable bit changes. A file system
        // without such flags, or a process without the privilege, fails here and leaves reason_
        // empty.
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            if (::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0) reason_ = "Operation not permitted";
        }
    }
    ~LockedDir() {
        if (fd_ >= 0) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                // The flag must go before the mode is restored: an immutable directory refuses
                // chmod too, and nothing in it could be deleted afterwards.
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        }
        ::chmod(dir_.c_str(), 0755);
    }
    // A copy would close the same descriptor twice and unlock the directory while the other guard
    // still counts on it.
    LockedDir(const LockedDir&) = delete;
    LockedDir& operator=(const LockedDir&) = delete;
    // The error text a refused create gives, or empty when the directory could not be locked.
    const std::string& Reason() const { return reason_; }

  private:
    fs::path dir_;
    // Stays -1 when the mode alone was enough, which tells the destructor that there is no flag to
    // clear.
    int fd_ = -1;
    std::string reason_;
};

TEST_F(FilesTest, WriteAtomicInUnwritableDirectoryKeepsOldContent) {
    const fs::path dir = At("locked");
    fs::create_directory(dir);
    const fs::path path = dir / "user.json";
    WriteRaw(path, "{\"coins\":10}");
    std::string reason;
    bool written = true;
    {
        // Scoped so that the directory is unlocked before the checks and the clean-up. The skip on
        // the next line returns from the test, and the destructor still runs.
        LockedDir lock(dir);
        if (lock.Reason().empty()) GTEST_SKIP() << "cannot make a directory unwritable here";
        reason = lock.Reason();
        written = Files::WriteAtomic(path, "{\"coins\":99}");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Files::ReadAll(path), "{\"coins\":10}");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"user.json"});
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot write " + path.string() +
                                                     ": create temporary file: " + reason});
}

TEST_F(FilesTest, WriteAtomicWithoutFileNameFails) {
    // Appending an empty name leaves a path that ends in a separator, so its file name is empty
    // and there is nothing to write to.
    const fs::path path = dir_.path() / "";
    EXPECT_FALSE(Files::WriteAtomic(path, "x"));
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot write " + path.string() +
                                                     ": no file name: Invalid argument"});
}

// A missing file is an ordinary answer and is not logged, even if its parent directories are
// missing too; the directory in the next test is an error and is.
TEST_F(FilesTest, ReadAllOfMissingFileIsEmptyAndQuiet) {
    EXPECT_EQ(Files::ReadAll(At("nothing.json")), std::nullopt);
    EXPECT_EQ(Files::ReadAll(At("no") / "such" / "file"), std::nullopt);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(FilesTest, ReadAllOfDirectoryIsEmptyAndLogged) {
    EXPECT_EQ(Files::ReadAll(dir_.path()), std::nullopt);
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Files: cannot read " + dir_.path().string() +
                                                     ": not a regular file"});
}

TEST_F(FilesTest, ListGivesRegularFilesWithTheEndingSortedByName) {
    for (const char* name :
         {"b.json", "a.json", "Z.json", "c.jpg", ".hidden.json", "json", "a.json.bak"}) {
        WriteRaw(At(name), name);
    }
    fs::create_directory(At("sub.json"));
    WriteRaw(At("sub.json") / "inner.json", "not listed");

    struct Case {
        std::string ending;
        std::vector<std::string> names;
    };
    // The order is by byte value: '.' comes before 'Z', and 'Z' before 'a'. The file "json" lacks
    // the dot and "a.json.bak" ends otherwise, so ".json" selects neither, while an empty ending
    // selects every regular file. The directory sub.json is left out in each case and not
    // searched.
    const Case cases[] = {
        {".json", {".hidden.json", "Z.json", "a.json", "b.json"}},
        {".jpg", {"c.jpg"}},
        {".png", {}},
        {"", {".hidden.json", "Z.json", "a.json", "a.json.bak", "b.json", "c.jpg", "json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ending \"" + c.ending + "\"");
        std::vector<std::string> names;
        for (const fs::path& path : Files::List(dir_.path(), c.ending)) {
            EXPECT_EQ(path.parent_path(), dir_.path());
            names.push_back(path.filename().string());
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(FilesTest, ListOfMissingDirectoryIsEmptyAndQuiet) {
    EXPECT_TRUE(Files::List(At("missing"), ".json").empty());
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(FilesTest, DeleteRemovesFilesOnly) {
    WriteRaw(At("user.json"), "x");
    EXPECT_TRUE(Files::Delete(At("user.json")));
    EXPECT_FALSE(Files::Exists(At("user.json")));
    // Deleting what is already gone returns false but logs nothing, unlike the directory below,
    // which is refused with an error.
    EXPECT_FALSE(Files::Delete(At("user.json")));
    EXPECT_TRUE(log_.Lines().empty());

    fs::create_directory(At("DownloadFile"));
    EXPECT_FALSE(Files::Delete(At("DownloadFile")));
    EXPECT_TRUE(Files::IsDirectory(At("DownloadFile")));
    EXPECT_EQ(log_.Texts(),
              std::vector<std::string>{"Files: cannot delete " + At("DownloadFile").string() +
                                       ": Is a directory"});
}

TEST_F(FilesTest, MakeDirectoriesCreatesNestedAndRefusesAFileInTheWay) {
    const fs::path nested = At("a") / "b" / "c";
    EXPECT_TRUE(Files::MakeDirectories(nested));
    EXPECT_TRUE(Files::IsDirectory(nested));
    // Asking for a directory that already exists counts as success.
    EXPECT_TRUE(Files::MakeDirectories(nested));
    EXPECT_TRUE(log_.Lines().empty());

    WriteRaw(At("file"), "x");
    EXPECT_FALSE(Files::MakeDirectories(At("file") / "sub"));
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);
    // Only the beginning is compared; the system's reason after the colon is left open.
    EXPECT_TRUE(log_.Lines()[0].text.starts_with("Files: cannot create directory " +
                                                 (At("file") / "sub").string() + ": "));
}

TEST_F(FilesTest, SetDataDirCreatesTheDirectory) {
    // Neither level exists yet, so both have to be created.
    const fs::path data = At("data") / "marlowen";
    Files::SetDataDir(data);
    EXPECT_EQ(Files::DataDir(), data);
    EXPECT_TRUE(Files::IsDirectory(data));
}

TEST_F(FilesTest, DefaultDataDirFollowsXdgThenHome) {
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset, and the path under HOME is used. These
    // directories need not exist, since only the computed path is compared.
    const Case cases[] = {
        {"XDG_DATA_HOME set", "/xdg/data", "/home/ann", "/xdg/data/marlowen"},
        {"XDG_DATA_HOME empty", "", "/home/ann", "/home/ann/.local/share/marlowen"},
        {"XDG_DATA_HOME unset", nullptr, "/home/ann", "/home/ann/.local/share/marlowen"},
        {"XDG_DATA_HOME relative is ignored", "rel/data", "/home/ann",
         "/home/ann/.local/share/marlowen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both guards end with each round, so no case inherits the variables of the one before.
        EnvGuard xdg("XDG_DATA_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataDir(), c.expected);
    }
}

TEST_F(FilesTest, FindAssetsDirSearchesUpFromTheExecutableThenTheSourceDir) {
    // root/repo/assets, root/repo/build/debug/tests (the executable), root/source/assets,
    // root/deep/1/2/3/4/5 with root/deep/assets as a decoy five levels up.
    const fs::path root = dir_.path();
    fs::create_directories(root / "repo" / "assets");
    fs::create_directories(root / "repo" / "build" / "debug" / "tests");
    fs::create_directories(root / "source" / "assets");
    // Deep enough that four levels up stays inside root, whatever lies above it on this machine.
    const fs::path deep = root / "deep" / "1" / "2" / "3" / "4" / "5";
    fs::create_directories(deep);
    fs::create_directories(root / "deep" / "assets");

    struct Case {
        const char* name;
        fs::path exeDir;
        std::optional<std::string> sourceDir;
        fs::path expected;
    };
    // From tests the way up is debug, build, repo: three levels. From deep, the fourth level up is
    // the directory "1" and the decoy's parent is the fifth, so the search must stop before
    // finding it.
    const Case cases[] = {
        {"three levels up", root / "repo" / "build" / "debug" / "tests", std::nullopt,
         root / "repo" / "assets"},
        {"one level up", root / "repo" / "build", std::nullopt, root / "repo" / "assets"},
        {"beyond four levels falls back to the source dir", deep, (root / "source").string(),
         root / "source" / "assets"},
        {"up the tree wins over the source dir", root / "repo" / "build",
         (root / "source").string(), root / "repo" / "assets"},
        {"nothing found gives ./assets", deep, std::nullopt, deep / "assets"},
    };
    const fs::path oldCwd = fs::current_path();
    // The last case falls back to the working directory, so it is set to a known place that has no
    // assets directory of its own.
    fs::current_path(deep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a source directory the variable is removed, so one set in the developer's own
        // environment cannot change the result.
        EnvGuard source("MARLOWEN_SOURCE_DIR", c.sourceDir ? c.sourceDir->c_str() : nullptr);
        EXPECT_EQ(Files::FindAssetsDir(c.exeDir), c.expected);
    }
    // Left before the fixture removes the temporary tree, so that later tests do not run in a
    // deleted directory.
    fs::current_path(oldCwd);
}

}  // namespace
}  // namespace Platform
