#pragma once
// The game's own reference server, for a player who has named none: the bundled
// `marlowen-server` started on a free loopback port (port 0, so nothing else on the machine is
// ever spoken to) with the installed content and a database in the game's data directory, and
// stopped with the game. The server's output goes to server.log beside the game's log (the one
// before kept as server.log.1); its "listening on" line there gives the address.
//
// The child dies with the game even when the game is killed (PR_SET_PDEATHSIG), so a crash
// leaves no server behind; an ordinary exit stops it with SIGTERM, which lets it close its
// database cleanly.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace QuizController {

class LocalGameServer {
  public:
    struct Paths {
        std::filesystem::path program;
        std::filesystem::path content;
        std::filesystem::path database;
        std::filesystem::path log;
    };

    enum class State { Starting, Ready, Failed };

    // How long the server may take to say where it listens (a schema upgrade of a large
    // database included) before the game gives up on it.
    static constexpr double StartSeconds = 30;
    // How long a stopped server may take to close its database before it is killed.
    static constexpr double StopSeconds = 5;

    // The bundled server and content beside the game's binary at exeDir: an installed tree
    // (<prefix>/bin/marlowen-server beside <prefix>/games or <prefix>/bin,
    // <prefix>/share/marlowen/content) or the build tree
    // (<build>/server/marlowen-server, the repository's content/build above the assets).
    // `assetsDir` is the game's assets directory, `dataDir` its data directory and `logDir`
    // its log's directory. Nothing, with the reason in `why`, when either is missing.
    static std::optional<Paths> Find(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& assetsDir,
                                     const std::filesystem::path& dataDir,
                                     const std::filesystem::path& logDir, std::string& why);

    // Starts the server; State() tells when it is listening or has failed.
    explicit LocalGameServer(Paths paths);
    // Stop().
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    // Reads the server's log: Ready once it said where it listens, Failed when it ended, could
    // not be started or took longer than StartSeconds. Never blocks.
    State Poll();
    // Polls until the server is no longer starting (at most StartSeconds); true when Ready.
    bool Wait();
    // SIGTERM, then SIGKILL after StopSeconds; waits for the process. Safe to call twice.
    void Stop();

    // "http://127.0.0.1:PORT" once Ready.
    const std::string& origin() const { return origin_; }
    // Why it failed, with the end of what the server printed.
    const std::string& failure() const { return failure_; }
    pid_t pid() const { return pid_; }
    const Paths& paths() const { return paths_; }

  private:
    void Fail(const std::string& why);

    Paths paths_;
    pid_t pid_ = -1;
    State state_ = State::Starting;
    std::string origin_;
    std::string failure_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace QuizController
