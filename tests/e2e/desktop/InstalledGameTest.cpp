// The installed game as a new player starts it: from the tree that install_tree_test.sh has just
// installed into a fresh prefix ($MARLOWEN_INSTALLED_PREFIX), in a real window under Xvfb, with
// fresh XDG directories and no server named. It starts its own server, reaches the pack list
// with the starter packs, quits when asked, and leaves no server running.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/desktop/DesktopSession.h"
#include "platform/store/Files.h"
#include "support/ScreenShots.h"

namespace {

namespace fs = std::filesystem;
using Testing::DesktopSession;

// The marlowen-server processes whose command line names `part` (the session's directory).
std::vector<pid_t> ServersNaming(const std::string& part) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in("/proc/" + name + "/cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (cmdline.find("marlowen-server") != std::string::npos &&
            cmdline.find(part) != std::string::npos)
            found.push_back(std::stoi(name));
    }
    closedir(proc);
    return found;
}

TEST(InstalledGameTest, StartsItsOwnServerReachesTheStarterPacksAndLeavesNoServerBehind) {
    const char* prefix = std::getenv("MARLOWEN_INSTALLED_PREFIX");
    ASSERT_TRUE(prefix && *prefix) << "run by install_tree_test.sh, which installs the tree";
    DesktopSession::Options options;
    options.game = fs::path(prefix) / "games" / "marlowen";
    options.server = false;
    if (const std::string missing = DesktopSession::Missing(options); !missing.empty())
        GTEST_SKIP() << "no window here: " << missing;
    DesktopSession s(options);
    s.Launch();
    ASSERT_GE(s.WaitLine("screen: LoadingView", 30), 0) << "no splash\n" << s.Tail();
    const int listening = s.WaitLine("local server: pid ", 30);
    ASSERT_GE(listening, 0) << "the game started no server of its own\n" << s.Tail();
    // A copy: the lines may move as more are read.
    const std::string said = s.Lines()[static_cast<std::size_t>(listening)];
    static const std::regex line(
        R"(^local server: pid (\d+) listening on http://127\.0\.0\.1:\d+$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(said, m, line)) << said;
    const pid_t server = std::stoi(m[1]);
    EXPECT_EQ(ServersNaming(s.workDir().string()), std::vector<pid_t>{server});

    // The pack list, with the two packs every new player owns.
    for (const char* pack : {"YourPacks/Pack 1", "YourPacks/Pack 2"})
        ASSERT_TRUE(s.WaitControl(pack, 40)) << "no " << pack << " on the pack list\n" << s.Tail();
    Testing::ScreenShots shots;
    ASSERT_TRUE(s.Screenshot(shots.Path("installed-game-pack-list.png")));
    shots.Publish("installed-game-pack-list.png");

    // Its files: the server's database and log in the player's fresh XDG directories.
    const fs::path data = s.home() / "share" / "marlowen";
    EXPECT_TRUE(Platform::Files::Exists(data / "local-server" / "marlowen.db"));
    EXPECT_TRUE(Platform::Files::Exists(data / "user.json")) << "the device did not register";
    EXPECT_TRUE(Platform::Files::Exists(s.home() / "state" / "marlowen" / "server.log"));

    // Asked to quit (as a desktop session that ends asks): it ends, and its server with it.
    s.Signal(SIGTERM);
    const std::optional<int> status = s.WaitExit(20);
    ASSERT_TRUE(status.has_value()) << "the game did not quit\n" << s.Tail();
    EXPECT_EQ(*status, 0) << s.Tail();
    EXPECT_TRUE(s.Said("local server: stopped (pid " + std::to_string(server) + ")")) << s.Tail();
    EXPECT_TRUE(ServersNaming(s.workDir().string()).empty()) << "a server was left running";
    EXPECT_NE(kill(server, 0), 0) << "the server's process is still there";
}

}  // namespace

namespace {

// A server named on the command line is the one played against: the game starts none of its own.
TEST(InstalledGameTest, ANamedServerIsUsedAndNoneIsStarted) {
    const char* prefix = std::getenv("MARLOWEN_INSTALLED_PREFIX");
    ASSERT_TRUE(prefix && *prefix) << "run by install_tree_test.sh, which installs the tree";
    DesktopSession::Options options;
    options.game = fs::path(prefix) / "games" / "marlowen";
    if (const std::string missing = DesktopSession::Missing(options); !missing.empty())
        GTEST_SKIP() << "no window here: " << missing;
    DesktopSession s(options);
    s.Launch();
    for (const char* pack : {"YourPacks/Pack 1", "YourPacks/Pack 2"})
        ASSERT_TRUE(s.WaitControl(pack, 40)) << "no " << pack << " on the pack list\n" << s.Tail();
    for (const std::string& line : s.Lines())
        EXPECT_NE(line.rfind("local server:", 0), 0u) << "a server was started: " << line;
    // Only the session's own server, started by the test, names the session's directory.
    EXPECT_EQ(ServersNaming(s.workDir().string()).size(), 1u);
    s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitExit(20).has_value()) << s.Tail();
}

}  // namespace
