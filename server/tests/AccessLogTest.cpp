/*
 * Checks that the access log gathers lines into batches without losing, splitting or reordering
 * them. A test gives the log a descriptor, a batch size and a holding time, then compares what
 * comes out with what it wrote: a pipe shows when bytes arrive, a regular file takes the output of
 * many threads. Held lines go out when a batch fills, when the holding time passes, on a flush and
 * when the log is destroyed. The last test checks this from outside, by stopping a server process
 * and reading its log.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildServer.h"
#include "GameBodies.h"
#include "TestContent.h"
#include "TestDatabase.h"
#include "game/GameServer.h"
#include "http/AccessLog.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// An hour, far beyond a test's run, so that a write seen with this interval comes from a full
// batch, a flush or the log's end and not from the timer.
constexpr auto Never = std::chrono::milliseconds(std::chrono::hours(1));

// The log's file descriptor: a pipe the test reads what reached it from.
class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    // The tests declare the pipe before the log, so this runs after the log's destructor, whose
    // last write still finds the descriptor open.
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Out() const { return fds_[1]; }

    // Everything written so far, waiting up to `wait` for the first byte.
    std::string Read(std::chrono::milliseconds wait = 0ms) const {
        pollfd fd{fds_[0], POLLIN, 0};
        std::string text;
        if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return text;
        char buffer[4096];
        // The pipe keeps its own write end open, so end of file never comes: the loop ends when
        // the non-blocking read finds the pipe empty and returns -1. A blocking read would hang
        // here.
        for (;;) {
            const auto n = ::read(fds_[0], buffer, sizeof buffer);
            if (n <= 0) return text;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Reads until `bytes` have come, for up to ten seconds.
    std::string ReadAtLeast(std::size_t bytes) const {
        std::string text;
        // A batch may arrive in pieces, hence the loop. On a timeout the text so far is returned,
        // and the caller's comparison fails and shows it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (text.size() < bytes && std::chrono::steady_clock::now() < deadline) {
            text += Read(10ms);
        }
        return text;
    }

  private:
    int fds_[2] = {-1, -1};
};

std::string Line(int n) {
    return "POST /brennick_admin/api_v1_0/Packages/packages " + std::to_string(n) + "\n";
}

TEST(AccessLogTest, LinesAreHeldUntilABatchFillsAndThenWrittenTogetherInOrder) {
    Pipe pipe;
    std::string expected;
    {
        AccessLog log(pipe.Out(), 1000, Never);
        int n = 0;
        // Line(0) to Line(9) have 50 bytes and the two-digit ones 51, so the loop stops after 19
        // lines with 959 bytes; Line(19) brings the total to 1010, past the 1000 of a batch.
        while (expected.size() + Line(n).size() < 1000) {
            expected += Line(n);
            log.Write(Line(n++));
        }
        EXPECT_EQ(pipe.Read(50ms), "") << "written before the batch was full";
        expected += Line(n);
        log.Write(Line(n));
        EXPECT_EQ(pipe.ReadAtLeast(expected.size()), expected);

        // The next batch starts empty: one more line stays held until the log ends.
        log.Write("GET /probe.html 200\n");
        EXPECT_EQ(pipe.Read(50ms), "");
    }
    EXPECT_EQ(pipe.Read(), "GET /probe.html 200\n") << "a line held at the end was lost";
}

TEST(AccessLogTest, AHeldLineIsWrittenOnceItsIntervalHasPassedAndNotBefore) {
    Pipe pipe;
    constexpr auto Every = 200ms;
    AccessLog log(pipe.Out(), AccessLog::FlushBytes, Every);
    for (int round = 0; round < 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        log.Write(Line(round));
        EXPECT_EQ(pipe.ReadAtLeast(Line(round).size()), Line(round));
        const auto waited = std::chrono::steady_clock::now() - start;
        // The clock starts before the write, so the measured time can't come out shorter than the
        // hold. The upper bound leaves five seconds for a slow machine.
        EXPECT_GE(waited, Every) << "round " << round;
        EXPECT_LT(waited, Every + 5s) << "round " << round;
    }
}

TEST(AccessLogTest, FlushReturnsWithEveryLineWritten) {
    Pipe pipe;
    AccessLog log(pipe.Out(), AccessLog::FlushBytes, Never);
    log.Flush();  // nothing held: returns at once
    log.Write(Line(1));
    log.Write(Line(2));
    log.Flush();
    EXPECT_EQ(pipe.Read(), Line(1) + Line(2));
    log.Flush();
    EXPECT_EQ(pipe.Read(), "");
}

TEST(AccessLogTest, LinesFromManyThreadsArriveWholeOnceEachInTheirOwnOrder) {
    Testing::TempDir dir;
    const auto path = dir.path() / "log";
    // A file and not a pipe: nothing reads until the writers are done, and some 295 KB of lines
    // could fill a pipe and block the log for good.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    constexpr int Threads = 8;
    constexpr int Lines = 2000;
    {
        // Small batches, so that writers fill them while the last one is being written.
        AccessLog log(fd, 512, Never);
        std::vector<std::thread> writers;
        for (int t = 0; t < Threads; ++t) {
            writers.emplace_back([&log, t] {
                for (int i = 0; i < Lines; ++i) {
                    log.Write("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
                }
            });
        }
        for (auto& writer : writers) writer.join();
    }
    ::close(fd);
    std::ifstream in(path);
    std::map<int, int> next;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(i));
        EXPECT_EQ(i, next[t]++) << "thread " << t << " out of order";
        ++count;
    }
    // If a thread's last lines were missing, its order would show no gap; only a count below 16000
    // tells.
    EXPECT_EQ(count, Threads * Lines);
}

// The real executable: a SIGTERM leaves every request it answered in its log.
TEST(AccessLogTest, AStoppedServerHasLoggedEveryRequestItAnswered) {
    Testing::TempDir dir;
    const auto content = dir.path() / "content";
    TestContent::Write(content, 0);
    const TestDatabase db(dir.path(), "log.db");
    const auto logFile = dir.path() / "server.log";
    ChildServer server(db.Target(), content, {"--data-dir", dir.path().string()}, logFile);
    httplib::Client client("127.0.0.1", server.Port());
    const auto api = std::string(GameServer::ApiBase);
    ASSERT_TRUE(client.Post(api + "Register/register_identity",
                            GameBodies::Form(GameBodies::Registration("log-device")),
                            "application/x-www-form-urlencoded"));
    std::string expected = "POST " + api + "Register/register_identity 200\n";
    constexpr int Requests = 300;
    for (int i = 0; i < Requests; ++i) {
        const auto result = i % 3 == 2 ? client.Get("/nothing-here")
                                       : client.Post(api + "Packages/packages", "user_id=1",
                                                     "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        expected +=
            i % 3 == 2 ? "GET /nothing-here 404\n" : "POST " + api + "Packages/packages 403\n";
    }
    // The signal follows the last answer directly, so lines may still be held in a batch; stopping
    // must write them out and still exit with 0.
    const int status = server.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Each line as "<time stamp> info <request>".
    std::ifstream in(logFile);
    std::string log;
    for (std::string line; std::getline(in, line);) {
        const auto stamp = line.find(' ');
        EXPECT_EQ(line.compare(stamp + 1, 5, "info "), 0) << line;
        log += line.substr(stamp + 6) + "\n";
    }
    EXPECT_EQ(log, expected);
}

}  // namespace
