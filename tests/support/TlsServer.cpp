/*
 * Makes a key and certificate with the openssl program, picks a port, starts s_server on it and
 * polls its output file until it listens; in Reply mode the reply then goes in through the
 * server's standard input. Each step needs the one before. A step that fails stores its reason in
 * error_ and ends the constructor early without throwing, so a caller checks Error() first.
 */
#include "support/TlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace Testing {

namespace {

// After a failed start pid is -1. Otherwise the caller has to reap the process and close input.
struct Spawned {
    pid_t pid = -1;
    int input = -1;  // write end of its stdin, when asked for
};

// Runs a program with its output in `output` (or thrown away when empty).
Spawned Spawn(std::vector<std::string> args, bool pipeInput, const std::string& output) {
    // The pointers lead into args, which is taken by value so that the strings are writable and
    // outlive the spawn call.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2] = {-1, -1};
    // Close-on-exec keeps the write end out of the child; holding it, the child would never see
    // its own input end.
    if (pipeInput && ::pipe2(in, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeInput) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Spawned s;
    // Looks the program up in PATH, and returns the error number instead of setting errno.
    const int error = posix_spawnp(&s.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (in[0] >= 0) ::close(in[0]);
    // Still -1 when no pipe was asked for.
    s.input = in[1];
    if (error != 0) {
        if (s.input >= 0) ::close(s.input);
        return {};
    }
    return s;
}

// Port 0 in the zeroed address lets the kernel choose a free port, which getsockname reads back.
// The socket is closed so that the server can bind that port itself.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Reads the server's output until it says it listens ("ACCEPT"), for at most five seconds.
bool WaitForAccept(const std::filesystem::path& output) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        // Reading from the start each time finds the word even if it was written in two parts.
        std::ifstream in(output);
        const std::string seen((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (seen.find("ACCEPT") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TlsServer::TlsServer(Mode mode, std::string reply) {
    const std::string key = (dir_.path() / "key.pem").string();
    const std::string cert = CertFile().string();
    const Spawned maker =
        Spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
              false, {});
    int status = 0;
    // The pid test comes first because waitpid(-1) would wait for any child, and the exit status
    // means something only after a normal exit.
    if (maker.pid <= 0 || ::waitpid(maker.pid, &status, 0) != maker.pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error_ = "openssl could not make a certificate (is openssl installed?)";
        return;
    }
    port_ = FreePort();
    std::vector<std::string> args = {
        "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   cert,       "-key",    key};
    if (mode == Mode::Www) args.push_back("-www");
    const auto output = dir_.path() / "server.out";
    Spawned server = Spawn(args, true, output.string());
    if (server.pid <= 0) {
        error_ = "openssl s_server did not start";
        return;
    }
    // Stored before the wait, so that the destructor also ends a server that never came to listen.
    pid_ = server.pid;
    input_ = server.input;
    if (!WaitForAccept(output)) {
        error_ = "openssl s_server is not listening on port " + std::to_string(port_);
        return;
    }
    if (mode == Mode::Reply) {
        // s_server passes its input to the client once one is connected.
        std::string_view bytes = reply;
        // A write may take only part: if 60 of 100 bytes go, the next round sends the remaining
        // 40.
        while (!bytes.empty()) {
            const ssize_t n = ::write(input_, bytes.data(), bytes.size());
            if (n <= 0) {
                error_ = "could not hand the reply to openssl s_server";
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
}

TlsServer::~TlsServer() {
    // Waiting for the exit leaves no zombie and ends the server before dir_, destroyed after this
    // body, removes its files.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (input_ >= 0) ::close(input_);
}

std::string TlsServer::Url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace Testing
