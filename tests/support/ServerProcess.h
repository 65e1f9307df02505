#pragma once
// The real marlowen-server run as a child process on an ephemeral loopback port with a database
// in a temporary directory; killed when the object goes. Integration tests talk to it over HTTP.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

class ServerProcess {
  public:
    // Starts the server on the content directory and waits for its "listening on" line; throws
    // std::runtime_error (with what the server printed) when it does not come up. Port 0: an
    // ephemeral one; another: that port, as a server coming back where it was.
    // `extraArgs` go after the usual options (e.g. {"--days-ahead", "1"}).
    ServerProcess(const std::filesystem::path& database, const std::filesystem::path& content,
                  int port = 0, const std::vector<std::string>& extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // $MARLOWEN_BINARY_DIR/server/marlowen-server, else the server beside this test program's
    // directory (<build>/server next to <build>/tests).
    static std::filesystem::path Executable();

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT".
    std::string Origin() const;
    // Sends the signal; for SIGKILL and SIGTERM also waits for the process to end.
    void Signal(int signal);
    bool Running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace Testing
