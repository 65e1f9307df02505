/*
 * Builds the server's options from the environment and the command line. Parse sets paths from the
 * state directory first, then puts the variables, rewritten as flags, ahead of the real flags and
 * runs one loop over them all. Later values overwrite earlier ones, which gives flags their
 * precedence; --trusted-proxy, which collects a list, has its own rule. The first bad argument
 * ends the parse with a message and no options.
 */
#include "game/ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "http/HttpServer.h"

namespace {

// Accepts a whole decimal number within min and max. from_chars skips no blanks, takes no plus
// sign and reports overflow, and the check of ptr refuses trailing text such as 80x. out is
// written just on success, so a failed parse leaves the default in it.
bool ParseInt(const std::string& text, int min, int max, int& out) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

}  // namespace

// Plain text, not derived from the list of known flags or from the defaults, so a change to either
// has to be made here as well.
std::string ServerOptions::Usage() {
    return "usage: marlowen-server [--address 127.0.0.1] [--port 8080] [--db var/marlowen.db]\n"
           "                       [--content content/build] [--public-url URL] [--threads 32]\n"
           "                       [--videos-per-day 20] [--days-ahead 0] [--data-dir DIR]\n"
           "                       [--trusted-proxy 127.0.0.1[,ADDRESS...]] [--log FILE]\n"
           "                       [--max-connections-per-address 64] [--request-seconds 10]\n"
           "                       [--io-threads 4]\n"
           "  --db takes a SQLite file or a PostgreSQL URL, postgresql://user@host:5432/name\n"
           "  (postgres:// too); the schema is created or upgraded at start on either.\n"
           "  --data-dir holds the identity signing key: beside a SQLite file, or var/ for\n"
           "  PostgreSQL, unless given.\n"
           "  --trusted-proxy names the proxies in front (nginx), IPv4 or IPv6 addresses: only\n"
           "  for requests from these is the client's address read from X-Real-IP.\n"
           "  Every flag can be given as a variable instead: --db as MARLOWEN_DB, --public-url\n"
           "  as MARLOWEN_PUBLIC_URL, and so on; a flag wins over its variable.\n";
}

// --public-url becomes MARLOWEN_PUBLIC_URL. A name with no dash is taken whole, but one with a
// dash loses its first two characters, so such a name must come with its leading dashes. Letters
// are raised by plain ASCII arithmetic, which does not depend on the locale.
std::string ServerOptions::VariableOf(std::string_view flag) {
    std::string name = "MARLOWEN_";
    for (char c : flag.substr(flag.rfind('-') == std::string_view::npos ? 0 : 2)) {
        name += c == '-' ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return name;
}

// Help takes the same way out as a mistake: no options, and the text to show in error.
std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& given,
                                                  std::string& error,
                                                  const Environment& environment) {
    // Decides both which variables are looked up and which names are accepted. A new flag needs an
    // entry here and a branch in the chain below; with the entry alone it would be accepted and
    // have no effect.
    static constexpr std::string_view Known[] = {
        "--address",         "--port",       "--db",
        "--content",         "--public-url", "--threads",
        "--videos-per-day",  "--days-ahead", "--data-dir",
        "--trusted-proxy",   "--log",        "--max-connections-per-address",
        "--request-seconds", "--io-threads"};
    ServerOptions options;
    // The variables first, as if given before the flags, which then replace them.
    std::vector<std::string> args;
    // environment may be an empty function, in which case no variable is read. An unset or empty
    // STATE_DIRECTORY leaves the built-in paths alone.
    const char* state = environment ? environment("STATE_DIRECTORY") : nullptr;
    if (state && *state) {
        // systemd may list several directories; the first is the service's own.
        std::string dir = state;
        // Without a colon find returns npos, which min turns into the full length;
        // /var/lib/a:/var/lib/b is cut to /var/lib/a.
        dir.resize(std::min(dir.find(':'), dir.size()));
        const std::filesystem::path root(dir);
        options.db = (root / "marlowen.db").string();
        options.dataDir = root;
        // contentGiven stays unset here, so a path taken from the state directory can still be
        // told from one given by flag or variable.
        options.content = root / "content";
    }
    if (environment) {
        for (const auto flag : Known) {
            const char* value = environment(VariableOf(flag).c_str());
            // Joined with an equals sign so that a variable's value cannot be mistaken for the
            // next flag. A variable that is set but empty is passed on too and is refused like an
            // empty flag, with a message that names the flag.
            if (value) args.push_back(std::string(flag) + "=" + value);
        }
    }
    // Arguments from this position on are real flags; --trusted-proxy needs to tell the two apart.
    const std::size_t fromEnvironment = args.size();
    bool proxiesGiven = false;
    args.insert(args.end(), given.begin(), given.end());
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Just the first equals sign splits, so --log=a=b.log gives the value a=b.log.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // Arguments are handled in order, so a mistake standing before --help is reported in place
        // of the usage text.
        if (name == "--help" || name == "-h") {
            error = Usage();
            return std::nullopt;
        }
        if (std::find(std::begin(Known), std::end(Known), name) == std::end(Known)) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // Takes the next argument as the value even if it begins with a dash, and moves i past
            // it so that the loop does not read it as a flag. Entries from variables carry their
            // value already and cannot reach into the flags.
            value = args[++i];
        }
        if (name == "--address") {
            options.address = value;
        } else if (name == "--port") {
            if (!ParseInt(value, 0, 65535, options.port)) {
                error = "--port must be a number from 0 to 65535";
                return std::nullopt;
            }
        } else if (name == "--db") {
            options.db = value;
        } else if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--content") {
            options.content = value;
            options.contentGiven = true;
        } else if (name == "--public-url") {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                error = "--public-url must start with http:// or https://";
                return std::nullopt;
            }
            options.publicUrl = value;
        } else if (name == "--videos-per-day") {
            if (!ParseInt(value, 0, 1000, options.videosPerDay)) {
                error = "--videos-per-day must be a number from 0 to 1000";
                return std::nullopt;
            }
        } else if (name == "--days-ahead") {
            if (!ParseInt(value, 0, 3650, options.daysAhead)) {
                error = "--days-ahead must be a number from 0 to 3650";
                return std::nullopt;
            }
        } else if (name == "--log") {
            options.logFile = value;
        } else if (name == "--max-connections-per-address") {
            if (!ParseInt(value, 1, 100000, options.maxConnectionsPerAddress)) {
                error = "--max-connections-per-address must be a number from 1 to 100000";
                return std::nullopt;
            }
        } else if (name == "--io-threads") {
            if (!ParseInt(value, 1, 64, options.ioThreads)) {
                error = "--io-threads must be a number from 1 to 64";
                return std::nullopt;
            }
        } else if (name == "--request-seconds") {
            if (!ParseInt(value, 1, 3600, options.requestSeconds)) {
                error = "--request-seconds must be a number from 1 to 3600";
                return std::nullopt;
            }
        } else if (name == "--trusted-proxy") {
            // Flags add to one another; the first of them replaces what the variable said.
            if (i >= fromEnvironment && !proxiesGiven) {
                // Done once, at the first flag. If the variable names A and the flags then name B
                // and C, the list ends as B and C.
                options.trustedProxies.clear();
                proxiesGiven = true;
            }
            // The bound is <= so that the empty entry after a trailing comma is looked at too.
            // Without a further comma the entry runs to the end, and start then moves to size() +
            // 1, which ends the loop.
            for (std::size_t start = 0; start <= value.size();) {
                const auto comma = std::min(value.find(',', start), value.size());
                const std::string entry = value.substr(start, comma - start);
                const std::string address = HttpServer::CanonicalAddress(entry);
                if (address.empty()) {
                    error = "--trusted-proxy takes IP addresses separated by commas, not \"" +
                            HttpServer::Printable(entry) + "\"";
                    return std::nullopt;
                }
                // Keeps the form CanonicalAddress returned, not the spelling that was given.
                options.trustedProxies.push_back(address);
                start = comma + 1;
            }
        } else if (name == "--threads") {
            if (!ParseInt(value, 1, 256, options.threads)) {
                error = "--threads must be a number from 1 to 256";
                return std::nullopt;
            }
        }
        // Catches the text options, such as --db=, whose branches assign without a check; an empty
        // number has already failed in ParseInt. The value assigned above does no harm, since
        // options is dropped on this return.
        if (value.empty() && name != "--public-url") {
            error = name + " must not be empty";
            return std::nullopt;
        }
    }
    return options;
}
