#include <pthread.h>
#include <signal.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/GameServer.h"
#include "game/ServerOptions.h"
#include "http/ServerLog.h"

#ifndef MARLOWEN_VERSION
#define MARLOWEN_VERSION "0.1"
#endif

namespace {

// SIGHUP: the content is read again and the log file reopened (after a rotation). Every request
// line taken before goes to the old file first, so a rotation loses none.
void Reload(GameServer& server, const ServerOptions& options) {
    sd_notifyf(
        0, "RELOADING=1\nMONOTONIC_USEC=%llu",
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count()));
    if (!options.logFile.empty()) {
        server.FlushLog();
        std::string error;
        if (!ServerLog::Reopen(options.logFile.string(), error)) ServerLog::Error(error);
    }
    try {
        server.Reload();
    } catch (const std::exception& e) {
        ServerLog::Error(std::string("reload refused, the content served is unchanged: ") +
                         e.what());
    }
    sd_notify(0, "READY=1");
}

}  // namespace

int main(int argc, char** argv) {
    // Asked for, help and the version are answers, not faults: stdout and 0.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(ServerOptions::Usage().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("marlowen-server %s\n", MARLOWEN_VERSION);
            return 0;
        }
    }
    std::string error;
    auto options = ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error,
                                        [](const char* name) { return getenv(name); });
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), ServerOptions::Usage().c_str());
        return 2;
    }
    ServerLog::Configure();
    if (!options->logFile.empty() && !ServerLog::Reopen(options->logFile.string(), error)) {
        std::fprintf(stderr, "marlowen-server: %s\n", error.c_str());
        return 1;
    }
    // An installed server with no --content serves the content installed beside it
    // (<prefix>/share/marlowen/content) when there is none where it looked: content/build where
    // it was started or, as a service, the state directory's content, which the package does not
    // fill.
    std::error_code ec;
    const std::filesystem::path installed =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share" /
        "marlowen" / "content";
    if (!options->contentGiven &&
        !std::filesystem::exists(options->content / "catalogue.json", ec) &&
        std::filesystem::exists(installed / "catalogue.json", ec))
        options->content = installed;

    // Signals are taken by one waiting thread, which stops the server cleanly or reloads it;
    // blocking them before any thread starts keeps every worker thread out of it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::int64_t ahead = std::int64_t{options->daysAhead} * ServerDay::SecondsPerDay;
    GameServer server(*options, [ahead] { return ServerDay::SystemSeconds() + ahead; });
    try {
        const int port = server.Bind();
        std::printf("listening on %s\n", GameServer::HostUrl(options->address, port).c_str());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        ServerLog::Error(std::string("marlowen-server: ") + e.what());
        return 1;
    }

    std::atomic<bool> served{false};
    std::atomic<bool> serving{false};
    std::thread waiter([&] {
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            // A reload before serving began would race the start; the content just read is
            // current then anyway.
            if (signal == SIGHUP && !served) {
                if (serving) Reload(server, *options);
                continue;
            }
            break;
        }
        sd_notify(0, "STOPPING=1");
        // A signal that comes before the server is listening finds nothing to stop yet.
        while (!served) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool ok = server.Run([&] {
        serving = true;
        sd_notify(0, "READY=1");
    });
    served = true;
    // Wakes the waiting thread when serving ended on its own.
    kill(getpid(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
}
