#pragma once
// The reference server as the identity provider of both sign-in kinds ("facebook" and "google"):
// its signing key and the identity tokens it issues, and the check of the identity token that
// Login/social_login carries, against its own key or a configured provider's. The password
// accounts that sign players in live in PasswordAccounts, their throttles in SignInThrottle.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "identity/IdentityToken.h"

class Database;
class HttpServer;

class IdentityProvider {
  public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970-01-01 00:00 UTC

    static constexpr const char* PathPrefix = "/identity/";
    static constexpr const char* KeyFile = "identity-ed25519.key";
    // Providers used instead of the local one for their issuer: a JSON array of
    // {"issuer", "audience", "key"} with the Ed25519 public key in base64.
    static constexpr const char* ProvidersFile = "identity-providers.json";
    static constexpr const char* DefaultAudience = "marlowen";
    static constexpr std::array<const char*, 2> Kinds = {"facebook", "google"};
    static constexpr std::int64_t TokenSeconds = 10 * 60;
    // An identity token issued this far ahead of the server's clock is still taken (clocks of
    // two machines differ a little); one issued later than that is refused.
    static constexpr std::int64_t MaxClockSkewSeconds = 60;

    struct Provider {
        std::string issuer;
        std::string audience;
        std::string publicKey;  // 32 bytes
    };

    // Loads the signing key from dataDir, or makes one there (readable by the owner only) on the
    // first start; reads the providers file when there is one. Throws std::runtime_error for an
    // unreadable key or a broken providers file.
    IdentityProvider(const std::filesystem::path& dataDir, Clock clock);

    static bool IsKind(const std::string& kind);
    // GET /identity/keys: the local provider's public key for each kind.
    void AddRoutes(HttpServer& http) const;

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

    Clock clock_;
    std::string secretKey_;
    std::string publicKey_;
    std::map<std::string, Provider> providers_;  // by issuer
    mutable std::atomic<std::uint64_t> spent_{0};
};
