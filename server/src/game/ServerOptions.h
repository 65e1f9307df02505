#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The server's settings, from the command line and the environment: every flag --some-name has a
// variable MARLOWEN_SOME_NAME, and a flag given wins over its variable. Run as a service (systemd's
// StateDirectory= sets STATE_DIRECTORY), the store, the server's own files and the content default
// to that directory instead of the working directory.
struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8080;  // 0 picks a free port
    // A SQLite file, or a PostgreSQL server as postgresql://[user[:password]@][host][:port]/name
    // (postgres:// too; a socket directory goes in ?host=/path). A password in it is a secret:
    // log it through DatabaseTarget::Redacted only.
    std::string db = "var/marlowen.db";
    // The server's own files (the identity signing key); empty means beside the SQLite file, or
    // var/ with PostgreSQL. Several servers on one PostgreSQL store share this directory.
    std::filesystem::path dataDir;
    std::filesystem::path content = "content/build";
    // Set when --content (or its variable) named the content; otherwise an installed server
    // falls back to the content installed beside it.
    bool contentGiven = false;
    // Base written into zip_path and picture addresses; empty means http://<address>:<port>.
    std::string publicUrl;
    int threads = 32;  // workers for requests that write; connections are not tied to threads
    // Threads that watch the connections, read requests and send replies (and files).
    int ioThreads = 4;
    // Rewarded videos a player may watch in one server day, as the game's advertising stand-in
    // offers them; the coin ledger allows that many video rewards a day.
    int videosPerDay = 20;
    // The server's calendar runs this many days ahead of the machine's: a later day (its quiz
    // of the day, its daily reward) tried out before it comes.
    int daysAhead = 0;
    // The proxies in front (nginx), by address: from these alone the client's address is taken
    // from X-Real-IP, for the sign-in slowdown, the stored registration address and /ip.
    std::vector<std::string> trustedProxies;
    // The log file, reopened on SIGHUP; empty means stderr as it is (the journal under systemd).
    std::filesystem::path logFile;
    // Connections one client address may hold at once; the proxies in front have no limit.
    int maxConnectionsPerAddress = 64;
    // Seconds a request has from its connection's first byte (or the end of the previous request
    // on that connection) to arrive whole, headers and body.
    int requestSeconds = 10;

    // The environment's variables by name; nullptr for one that is not set.
    using Environment = std::function<const char*(const char*)>;

    // Accepts "--name value" and "--name=value"; on a fault returns nothing and sets error.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                              std::string& error,
                                              const Environment& environment = {});
    // The variable that stands for a flag: --public-url is MARLOWEN_PUBLIC_URL.
    static std::string VariableOf(std::string_view flag);
    static std::string Usage();
};
