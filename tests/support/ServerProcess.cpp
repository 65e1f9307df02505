/*
 * Runs the server binary as a child with its standard output on a pipe and learns the port from
 * the line it prints there. The constructor returns only after that line, so a caller can connect
 * at once. While pid_ is above zero there is a child still to be reaped; Signal reaps it after a
 * fatal signal and resets pid_, which the destructor relies on.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace Testing {

std::filesystem::path ServerProcess::Executable() {
    if (const char* dir = std::getenv("MARLOWEN_BINARY_DIR")) {
        return std::filesystem::path(dir) / "server" / "marlowen-server";
    }
    // The test programs live in <build>/tests, the server in <build>/server.
    std::error_code ec;
    // For /b/tests/unit the two parent_path() calls give /b, the build directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "server" / "marlowen-server";
}

ServerProcess::ServerProcess(const std::filesystem::path& database,
                             const std::filesystem::path& content, int port,
                             const std::vector<std::string>& extraArgs) {
    const std::string exe = Executable().string();
    if (!std::filesystem::exists(exe)) {
        throw std::runtime_error(exe + " is missing: build the marlowen-server target first");
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // argv holds bare pointers, so these strings must stay alive until posix_spawn has returned.
    const std::string db = database.string();
    const std::string dir = content.string();
    const std::string portText = std::to_string(port);
    std::vector<const char*> argv = {exe.c_str(),      "--address", "127.0.0.1", "--port",
                                     portText.c_str(), "--threads", "4",         "--db",
                                     db.c_str(),       "--content", dir.c_str()};
    for (const std::string& arg : extraArgs) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, exe.c_str(), &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end left open, read() would never report the end of output if
    // the server died early.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("could not start " + exe);
    }
    // The server prints "listening on http://127.0.0.1:PORT" once its port is bound.
    std::string line;
    pollfd fd{out[0], POLLIN, 0};
    // The line may come in pieces. The 20 seconds limit each wait for more output, not the whole
    // start.
    while (line.find('\n') == std::string::npos && poll(&fd, 1, 20000) > 0) {
        char buffer[256];
        const auto n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child is ended and reaped
        // here.
        Signal(SIGKILL);
        throw std::runtime_error("marlowen-server did not start: " + line);
    }
    // The last colon stands before the port: from "8080\n" std::stoi reads 8080 and stops at the
    // newline.
    port_ = std::stoi(line.substr(colon + 1));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);  // a stopped server cannot act on SIGTERM
        Signal(SIGTERM);
    }
}

std::string ServerProcess::Origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ServerProcess::Signal(int signal) {
    // kill() with -1 would signal every process the user may signal, so a reaped server must not
    // get past here.
    if (pid_ <= 0) return;
    kill(pid_, signal);
    if (signal == SIGKILL || signal == SIGTERM) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

}  // namespace Testing
