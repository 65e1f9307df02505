#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/loop/Log.h"
#include "support/GameTest.h"

namespace Platform {
namespace {

namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
  protected:
    // Only the variable's presence counts: even an empty value turns the echo on.
    void SetUp() override { Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr); }
    void TearDown() override { Log::CloseFile(); }

    std::vector<std::string> FileLines() const {
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Must stay above file_, whose initializer uses it: members are initialised in the order they
    // are declared.
    Testing::TempDir dir_;
    fs::path file_ = dir_.path() / "marlowen.log";
};

// "I 2025-03-01 14:05:09.042 text"
std::regex Stamped(char level, const std::string& text) {
    // Puts a backslash before each character that has a meaning in a regex, so "(with [brackets])"
    // is matched literally rather than as a group and a character class.
    return std::regex(std::string(1, level) + R"( \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )" +
                      std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
}

TEST_F(LogTest, CaptureGetsRawTextsWithTheirLevels) {
    LogCapture capture;
    Log::Info("Registration: guest 17");
    Log::Error("Files: cannot write /x: rename: Is a directory");
    // An empty text is still a line and must not be dropped.
    Log::Write(LogLevel::Info, "");
    Log::Write(LogLevel::Error, "[error] looks like a prefix but is text");

    ASSERT_EQ(capture.Lines().size(), 4u);
    const std::pair<LogLevel, std::string> expected[] = {
        {LogLevel::Info, "Registration: guest 17"},
        {LogLevel::Error, "Files: cannot write /x: rename: Is a directory"},
        {LogLevel::Info, ""},
        {LogLevel::Error, "[error] looks like a prefix but is text"},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(capture.Lines()[i].level, expected[i].first);
        EXPECT_EQ(capture.Lines()[i].text, expected[i].second);
    }
    EXPECT_TRUE(capture.Contains("Registration: guest 17"));
    // Contains compares with whole texts, so the start of a line is not enough.
    EXPECT_FALSE(capture.Contains("Registration"));
    capture.Clear();
    EXPECT_TRUE(capture.Texts().empty());
}

TEST_F(LogTest, CapturesSeeOnlyTheirOwnLifetime) {
    // Stays registered to the end of the test, and so also sees the lines logged while the inner
    // capture and the sink come and go.
    LogCapture outer;
    Log::Info("one");
    {
        LogCapture inner;
        Log::Info("two");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"two"});
    }
    std::vector<std::string> seen;
    const int handle =
        Log::AddSink([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
    Log::Info("three");
    Log::RemoveSink(handle);
    Log::Info("four");
    EXPECT_EQ(seen, std::vector<std::string>{"three"});
    EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(LogTest, FileAppendsStampedLinesUntilClosed) {
    // The temporary stream closes at the end of the statement, so the old line is on disk before
    // the log opens the file.
    std::ofstream(file_) << "earlier run\n";
    Log::OpenFile(file_.string());
    Log::Info("first");
    Log::Error("second (with [brackets])");
    Log::CloseFile();
    Log::Info("after close");

    const auto lines = FileLines();
    // The earlier line and two new ones: opening did not truncate the file, and the line logged
    // after closing did not reach it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_TRUE(std::regex_match(lines[1], Stamped('I', "first"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], Stamped('E', "second (with [brackets])"))) << lines[2];
}

TEST_F(LogTest, OpenFileFailureIsLogged) {
    LogCapture capture;
    // The directory "missing" does not exist and OpenFile does not create it. The failure is
    // reported as one logged error carrying the system's reason.
    const fs::path bad = dir_.path() / "missing" / "marlowen.log";
    Log::OpenFile(bad.string());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[0].text,
              "Log: cannot open " + bad.string() + ": No such file or directory");
}

TEST_F(LogTest, StderrGetsStampedLinesOnlyWhenEchoIsOn) {
    Log::SetEchoToStderr(true);
    testing::internal::CaptureStderr();
    Log::Error("boom");
    Log::SetEchoToStderr(false);
    Log::Info("quiet");
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole captured output must match, so a stray "quiet" line would fail this as well.
    EXPECT_TRUE(
        std::regex_match(err, std::regex(R"(E \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} boom\n)")))
        << err;
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    Log::OpenFile(file_.string());
    LogCapture capture;
    constexpr int Threads = 8;
    constexpr int PerThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // Takes t by value, since the loop goes on changing it while the thread runs.
        threads.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i) {
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                          std::string(64, static_cast<char>('a' + t)));
            }
        });
    }
    // All writers must be done before the file is closed, or their last lines would miss it.
    for (auto& thread : threads) thread.join();
    Log::CloseFile();

    // The thread and line numbers make each of the 8 * 300 = 2400 texts unique. Equal sets rule
    // out lost or mixed lines, and equal counts rule out doubled ones. The order between threads
    // is left open, as it differs from run to run.
    std::set<std::string> expected;
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < PerThread; ++i) {
            expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                            std::string(64, static_cast<char>('a' + t)));
        }
    }
    const std::vector<std::string> captured = capture.Texts();
    EXPECT_EQ(std::set<std::string>(captured.begin(), captured.end()), expected);
    EXPECT_EQ(captured.size(), expected.size());

    const std::regex stamp(R"(I \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*))");
    std::set<std::string> inFile;
    const auto lines = FileLines();
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamp)) << line;
        inFile.insert(match[1]);
    }
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(inFile, expected);
}

TEST_F(LogTest, ASinkThatLogsDoesNotHang) {
    Log::OpenFile(file_.string());
    const int handle = Log::AddSink([](LogLevel, std::string_view text) {
        // Logs from inside a sink. An ordinary lock held by Log while it runs the sinks would make
        // this call wait for itself.
        if (text == "ping") Log::Info("pong");
    });
    LogCapture capture;
    Log::Info("ping");
    Log::RemoveSink(handle);
    Log::CloseFile();
    // The nested line reaches the file; sinks are not run again from inside a sink.
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u);
    // "ping" comes first in the file, so a line is written there before the sinks are run.
    EXPECT_TRUE(std::regex_match(lines[0], Stamped('I', "ping"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], Stamped('I', "pong"))) << lines[1];
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"ping"});
}

}  // namespace
}  // namespace Platform

namespace Platform {
namespace {

class LogRotationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEchoToStderr(false);
        // OpenFile does not create missing parent directories, so "state" has to exist beforehand.
        std::filesystem::create_directories(file_.parent_path());
    }
    void TearDown() override {
        Log::CloseFile();
        Log::SetEchoToStderr(true);
    }
    // Binary mode here and in Read keeps the bytes as they are, which the size checks rely on.
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Testing::TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "state" / "marlowen.log";
};

// A file of exactly the limit, 100 bytes, already counts as full. Each older file moves up by one:
// "one" goes from .1 to .2, "two" from .2 to .3, and "three" is dropped.
TEST_F(LogRotationTest, AFullLogIsRotatedAtOpenKeepingThreeOlderOnes) {
    Write(file_, std::string(100, 'n'));
    Write(file_.string() + ".1", "one");
    Write(file_.string() + ".2", "two");
    Write(file_.string() + ".3", "three");
    Log::OpenFile(file_.string(), 100, 3);
    Log::Info("fresh");
    Log::CloseFile();
    EXPECT_EQ(Read(file_.string() + ".1"), std::string(100, 'n'));
    EXPECT_EQ(Read(file_.string() + ".2"), "one");
    EXPECT_EQ(Read(file_.string() + ".3"), "two");
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".4")) << "the oldest went";
    EXPECT_NE(Read(file_).find(" fresh\n"), std::string::npos);
    // The new line has no "n" in its stamp or its text, so finding none shows that the old content
    // is gone from the current file.
    EXPECT_EQ(Read(file_).find('n'), std::string::npos);
}

TEST_F(LogRotationTest, ALogUnderItsLimitIsAppendedTo) {
    Log::OpenFile(file_.string(), 1000, 3);
    Log::Info("first");
    Log::CloseFile();
    // At this point the file holds one line of 26 + 5 + 1 = 32 bytes, far below 1000, so opening
    // it again adds to it and makes no ".1".
    Log::OpenFile(file_.string(), 1000, 3);
    Log::Info("second");
    Log::CloseFile();
    const std::string text = Read(file_);
    EXPECT_LT(text.find(" first\n"), text.find(" second\n"));
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".1"));
}

// Each line is 26 bytes of stamp and level plus its text and newline.
TEST_F(LogRotationTest, ALineThatWouldPassTheLimitStartsTheNextFileWhole) {
    // The 26 bytes are the level and a space, 23 for the date and time, and another space. A line
    // is then 26 + 25 + 1 = 52 bytes, and a second would make 104, past the limit of 80.
    Log::OpenFile(file_.string(), 80, 2);
    for (const char* line : {"aaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbb",
                             "ccccccccccccccccccccccccc", "ddddddddddddddddddddddddd"})
        Log::Info(line);
    Log::CloseFile();
    // 52 bytes a line: one per file, the first line rotated out of the two kept.
    EXPECT_NE(Read(file_).find(" ddddd"), std::string::npos);
    EXPECT_NE(Read(file_.string() + ".1").find(" ccccc"), std::string::npos);
    EXPECT_NE(Read(file_.string() + ".2").find(" bbbbb"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".3"));
    for (const auto& name : {file_.string(), file_.string() + ".1", file_.string() + ".2"}) {
        const std::string text = Read(name);
        // Exactly one line's length, ending in a newline: no line was split between two files.
        EXPECT_EQ(text.size(), 52u) << name;
        EXPECT_EQ(text.back(), '\n') << name;
    }
}

TEST(LogDirTest, TheStateDirectoryFollowsTheXdgRules) {
    struct Case {
        const char* name;
        const char* state;
        const char* home;
        const char* expected;
    } cases[] = {
        {"XDG_STATE_HOME set", "/x/state", "/home/p", "/x/state/marlowen"},
        {"a relative XDG_STATE_HOME is ignored", "rel/state", "/home/p",
         "/home/p/.local/state/marlowen"},
        {"unset", nullptr, "/home/p", "/home/p/.local/state/marlowen"},
    };
    const char* oldState = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards oldState is
    // only tested for null, to tell an unset variable from an empty one.
    const std::string savedState = oldState ? oldState : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(Log::DefaultDir(), std::filesystem::path(c.expected));
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // case's values.
    if (oldState)
        setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace Platform
