#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

// nginx in front of server instances, run by a test from the operators' configuration
// (server/deploy/nginx-marlowen.conf) filled in with the test's ports and a temporary directory
// of its own for nginx's pid, logs and buffers. One process (no workers), stopped and waited
// for when destroyed, and killed by the kernel if the test process dies first.
class Balancer {
  public:
    // Whether this run of the server tests goes through nginx (MARLOWEN_TEST_BALANCER is set; it
    // names the PostgreSQL socket directory the servers share).
    static bool Requested();
    // nginx on PATH or in /usr/sbin; empty when it is not installed.
    static std::filesystem::path Executable();
    // A port of 127.0.0.1 that was free a moment ago, for the instances' --public-url before
    // nginx itself is started on it.
    static int FreePort();
    // The operators' configuration with its placeholders filled in.
    static std::string Config(const std::filesystem::path& state, int port,
                              const std::filesystem::path& content,
                              const std::vector<int>& instancePorts);

    // Starts nginx on 127.0.0.1:port and returns once it accepts connections; throws
    // std::runtime_error with nginx's error log when it does not come up.
    Balancer(int port, const std::filesystem::path& content, const std::vector<int>& instancePorts);
    ~Balancer();
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    int Port() const { return port_; }
    std::string Url() const;
    // The access log's lines so far, oldest first (one per finished request, with the instance
    // that answered as "upstream=HOST:PORT", several when nginx tried more than one).
    std::vector<std::string> AccessLog() const;
    std::string ErrorLog() const;

  private:
    void Stop();

    Testing::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};
