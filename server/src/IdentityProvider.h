#pragma once
// The reference server as the identity provider of both sign-in kinds ("facebook" and "google"):
// password accounts (argon2id), sign-up and sign-in under /identity/ answering the social id, the
// name, the e-mail, a short-lived signed identity token and a refresh token for the silent
// sign-in; failed sign-ins slowed per account and address pair (with a higher bound per account)
// and sign-ups per address, counted in the store that every server on it shares; password hashes
// in flight bounded. It also checks the identity token that Login/social_login carries, against
// its own key or a configured provider's.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HashGate.h"
#include "IdentityToken.h"
#include "ServerDay.h"

class ConnectionPool;
class Database;
class HttpServer;
struct HttpRequest;
struct HttpResponse;

class IdentityProvider {
  public:
    static constexpr const char* PathPrefix = "/identity/";
    static constexpr const char* KeyFile = "identity-ed25519.key";
    // Providers used instead of the local one for their issuer: a JSON array of
    // {"issuer", "audience", "key"} with the Ed25519 public key in base64.
    static constexpr const char* ProvidersFile = "identity-providers.json";
    static constexpr const char* DefaultAudience = "marlowen";
    static constexpr std::int64_t TokenSeconds = 10 * 60;
    static constexpr std::int64_t RefreshSeconds = 30 * 24 * 60 * 60;
    // An identity token issued this far ahead of the server's clock is still taken (clocks of
    // two machines differ a little); one issued later than that is refused.
    static constexpr std::int64_t MaxClockSkewSeconds = 60;
    // Failed sign-ins of one account from one address before they are slowed (one household,
    // one mistyping). A stranger who knows the address slows only the pair it tries from.
    static constexpr int FreePairFailures = 3;
    // Failed sign-ins of one account from every address together before all of its sign-ins
    // are slowed: a bound for guessers spread over many addresses, far above what one stranger
    // reaches in an hour once the pair is slowed (about 25).
    static constexpr int FreeAccountFailures = 50;
    // Sign-ups from one address within an hour before they are slowed.
    static constexpr int FreeAddressSignUps = 10;
    // Password hashes (64 MiB each) running at once, and waiting for a turn beyond those.
    static constexpr int HashesRunning = 4;
    static constexpr int HashesWaiting = 8;
    static constexpr std::size_t MinPasswordBytes = 8;
    static constexpr std::size_t MaxPasswordBytes = 128;

    struct Provider {
        std::string issuer;
        std::string audience;
        std::string publicKey;  // 32 bytes
    };

    // Loads the signing key from dataDir, or makes one there (readable by the owner only) on the
    // first start; reads the providers file when there is one. Throws std::runtime_error for an
    // unreadable key or a broken providers file.
    IdentityProvider(const std::filesystem::path& dataDir, ServerDay::Clock clock);

    // The tables, on a connection of the store.
    static void ApplySchema(Database& db);
    void AddRoutes(HttpServer& http, ConnectionPool& pool, std::mutex& writeMutex);

    // For Login/social_login: throws InputError unless token is a valid identity token, unexpired,
    // of a known issuer, for that issuer's audience and with socialId as its subject.
    // An identity token issued more than MaxClockSkewSeconds in the future is refused too.
    void Check(const std::string& token, const std::string& socialId) const;
    // Check, and the token is spent: each serves one social login. Its hash is remembered (in the
    // caller's write transaction) until it expires, so the same token sent again, to this server
    // or another on the store, is refused.
    void Spend(Database& db, const std::string& token, const std::string& socialId) const;

    // A token of the local provider (tests, and the sign-in replies).
    std::string IssueToken(const std::string& kind, const std::string& socialId) const;
    // The social id of an account: "id-" and its public id. One account signs in under either
    // kind with the same id, so the same e-mail and password find the same game account.
    static std::string SocialId(const std::string& publicId);
    const std::string& PublicKey() const { return publicKey_; }

  private:
    // The claims of a token Check accepts; throws InputError as Check does.
    IdentityToken::Claims Verified(const std::string& token, const std::string& socialId) const;

    struct Reply {
        int status;
        std::string body;
        std::int64_t retryAfter = 0;
    };

    Reply SignUp(const HttpRequest& request, ConnectionPool& pool, std::mutex& writeMutex);
    Reply SignIn(const HttpRequest& request, ConnectionPool& pool, std::mutex& writeMutex);
    Reply Refresh(const HttpRequest& request, ConnectionPool& pool, std::mutex& writeMutex);
    Reply SignOut(const HttpRequest& request, ConnectionPool& pool, std::mutex& writeMutex);
    // The reply of a good sign-in: a fresh refresh token is stored for it.
    Reply SignedIn(Database& db, std::int64_t accountId, const std::string& kind,
                   const std::string& publicId, const std::string& name, const std::string& email,
                   const char* message);

    ServerDay::Clock clock_;
    std::string secretKey_;
    std::string publicKey_;
    std::map<std::string, Provider> providers_;  // by issuer
    HashGate hashes_{HashesRunning, HashesWaiting};
    mutable std::atomic<std::uint64_t> spent_{0};
};
