/*
 * Checks the key-value store behind Prefs against real SQLite files in a temporary directory.
 * Prefs has one current store at a time, shared by all callers, so the fixture opens it before
 * each test and closes it afterwards. Tests close and reopen it to tell what reached the file from
 * what was only held in memory. A log capture runs alongside: several tests end by expecting no
 * lines, while the failure tests compare the messages. One test reads through a second connection,
 * and another rewrites the file's bytes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/loop/Log.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"

namespace Platform {
namespace {

namespace fs = std::filesystem;

// Member order matters: path_ is built from dir_, and log_ exists before SetUp runs, so it is in
// place for the first Open. TearDown closes the store while dir_ still exists.
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the variable's presence counts; set to an empty value it still turns the echo on.
        Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr);
        ASSERT_TRUE(Prefs::Open(path_));
    }
    void TearDown() override { Prefs::Close(); }

    // A failed ASSERT_TRUE leaves only this helper, so the calling test carries on and its later
    // checks fail too.
    void Reopen() {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(path_));
    }

    // The first column of the first row of sql, read by a second connection of our own.
    std::string QueryOutside(const char* sql) {
        sqlite3* db = nullptr;
        // This value also comes back when opening or preparing fails, so a mistake in sql shows up
        // as a missing row.
        std::string value = "<no row>";
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                // The text belongs to the statement and is gone after sqlite3_finalize, so it is
                // copied into value first. SQLite converts a stored integer to text here, which is
                // why a test can expect "1".
                const auto* text = sqlite3_column_text(statement, 0);
                value = text ? reinterpret_cast<const char*>(text) : "<null>";
            }
            sqlite3_finalize(statement);
        }
        // SQLite may hand out a handle even when opening fails, so the close is outside the if;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return value;
    }

    Testing::TempDir dir_;
    std::string path_ = (dir_.path() / "prefs.db").string();
    LogCapture log_;
};

TEST_F(PrefsTest, IntsRoundTripAcrossReopen) {
    // The default used below, 7, is not among these values, so a lost write cannot pass for a
    // correct read.
    const int values[] = {0, 1, -1, 15, INT_MAX, INT_MIN};
    for (int value : values) {
        SCOPED_TRACE(value);
        Prefs::SetInt("ShowRateScore", value);
        EXPECT_EQ(Prefs::GetInt("ShowRateScore", 7), value);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("ShowRateScore", 7), value);
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsTest, StringsRoundTripAcrossReopen) {
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"empty", ""},
        {"digits", "1718841600"},
        {"unicode", "Zo\xc3\xab \xf0\x9f\xa7\xa9"},
        {"quotes", "it's \"quoted\""},
        {"SQL", "x'); DROP TABLE prefs; --"},
        {"embedded NUL", std::string("a\0b", 3)},
        {"100 KB", std::string(100 * 1000, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::SetString("userID", c.value);
        EXPECT_EQ(Prefs::GetString("userID", "default"), c.value);
        Reopen();
        EXPECT_EQ(Prefs::GetString("userID", "default"), c.value);
    }
    EXPECT_TRUE(log_.Lines().empty());
}

// Writes every key before reading one back, so two keys that were folded together would show as an
// overwritten number. Values run from 100 to 113, clear of the default 0.
TEST_F(PrefsTest, KeysWithQuotesAndSqlMetacharactersAreDistinct) {
    const std::vector<std::string> keys = {
        "a'b",
        "a''b",
        "\"",
        "%",
        "_",
        "*",
        "a%",
        "key'); DROP TABLE prefs; --",
        "InAppCoins5",
        "InAppCoins",
        "",
        std::string("nul\0x", 5),
        std::string("nul\0y", 5),
        "ключ",
    };
    for (size_t i = 0; i < keys.size(); ++i) Prefs::SetInt(keys[i], static_cast<int>(i) + 100);
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("key #" + std::to_string(i));
        EXPECT_TRUE(Prefs::HasKey(keys[i]));
        EXPECT_EQ(Prefs::GetInt(keys[i]), static_cast<int>(i) + 100);
    }
    // "ab" would exist if quotes were dropped from "a'b", and "nul" if keys were cut at their
    // first NUL.
    EXPECT_FALSE(Prefs::HasKey("ab"));
    EXPECT_FALSE(Prefs::HasKey("nul"));
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsTest, MissingKeysGiveTheDefaults) {
    EXPECT_EQ(Prefs::GetInt("AppOpen"), 0);
    EXPECT_EQ(Prefs::GetInt("AppOpen", -3), -3);
    EXPECT_EQ(Prefs::GetString("PlayDate"), "");
    EXPECT_EQ(Prefs::GetString("PlayDate", "none"), "none");
    // The reads above must not have stored their defaults under the key.
    EXPECT_FALSE(Prefs::HasKey("AppOpen"));
}

// A key holds one value of one type. The string "12" is not parsed as a number, and the later
// SetInt replaces it, so the string read falls back to its default.
TEST_F(PrefsTest, IntsAndStringsDoNotReadAsEachOther) {
    Prefs::SetString("k", "12");
    EXPECT_EQ(Prefs::GetInt("k", 7), 7);
    EXPECT_EQ(Prefs::GetString("k"), "12");

    Prefs::SetInt("k", 5);
    EXPECT_EQ(Prefs::GetString("k", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("k"), 5);
    EXPECT_TRUE(Prefs::HasKey("k"));
}

TEST_F(PrefsTest, EverySetIsCommittedAtOnceInAWalStore) {
    Prefs::SetInt("AppOpen", 1);
    // Another connection sees the value while ours is still open: nothing waits in a transaction.
    EXPECT_EQ(QueryOutside("SELECT value FROM prefs WHERE key = 'AppOpen'"), "1");
    // SQLite records WAL mode in the database file, so a connection that never set it still
    // reports it.
    EXPECT_EQ(QueryOutside("PRAGMA journal_mode"), "wal");
    Prefs::SetString("PlayDate", "20240501");
    EXPECT_EQ(QueryOutside("SELECT value FROM prefs WHERE key = 'PlayDate'"), "20240501");
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAll) {
    Prefs::SetInt("a", 1);
    Prefs::SetString("b", "two");
    Prefs::SetInt("c", 3);
    Prefs::DeleteKey("a");
    // Deleting an absent key must be silent; the empty log at the end depends on it.
    Prefs::DeleteKey("never written");
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetString("b"), "two");
    Prefs::DeleteAll();
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_FALSE(Prefs::HasKey("c"));
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsTest, OpenSwitchesToAnotherStore) {
    Prefs::SetInt("RewardDay", 4);
    const std::string other = (dir_.path() / "other.db").string();
    // Open is called with the first store still open and has to replace it; the 4 and the 9 must
    // stay in their own files.
    ASSERT_TRUE(Prefs::Open(other));
    EXPECT_EQ(Prefs::GetInt("RewardDay"), 0);
    Prefs::SetInt("RewardDay", 9);
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("RewardDay"), 4);
}

TEST_F(PrefsTest, WithoutAStoreGetsGiveDefaultsAndSetsWarnOnce) {
    Prefs::SetInt("kept", 1);
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetInt("kept", 5), 5);
    EXPECT_EQ(Prefs::GetString("kept", "d"), "d");
    EXPECT_FALSE(Prefs::HasKey("kept"));
    Prefs::SetInt("lost", 1);
    Prefs::SetString("lost", "x");
    Prefs::DeleteKey("kept");
    Prefs::DeleteAll();
    // Four changes were tried after the Close, yet one line is expected; the reads add none.
    const std::vector<std::string> once = {"Prefs: no store is open; changes are not kept"};
    EXPECT_EQ(log_.Texts(), once);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);

    ASSERT_TRUE(Prefs::Open(path_));
    // The delete calls made without a store must not be replayed on the file when it opens again.
    EXPECT_EQ(Prefs::GetInt("kept"), 1);
    EXPECT_FALSE(Prefs::HasKey("lost"));

    // A new stretch without a store is worth a new line.
    Prefs::Close();
    Prefs::SetInt("lost", 2);
    // The log was not cleared, so two means the first warning plus one for this stretch.
    EXPECT_EQ(log_.Texts().size(), 2u);
}

TEST_F(PrefsTest, OpenFailuresLeaveNoStoreAndSayWhy) {
    const fs::path directory = dir_.path() / "dir.db";
    fs::create_directory(directory);

    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"missing directory", (dir_.path() / "missing" / "prefs.db").string(),
         "unable to open database file"},
        {"a directory", directory.string(), "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        // In the first case the store from SetUp is still open, so this also shows that a failed
        // Open drops the previous store.
        EXPECT_FALSE(Prefs::Open(c.path));
        EXPECT_FALSE(Prefs::IsOpen());
        EXPECT_EQ(log_.Texts(),
                  std::vector<std::string>{"Prefs: cannot open " + c.path + ": " + c.reason});
        EXPECT_EQ(Prefs::GetInt("x", 3), 3);
    }
    EXPECT_TRUE(fs::is_directory(directory)) << "nothing that is not a damaged store is moved";
}

// The bytes of a file, or "<missing>".
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PrefsTest, ADamagedStoreIsMovedAsideAndAFreshOneOpened) {
    // A store of several pages, then damaged in two ways: overwritten whole, and a page in the
    // middle of the table scribbled over.
    for (int i = 0; i < 400; ++i) Prefs::SetString("key" + std::to_string(i), std::string(40, 'v'));
    // Closing the last connection makes SQLite move the write-ahead log into the main file, so the
    // bytes read next are the complete store.
    Prefs::Close();
    const std::string good = Bytes(path_);
    // More than four pages of 4096 bytes guarantees that the third page, bytes 8192 to 12287,
    // exists and is not the last. The first page with the file header stays intact, so the header
    // alone cannot reveal this damage.
    ASSERT_GT(good.size(), 4u * 4096);
    std::string scribbled = good;
    for (std::size_t i = 2 * 4096; i < 3 * 4096; ++i) scribbled[i] = static_cast<char>(i * 7);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a database", std::string(4096, 'G')},
        {"a page scribbled over", scribbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its fresh store open, and the file must not be rewritten under
        // an open connection.
        Prefs::Close();
        // Removes the copy left by the previous case so that it cannot satisfy the check below; a
        // missing file is no error here.
        fs::remove(path_ + ".broken");
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before Open reads it.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.bytes;
        log_.Clear();
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_EQ(Bytes(path_ + ".broken"), c.bytes) << "kept for a look later";
        ASSERT_EQ(log_.Texts().size(), 1u);
        // rfind with position 0 tests for a prefix. The reason in the parentheses is left
        // unchecked, only the text on either side of it.
        EXPECT_EQ(log_.Texts()[0].rfind("Prefs: " + path_ + " is damaged (", 0), 0u)
            << log_.Texts()[0];
        EXPECT_NE(log_.Texts()[0].find("); kept as " + path_ + ".broken, a fresh store opened"),
                  std::string::npos)
            << log_.Texts()[0];
        EXPECT_FALSE(Prefs::HasKey("key0")) << "a fresh store";
        Prefs::SetInt("AppOpen", 1);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("AppOpen"), 1) << "the fresh store keeps what is written";
    }
}

}  // namespace
}  // namespace Platform
