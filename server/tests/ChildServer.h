#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The real marlowen-server executable run as a child process on an ephemeral port; killed with
// SIGKILL if still running when destroyed. `extraArgs` go after the usual options; its stderr (the
// request log) goes to `log` when one is given, else nowhere; `environment` ("NAME=value") is
// added to the test's own.
class ChildServer {
  public:
    ChildServer(const std::filesystem::path& db, const std::filesystem::path& content,
                const std::vector<std::string>& extraArgs = {},
                const std::filesystem::path& log = {},
                const std::vector<std::string>& environment = {});
    ~ChildServer();
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    int Port() const { return port_; }
    // Sends the signal and waits; returns the wait status.
    int Stop(int signal);
    // Sends the signal and goes on (SIGHUP: the server reloads and keeps serving).
    void Signal(int signal) const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};
