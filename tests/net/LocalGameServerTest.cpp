// The game's own server: where it is found in an installed tree and in the build tree, the real
// marlowen-server started on a free loopback port and stopped with nothing left running, and a
// server that cannot come up reported with what it printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "net/LocalGameServer.h"
#include "net/ServerContent.h"
#include "platform/http/HttpClient.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using QuizController::LocalGameServer;

// Lays out small directory trees under a temporary directory and points LocalGameServer at them.
// The search for the server needs only placeholder files and starts nothing. The other tests
// construct a LocalGameServer, let Wait settle whether it came up, and only then read its state,
// origin or failure text. Database and log paths lie inside the temporary tree, so a run writes
// its data there.
void Touch(const fs::path& path, bool executable = false) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    if (executable) chmod(path.c_str(), 0755);
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. A child that has
// ended but was not yet waited for still counts as existing, so false also means it was reaped.
// The test on pid keeps out 0 and -1, which kill takes as a whole group of processes.
bool Alive(pid_t pid) {
    return pid > 0 && kill(pid, 0) == 0;
}

class LocalGameServerTest : public Testing::GameTest {
  protected:
    // A member of the fixture, so it outlives any server declared in a test body.
    Testing::TempDir tree_;
};

TEST_F(LocalGameServerTest, TheServerAndItsContentAreFoundBesideTheGame) {
    struct Case {
        const char* name;
        const char* server;   // made executable, relative to the tree; null: none
        const char* content;  // holds catalogue.json; null: none
        const char* exeDir;
        const char* assets;
        const char* found;  // the server found, or "" when none is
        const char* why;    // what the reason says when none is
    } cases[] = {
        {"installed in bin", "bin/marlowen-server", "share/marlowen/content", "bin",
         "share/marlowen/assets", "bin/marlowen-server", ""},
        {"the game in games, the server in bin", "bin/marlowen-server", "share/marlowen/content",
         "games", "share/marlowen/assets", "bin/marlowen-server", ""},
        {"the build tree", "build/server/marlowen-server", "content/build", "build", "assets",
         "build/server/marlowen-server", ""},
        {"no server", nullptr, "share/marlowen/content", "bin", "share/marlowen/assets", "",
         "no marlowen-server"},
        {"no content", "bin/marlowen-server", nullptr, "bin", "share/marlowen/assets", "",
         "no content"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a numbered root of its own, "0", "1" and so on. In a shared root the
        // server made for an earlier case would be found in the "no server" case.
        const fs::path root = tree_.path() / std::to_string(n++);
        if (c.server) Touch(root / c.server, true);
        if (c.content) Touch(root / c.content / "catalogue.json");
        // The assets directory is created but exeDir is not, so in the "games" case Find is given
        // a program directory that does not exist and must still reach bin beside it.
        fs::create_directories(root / c.assets);
        std::string why;
        const auto paths = LocalGameServer::Find(root / c.exeDir, root / c.assets, root / "data",
                                                 root / "state", why);
        // An empty string has the terminating zero as its first character, so this is false for
        // the cases where nothing is to be found.
        if (*c.found) {
            ASSERT_TRUE(paths) << c.name << ": " << why;
            EXPECT_EQ(paths->program, root / c.found) << c.name;
            EXPECT_EQ(paths->content, root / c.content) << c.name;
            EXPECT_EQ(paths->database, root / "data" / "local-server" / "marlowen.db") << c.name;
            EXPECT_EQ(paths->log, root / "state" / "server.log") << c.name;
        } else {
            EXPECT_FALSE(paths) << c.name;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST_F(LocalGameServerTest, TheRealServerListensOnAFreeLoopbackPortAndStopsWithNothingLeft) {
    const NetTesting::ServerContent content(tree_.path());
    const fs::path log = tree_.path() / "state" / "server.log";
    // Touch is used for the state directory it creates. The next line opens the file afresh and
    // replaces the placeholder text, leaving exactly one known line to look for later.
    Touch(log);
    std::ofstream(log) << "the run before\n";
    LocalGameServer::Paths paths{Testing::ServerProcess::Executable(), content.Dir(),
                                 tree_.path() / "data" / "local-server" / "marlowen.db", log};
    // Declared outside the block because the server is destroyed at the block's end and the pid is
    // still needed after that.
    pid_t pid = -1;
    {
        LocalGameServer server(paths);
        pid = server.pid();
        ASSERT_TRUE(server.Wait()) << server.failure();
        EXPECT_EQ(server.Poll(), LocalGameServer::State::Ready);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the origin has this prefix.
        EXPECT_EQ(server.origin().rfind("http://127.0.0.1:", 0), 0u) << server.origin();
        // Port 0 asks the system for any free port; the origin has to name the port that was
        // really bound.
        EXPECT_NE(server.origin(), "http://127.0.0.1:0");
        auto probe = Platform::HttpClient::Get(server.origin() + "/probe.html");
        // Runs the loop in slices of 0.02 s, at most 500 of them or 10 s of loop time, and stops
        // as soon as the probe is done.
        for (int i = 0; i < 500 && !probe->IsDone(); ++i) loop().RunFor(0.02);
        EXPECT_TRUE(probe->Succeeded()) << "the server does not answer at " << server.origin();
        EXPECT_TRUE(Platform::Files::Exists(paths.database));
        EXPECT_EQ(Platform::Files::ReadAll(log.string() + ".1").value_or(""), "the run before\n")
            << "the log of the run before is kept once";
        // Without this the check after the block would also pass for a server that had died early.
        ASSERT_TRUE(Alive(pid));
    }
    EXPECT_FALSE(Alive(pid)) << "the server outlived the game";
}

TEST_F(LocalGameServerTest, AServerThatEndsAtOnceIsReportedWithWhatItPrinted) {
    const fs::path program = tree_.path() / "bin" / "marlowen-server";
    fs::create_directories(program.parent_path());
    // A script takes the server's place: it prints one line to the error stream and exits with 1.
    // The failure text must carry both the exit code and that line.
    std::ofstream(program) << "#!/bin/sh\necho 'marlowen-server: cannot read the content' >&2\n"
                              "exit 1\n";
    chmod(program.c_str(), 0755);
    LocalGameServer server({program, tree_.path(), tree_.path() / "db" / "marlowen.db",
                            tree_.path() / "state" / "server.log"});
    EXPECT_FALSE(server.Wait());
    EXPECT_EQ(server.Poll(), LocalGameServer::State::Failed);
    EXPECT_NE(server.failure().find("exited with 1"), std::string::npos) << server.failure();
    EXPECT_NE(server.failure().find("cannot read the content"), std::string::npos)
        << server.failure();
    EXPECT_TRUE(server.origin().empty());
}

}  // namespace
