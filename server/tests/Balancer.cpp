/*
 * Runs nginx as a child process in front of the given server instances for the life of a Balancer
 * object. The constructor fills in the configuration template, forks, and returns once the port
 * accepts connections; Stop, also called by the destructor, ends the process and reaps it.
 * Configuration, logs and output live in dir_, and pid_ goes back to -1 once the child has been
 * reaped.
 */
#include "Balancer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// A file that cannot be opened gives an empty text. Config turns that into an error, while
// ErrorLog passes it on.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fills in a placeholder everywhere but in comments, which name the placeholders.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A line counts as a comment when its first character after spaces is #; a # further along
        // does not stop the replacement.
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] != '#') {
            // The search goes on behind the inserted text, so a value that contains the
            // placeholder cannot cause an endless loop.
            for (auto at = line.find(from); at != std::string::npos;
                 at = line.find(from, at + to.size())) {
                line.replace(at, from.size(), to);
            }
        }
        out += line + "\n";
    }
    text = std::move(out);
}

// Makes one connection attempt on the loopback address and closes it again; the constructor polls
// this to learn when nginx is listening.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

bool Balancer::Requested() {
    const char* set = std::getenv("MARLOWEN_TEST_BALANCER");
    return set != nullptr && *set != '\0';
}

std::filesystem::path Balancer::Executable() {
    // getenv gives null for an unset variable, and a std::string must not be built from null. The
    // sbin directories are added because nginx is often installed there, outside a user's PATH.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / "nginx";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

int Balancer::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, which makes the kernel choose a free one; getsockname then
    // reads back which. The socket is closed before returning, so nothing reserves the port for
    // the caller.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string Balancer::Config(const std::filesystem::path& state, int port,
                             const std::filesystem::path& content,
                             const std::vector<int>& instancePorts) {
    std::string config = ReadFile(MARLOWEN_NGINX_TEMPLATE);
    if (config.empty()) throw std::runtime_error("cannot read " MARLOWEN_NGINX_TEMPLATE);
    std::string upstreams;
    for (const int instance : instancePorts) {
        upstreams += "server 127.0.0.1:" + std::to_string(instance) +
                     " max_fails=1 fail_timeout=5s;\n        ";
    }
    ReplaceAll(config, "@STATE@", state.string());
    ReplaceAll(config, "@LISTEN@", "127.0.0.1:" + std::to_string(port));
    // nginx resolves relative paths against its prefix, here the state directory, so the content
    // path is made absolute first.
    ReplaceAll(config, "@CONTENT@", std::filesystem::absolute(content).string());
    ReplaceAll(config, "@UPSTREAMS@", upstreams);
    return config;
}

Balancer::Balancer(int port, const std::filesystem::path& content,
                   const std::vector<int>& instancePorts)
    : port_(port) {
    const auto executable = Executable();
    if (executable.empty()) throw std::runtime_error("nginx is not installed");
    const auto conf = dir_.path() / "nginx.conf";
    // The temporary stream closes at the end of this statement, so the file is written out before
    // nginx reads it.
    std::ofstream(conf) << Config(dir_.path(), port, content, instancePorts);

    // Named strings, because argv keeps pointers into them that must stay valid until execv.
    const std::string prefix = dir_.path().string() + "/";
    const std::string errorLog = (dir_.path() / "error.log").string();
    const std::string confText = conf.string();
    const std::string exe = executable.string();
    // In the foreground and without worker processes, so the pid is the whole of nginx.
    std::vector<const char*> argv = {exe.c_str(),
                                     "-p",
                                     prefix.c_str(),
                                     "-e",
                                     errorLog.c_str(),
                                     "-c",
                                     confText.c_str(),
                                     "-g",
                                     "daemon off; master_process off;",
                                     nullptr};
    const std::string output = (dir_.path() / "nginx.out").string();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        // Reached when execv fails. _exit skips the exit handlers and buffered output that the
        // child copied from its parent.
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port_)) {
        int status = 0;
        // This call reaps a child that has exited, so pid_ is cleared to keep Stop from signalling
        // a number that may belong to another process by now.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("nginx did not start: " + ReadFile(output) + ErrorLog());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // A constructor that throws gets no destructor call, so nginx has to be stopped here.
            Stop();
            throw std::runtime_error("nginx did not listen: " + ReadFile(output) + ErrorLog());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Balancer::~Balancer() {
    Stop();
}

void Balancer::Stop() {
    // Makes a second call do nothing. It also keeps kill from getting 0 or -1, which would signal
    // a whole set of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string Balancer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> Balancer::AccessLog() const {
    // A log that does not exist yet gives an empty list.
    std::ifstream in(dir_.path() / "access.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Balancer::ErrorLog() const {
    return ReadFile(dir_.path() / "error.log");
}
