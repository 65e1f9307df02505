/*
 * Finds the bundled server, runs it as a child process and follows it through its log file. Find
 * works out the paths, the constructor forks and executes the program, and Poll moves the state
 * from Starting to Ready or Failed by reading the log and checking on the child. Wait is a
 * blocking loop around Poll, and Stop ends the child and collects its exit status. pid_ ties them
 * together: it is positive only while there is a child still to be collected.
 */
#include "net/LocalGameServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <thread>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/store/Files.h"

namespace QuizController {

namespace fs = std::filesystem;

namespace {

bool IsProgram(const fs::path& path) {
    // A directory with search permission also passes the X_OK test, hence the second check.
    return access(path.c_str(), X_OK) == 0 && !Platform::Files::IsDirectory(path);
}

bool IsContent(const fs::path& dir) {
    return Platform::Files::Exists(dir / "catalogue.json");
}

// The last lines of the server's log, for a failure message.
std::string TailOf(const fs::path& log) {
    const std::string text = Platform::Files::ReadAll(log).value_or("");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    // Keeps a last line that has no newline, such as a message cut short when the server died.
    if (start < text.size()) lines.push_back(text.substr(start));
    std::string tail;
    // With 10 lines the loop starts at index 4 and joins the last six; with six or fewer it starts
    // at 0.
    for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
        tail += (tail.empty() ? "" : " | ") + lines[i];
    return tail.empty() ? "(it printed nothing)" : tail;
}

}  // namespace

// Takes the first candidate that fits, so the order of each list is its priority. Nothing is
// created or started here; the database and log paths are only composed, and the constructor makes
// their directories.
std::optional<LocalGameServer::Paths> LocalGameServer::Find(const fs::path& exeDir,
                                                            const fs::path& assetsDir,
                                                            const fs::path& dataDir,
                                                            const fs::path& logDir,
                                                            std::string& why) {
    Paths paths;
    // Beside the game, in bin/ beside games/ (Debian's places), or in the build tree's server/.
    for (const fs::path& candidate :
         {exeDir / "marlowen-server", exeDir.parent_path() / "bin" / "marlowen-server",
          exeDir / "server" / "marlowen-server"}) {
        if (IsProgram(candidate)) {
            paths.program = candidate;
            break;
        }
    }
    if (paths.program.empty()) {
        why = "no marlowen-server beside " + exeDir.string();
        return std::nullopt;
    }
    // Installed: <prefix>/share/marlowen/{assets,content}; in the repository: assets/ beside
    // content/build/.
    const fs::path up = assetsDir.parent_path();
    for (const fs::path& candidate : {up / "content", up / "content" / "build"}) {
        if (IsContent(candidate)) {
            paths.content = candidate;
            break;
        }
    }
    if (paths.content.empty()) {
        why = "no content (catalogue.json) in " + (up / "content").string();
        return std::nullopt;
    }
    // A directory of its own, so the database's journal files and the server's signing key
    // stay together and apart from the game's files.
    paths.database = dataDir / "local-server" / "marlowen.db";
    paths.log = logDir / "server.log";
    return paths;
}

LocalGameServer::LocalGameServer(Paths paths)
    : paths_(std::move(paths)), started_(std::chrono::steady_clock::now()) {
    Platform::Files::MakeDirectories(paths_.database.parent_path());
    Platform::Files::MakeDirectories(paths_.log.parent_path());
    std::error_code ec;
    // An earlier server.log.1 is replaced. The error code keeps a failed rename from throwing; the
    // old log is then emptied by O_TRUNC below. Either way Poll cannot mistake a "listening on"
    // line of the previous run for this one's.
    if (fs::exists(paths_.log, ec)) fs::rename(paths_.log, paths_.log.string() + ".1", ec);

    std::vector<std::string> args = {paths_.program.string(),
                                     "--address",
                                     "127.0.0.1",
                                     "--port",
                                     "0",
                                     "--db",
                                     paths_.database.string(),
                                     "--content",
                                     paths_.content.string()};
    // Built before the fork, because allocating memory in the child is not safe if another thread
    // held the allocator's lock. The pointers lead into args, which must stay unchanged until
    // execv.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // O_CLOEXEC keeps this descriptor out of other programs the game may start; the copies dup2
    // makes in the child do not inherit the flag and so survive execv.
    const int out = ::open(paths_.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        Fail("cannot write " + paths_.log.string() + ": " + std::strerror(errno));
        return;
    }
    // Taken before the fork so the child can compare it with its own parent below.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The child: only calls that are safe between fork and exec. It goes when the game
        // goes, however the game ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the game died before prctl took effect, no signal would come; the child then has a
        // different parent and leaves by itself.
        if (getppid() != parent) _exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0)
            _exit(127);
        // None of the game's files (its window's connection, its preference store) goes along.
        close_range(3, ~0U, 0);
        // A blocked signal stays blocked across exec. Without this, a mask inherited from the game
        // could keep the SIGTERM of Stop from reaching the server.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. Poll then reports "exited with 127"; _exit skips the
        // game's own exit handlers and buffers.
        _exit(127);
    }
    // Saved at once, as close may overwrite errno.
    const int forkErrno = errno;
    ::close(out);
    if (pid_ < 0) {
        pid_ = -1;
        Fail(std::string("cannot start it: ") + std::strerror(forkErrno));
        return;
    }
    Platform::Log::Info("local server: started " + paths_.program.string() + " (pid " +
                        std::to_string(pid_) + ") on " + paths_.database.string());
}

LocalGameServer::~LocalGameServer() {
    Stop();
}

void LocalGameServer::Fail(const std::string& why) {
    state_ = State::Failed;
    failure_ = why;
    Platform::Log::Error("local server: " + why);
}

LocalGameServer::State LocalGameServer::Poll() {
    // Ready and Failed are final: from then on neither the log nor the process is looked at here.
    if (state_ != State::Starting) return state_;
    static const std::regex listening(R"(^listening on (http://127\.0\.0\.1:[0-9]+)$)");
    const std::string text = Platform::Files::ReadAll(paths_.log).value_or("");
    std::size_t start = 0;
    // Only lines that end in a newline are tested. A half-written line could otherwise match too
    // early, giving port 451 where 45123 was being printed.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::smatch m;
        const std::string line = text.substr(start, nl - start);
        if (std::regex_match(line, m, listening)) {
            origin_ = m[1];
            state_ = State::Ready;
            Platform::Log::Info("local server: pid " + std::to_string(pid_) + " listening on " +
                                origin_);
            return state_;
        }
    }
    int status = 0;
    // WNOHANG gives 0 while the child runs. Once its pid comes back it has been collected and the
    // system may reuse the number, so pid_ is cleared to keep Stop from signalling a stranger.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        const std::string how = WIFEXITED(status)
                                    ? "exited with " + std::to_string(WEXITSTATUS(status))
                                    : "was ended by signal " + std::to_string(WTERMSIG(status));
        Fail("the server " + how + ": " + TailOf(paths_.log));
        return state_;
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (waited > StartSeconds) {
        // Fail goes first, so the quoted log ends where the server got stuck and not with its
        // shutdown messages.
        Fail("the server did not say where it listens within " +
             std::to_string(static_cast<int>(StartSeconds)) + " s: " + TailOf(paths_.log));
        Stop();
    }
    return state_;
}

bool LocalGameServer::Wait() {
    while (Poll() == State::Starting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return state_ == State::Ready;
}

void LocalGameServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(StopSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD, means there is no child left to wait for.
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > end) {
            Platform::Log::Error("local server: did not stop within " +
                                 std::to_string(static_cast<int>(StopSeconds)) + " s; killed");
            kill(pid_, SIGKILL);
            // This wait may block: SIGKILL cannot be caught or ignored, and collecting the child
            // leaves no zombie.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Platform::Log::Info("local server: stopped (pid " + std::to_string(pid_) + ")");
    pid_ = -1;
    // A server stopped while starting will never listen; marking it Failed ends a later Wait at
    // once. failure_ stays empty in this case.
    if (state_ == State::Starting) state_ = State::Failed;
}

}  // namespace QuizController
