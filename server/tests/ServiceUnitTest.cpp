// The systemd unit in deploy/: systemd's own checker takes it, and the server keeps the contract
// the unit relies on (Type=notify, ExecReload's SIGHUP, the state directory).
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "ChildServer.h"
#include "TestContent.h"
#include "TestDatabase.h"
#include "support/TempDir.h"

namespace {

const std::filesystem::path Unit =
    std::filesystem::path(MARLOWEN_SERVER_DEPLOY) / "marlowen-server.service";

// Runs the command through the shell, stderr with stdout; returns its exit status.
int RunShell(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unit as installed, but starting the server of this build.
std::filesystem::path UnitForThisBuild(const std::filesystem::path& dir) {
    std::ifstream in(Unit);
    std::stringstream text;
    text << in.rdbuf();
    const std::string unit =
        std::regex_replace(text.str(), std::regex("\nExecStart=/usr/bin/marlowen-server"),
                           std::string("\nExecStart=") + MARLOWEN_SERVER_EXE);
    const auto path = dir / "marlowen-server.service";
    std::ofstream(path) << unit;
    return path;
}

TEST(ServiceUnitTest, SystemdsCheckerTakesTheUnitWithoutAWord) {
    Testing::TempDir dir;
    const auto unit = UnitForThisBuild(dir.path());
    std::string output;
    EXPECT_EQ(RunShell("systemd-analyze verify --man=no '" + unit.string() + "'", output), 0)
        << output;
    // An unknown or misspelt key is only a warning to it: none may be printed.
    EXPECT_EQ(output, "");
    // The hardening holds: an exposure of at most 2.0 on its scale of 10.
    EXPECT_EQ(
        RunShell("systemd-analyze security --offline=yes --threshold=20 '" + unit.string() + "'",
                 output),
        0)
        << output;
    for (const char* line : {"\nType=notify\n", "\nStateDirectory=marlowen\n",
                             "\nDynamicUser=yes\n", "\nExecReload=/bin/kill -HUP $MAINPID\n"}) {
        std::ifstream in(Unit);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }
}

// What systemd hears on its notification socket: READY=1 once serving, RELOADING=1 and READY=1
// around a reload, STOPPING=1 at the end.
TEST(ServiceUnitTest, TheServerTellsSystemdItsStates) {
    Testing::TempDir dir;
    const auto content = dir.path() / "content";
    TestContent::Write(content);
    TestDatabase db(dir.path(), "notify.db");
    const auto socketPath = dir.path() / "notify";
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto next = [listener] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return std::string("(nothing)");
        char buffer[512];
        const auto n = ::recv(listener, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    };

    ChildServer server(db.Target(), content, {"--data-dir", dir.path().string()}, {},
                       {"NOTIFY_SOCKET=" + socketPath.string()});
    EXPECT_EQ(next(), "READY=1");
    server.Signal(SIGHUP);
    EXPECT_EQ(next().rfind("RELOADING=1\nMONOTONIC_USEC=", 0), 0u);
    EXPECT_EQ(next(), "READY=1");
    // Serving all along.
    httplib::Client client("127.0.0.1", server.Port());
    const auto probe = client.Get("/probe.html");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    const int status = server.Stop(SIGTERM);
    EXPECT_EQ(next(), "STOPPING=1");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(listener);
}

// Under the unit, systemd sets STATE_DIRECTORY and the working directory is /: the signing key
// goes to the state directory, not beside a store elsewhere nor to ./var. (The store's and the
// content's defaults there are ServerOptionsTest's.)
TEST(ServiceUnitTest, AServiceKeepsItsKeyInItsStateDirectory) {
    Testing::TempDir dir;
    const auto state = dir.path() / "state";
    std::filesystem::create_directories(state);
    std::filesystem::create_directories(dir.path() / "store");
    TestContent::Write(dir.path() / "content");
    TestDatabase db(dir.path() / "store", "service.db");
    ChildServer server(db.Target(), dir.path() / "content", {}, {},
                       {"STATE_DIRECTORY=" + state.string()});
    httplib::Client client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.Get("/probe.html"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_TRUE(std::filesystem::exists(state / "identity-ed25519.key"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "store" / "identity-ed25519.key"));
}

}  // namespace
