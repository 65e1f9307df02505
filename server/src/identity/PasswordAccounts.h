#pragma once
// The password accounts (argon2id) of the local identity provider: sign-up, sign-in, refresh and
// sign-out under /identity/, each good one answering the social id, the name, the e-mail, a
// short-lived identity token and a refresh token for the silent sign-in. Attempts are slowed by
// SignInThrottle; password hashes in flight are bounded (HashGate).
#include <cstddef>
#include <cstdint>
#include <string>

#include "identity/HashGate.h"
#include "identity/IdentityProvider.h"

class Database;
class HttpServer;
class RequestRunner;
struct HttpRequest;

class PasswordAccounts {
  public:
    static constexpr std::int64_t RefreshSeconds = 30 * 24 * 60 * 60;
    // Password hashes (64 MiB each) running at once, and waiting for a turn beyond those.
    static constexpr int HashesRunning = 4;
    static constexpr int HashesWaiting = 8;
    static constexpr std::size_t MinPasswordBytes = 8;
    static constexpr std::size_t MaxPasswordBytes = 128;

    // tokens signs the identity tokens of the replies and outlives this.
    PasswordAccounts(const IdentityProvider& tokens, IdentityProvider::Clock clock);

    // The four POST pages, on workers, through runner (which outlives the routes).
    void AddRoutes(HttpServer& http, RequestRunner& runner);

  private:
    std::string SignUp(const HttpRequest& request, RequestRunner& runner);
    std::string SignIn(const HttpRequest& request, RequestRunner& runner);
    std::string Refresh(const HttpRequest& request, RequestRunner& runner);
    std::string SignOut(const HttpRequest& request, RequestRunner& runner);
    // The reply of a good sign-in: a fresh refresh token is stored for it.
    std::string SignedIn(Database& db, std::int64_t accountId, const std::string& kind,
                         const std::string& publicId, const std::string& name,
                         const std::string& email, const char* message);

    const IdentityProvider& tokens_;
    IdentityProvider::Clock clock_;
    HashGate hashes_{HashesRunning, HashesWaiting};
};
