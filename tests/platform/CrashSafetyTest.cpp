// A process killed at a random moment while it saves must leave a whole JSON file and a
// preference store that opens, with values that agree with the order in which they were written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/loop/Log.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"
#include "support/GameTest.h"

namespace Platform {
namespace {

namespace fs = std::filesystem;

// The pad's length and letter both follow n, so a file mixing two writes, or cut short, cannot
// pass for the document of any single n.
std::string Pad(long n) {
    return std::string(static_cast<size_t>(1000 + (n * 7919) % 3000),
                       static_cast<char>('a' + n % 26));
}

std::string Document(long n) {
    nlohmann::ordered_json doc;
    doc["n"] = n;
    doc["pad"] = Pad(n);
    return doc.dump();
}

// One save step per n, in the order the game saves: the file, then the int, then the string.
// After its second whole step the child says so on `ready`, so the parent's kill always lands
// after the store has moved on, however slowly a loaded machine lets the child run.
[[noreturn]] void SaveForever(const fs::path& file, const std::string& prefs, long first,
                              int ready) {
    if (!Prefs::Open(prefs)) _exit(3);
    for (long n = first;; ++n) {
        if (!Files::WriteAtomic(file, Document(n))) _exit(4);
        Prefs::SetInt("counter", static_cast<int>(n));
        Prefs::SetString("text", "value-" + std::to_string(n));
        if (n == first + 1) {
            const char byte = 1;
            if (write(ready, &byte, 1) != 1) _exit(5);
            close(ready);
        }
    }
}

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

TEST(CrashSafetyTest, KilledWhileSavingLeavesWholeFileAndConsistentPrefs) {
    Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr);
    Testing::TempDir dir;
    const fs::path file = dir.path() / "user.json";
    const std::string prefs = (dir.path() / "prefs.db").string();
    Prefs::Close();  // a connection must never cross fork()

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pauseMs(1, 30);

    long lastN = 0;  // the file's n after the previous kill; 0 while there is no file
    int midStep = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Restart at the file's n, not after it: the step the last kill cut short is finished
        // first, as the game would on its next save, so the invariant below holds from any state.
        const long first = std::max(lastN, 1L);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForever(file, prefs, first, ready[1]);
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        ASSERT_TRUE(started) << "the child stopped before saving";

        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, status " << status;

        ASSERT_TRUE(Prefs::Open(prefs));
        const int counter = Prefs::HasKey("counter") ? Prefs::GetInt("counter", -1) : 0;
        const std::string text = Prefs::HasKey("text") ? Prefs::GetString("text") : "value-0";
        Prefs::Close();

        const std::optional<std::string> bytes = Files::ReadAll(file);
        long n = 0;
        if (bytes) {
            const auto doc = nlohmann::json::parse(*bytes, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << "torn file of " << bytes->size() << " bytes";
            ASSERT_TRUE(doc.contains("n") && doc["n"].is_number_integer()) << *bytes;
            n = doc["n"].get<long>();
            ASSERT_EQ(doc["pad"], Pad(n)) << "file of n=" << n << " carries another write's pad";
        }
        ASSERT_GE(n, lastN) << "a completed write was lost";

        // The child writes file n, then counter n, then text n, each step durable before the
        // next starts. A kill falls before one of them, so with n the file's number the store
        // holds exactly one of: (counter, text) = (n-1, n-1), (n, n-1) or (n, n). A missing key
        // reads as 0, which is n-1 for the first document.
        const std::string previous = "value-" + std::to_string(n - 1);
        const std::string current = "value-" + std::to_string(n);
        const bool consistent = (counter == n - 1 && text == previous) ||
                                (counter == n && text == previous) ||
                                (counter == n && text == current);
        ASSERT_TRUE(consistent || (n == 0 && counter == 0 && text == "value-0"))
            << "file n=" << n << ", counter=" << counter << ", text=\"" << text << "\"";
        if (!(counter == n && text == current)) ++midStep;

        ASSERT_EQ(IntegrityCheck(prefs), "ok");
        lastN = n;
    }
    // Every round saved at least twice before its kill, so the checks above saw real writes.
    EXPECT_GT(lastN, 200);
    RecordProperty("saves", static_cast<int>(lastN));
    RecordProperty("killedMidStep", midStep);
}

}  // namespace
}  // namespace Platform
