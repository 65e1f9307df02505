#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "ServerOptions.h"

#ifndef MARLOWEN_VERSION
#define MARLOWEN_VERSION "0.1"
#endif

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
    const auto options =
        ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), ServerOptions::Usage().c_str());
        return 2;
    }

    // Signals are taken by one waiting thread, which stops the server cleanly; blocking them
    // before any thread starts keeps every worker thread out of it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::int64_t ahead = std::int64_t{options->daysAhead} * ServerDay::SecondsPerDay;
    GameServer server(*options, [ahead] { return ServerDay::SystemSeconds() + ahead; });
    try {
        const int port = server.Bind();
        std::printf("listening on http://%s:%d\n", options->address.c_str(), port);
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlowen-server: %s\n", e.what());
        return 1;
    }

    std::atomic<bool> served{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that comes before the server is listening finds nothing to stop yet.
        while (!served) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool ok = server.Run();
    served = true;
    // Wakes the waiting thread when serving ended on its own.
    kill(getpid(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
