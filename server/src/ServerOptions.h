#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The server's settings, all from the command line.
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
    // Base written into zip_path and picture addresses; empty means http://<address>:<port>.
    std::string publicUrl;
    int threads = 32;  // workers for requests that write; connections are not tied to threads
    // Rewarded videos a player may watch in one server day, as the game's advertising stand-in
    // offers them; the coin ledger allows that many video rewards a day.
    int videosPerDay = 20;
    // The server's calendar runs this many days ahead of the machine's: a later day (its quiz
    // of the day, its daily reward) tried out before it comes.
    int daysAhead = 0;
    // The proxies in front (nginx), by address: from these alone the client's address is taken
    // from X-Real-IP, for the sign-in slowdown, the stored registration address and /ip.
    std::vector<std::string> trustedProxies;

    // Accepts "--name value" and "--name=value"; on a fault returns nothing and sets error.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                              std::string& error);
    static std::string Usage();
};
