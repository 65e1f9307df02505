/*
 * Forks and executes the server with its stdout on a pipe, then blocks until the first line
 * announces the port chosen by the system. After that the pipe is closed and the process is
 * controlled by signals alone. pid_ is positive only while there is a child to signal and reap.
 */
#include "ChildServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

ChildServer::ChildServer(const std::filesystem::path& db, const std::filesystem::path& content,
                         const std::vector<std::string>& extraArgs,
                         const std::filesystem::path& log,
                         const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {"--port", "0",         "--threads", "4",
                                     "--db",   db.string(), "--content", content.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Holds pointers into the strings of args, so args must not change from here until execv.
    std::vector<const char*> argv = {MARLOWEN_SERVER_EXE};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int err = log.empty() ? open("/dev/null", O_WRONLY)
                                    : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(err, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        execv(argv[0], const_cast<char* const*>(argv.data()));
        // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and a child that died early would
    // never show as end of file.
    close(out[1]);

    // The server prints "listening on http://127.0.0.1:PORT" once it has bound the port.
    std::string line;
    pollfd fd{out[0], POLLIN, 0};
    // The 20 seconds apply to each wait, not to the whole start.
    while (line.find('\n') == std::string::npos && poll(&fd, 1, 20000) > 0) {
        char buffer[128];
        const auto n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("listening on http://", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child is reaped here.
        Stop(SIGKILL);
        throw std::runtime_error("server did not start: " + line);
    }
    port_ = std::stoi(line.substr(colon + 1));
}

ChildServer::~ChildServer() {
    if (pid_ > 0) Stop(SIGKILL);
}

int ChildServer::Stop(int signal) {
    int status = 0;
    kill(pid_, signal);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

void ChildServer::Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
}
