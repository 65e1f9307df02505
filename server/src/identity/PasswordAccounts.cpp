/*
 * Serves the password accounts: sign-up, sign-in, token refresh and sign-out, each as a form POST
 * with a JSON reply. The two that hash a password first read their input, take a turn at hashes_,
 * count the attempt in a short transaction, hash with no transaction open and then write the
 * result in another. The three that sign someone in end in SignedIn, which stores a new refresh
 * token and issues an identity token. Refusals are thrown as InputError or AccessRefused.
 */
#include "identity/PasswordAccounts.h"

#include <sodium.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "http/AccessRefused.h"
#include "http/HttpServer.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "http/RequestRunner.h"
#include "identity/SignInThrottle.h"
#include "store/Database.h"
#include "store/Query.h"

namespace {

constexpr int Conflict = 409;
constexpr int Unauthorized = 401;
constexpr int Unavailable = 503;

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which bytes above 127 would be
    // where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReadKind(const RequestInput& input) {
    const std::string kind = input.Token("kind", 16, false);
    if (!IdentityProvider::IsKind(kind)) throw InputError("kind must be facebook or google");
    return kind;
}

std::string ReadEmail(const RequestInput& input) {
    const std::string email = Lower(input.Text("email", 254));
    const auto at = email.find('@');
    // Asks only for something on both sides of the first "@" and no space: "a@b" passes, "@b" and
    // "a@" do not.
    if (at == std::string::npos || at == 0 || at + 1 == email.size() ||
        email.find(' ') != std::string::npos) {
        throw InputError("email must be an e-mail address");
    }
    return email;
}

std::string ReadPassword(const RequestInput& input) {
    const std::string password = input.Text("password", PasswordAccounts::MaxPasswordBytes);
    if (password.size() < PasswordAccounts::MinPasswordBytes) {
        throw InputError("password must be at least " +
                         std::to_string(PasswordAccounts::MinPasswordBytes) + " characters");
    }
    return password;
}

// The returned text holds the salt and cost settings along with the hash, so one column is enough
// to verify a password later, even if the limits used here change.
std::string HashPassword(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("out of memory for the password hash");
    }
    return hash;
}

// Too many password hashes in flight: the caller is told at once to come back, not held.
HashGate::Pass EnterOrRefuse(HashGate& hashes) {
    auto turn = hashes.Enter();
    if (!turn) throw AccessRefused("the server is busy, try again in a moment", Unavailable, 1);
    return turn;
}

struct Account {
    std::int64_t id = 0;
    std::string publicId, name, hash;
};

}  // namespace

PasswordAccounts::PasswordAccounts(const IdentityProvider& tokens, IdentityProvider::Clock clock)
    : tokens_(tokens), clock_(std::move(clock)) {}

// Must run in the caller's write transaction, so that the refresh token is stored together with
// whatever led to it. Only the token's hash goes into the table; the plain token exists in this
// reply alone.
std::string PasswordAccounts::SignedIn(Database& db, std::int64_t accountId,
                                       const std::string& kind, const std::string& publicId,
                                       const std::string& name, const std::string& email,
                                       const char* message) {
    const std::string refresh = IdentityToken::RandomHex(32);
    db.Prepare(
          "INSERT INTO identity_refresh (token_hash, account_id, kind, expires_at) "
          "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, IdentityToken::StoredHash(refresh))
        .Bind(2, accountId)
        .Bind(3, kind)
        .Bind(4, clock_() + RefreshSeconds)
        .Run();
    const std::string socialId = IdentityProvider::SocialId(publicId);
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = message;
    reply["data"] = {{"social_id", socialId},    {"name", name},
                     {"email", email},           {"id_token", tokens_.IssueToken(kind, socialId)},
                     {"refresh_token", refresh}, {"expires_in", IdentityProvider::TokenSeconds}};
    // By default dump throws on text that is not valid UTF-8. With replace, such bytes in a name
    // become the replacement character and the reply still goes out.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PasswordAccounts::SignUp(const HttpRequest& request, RequestRunner& runner) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string name = input.Text("name", 100);
    if (name.empty()) throw InputError("name must not be empty");
    const std::string email = ReadEmail(input);
    const std::string password = ReadPassword(input);
    // The turn first: a sign-up sent away busy has not been counted against its address.
    const auto turn = EnterOrRefuse(hashes_);
    // A transaction of its own, finished before the hash starts: the attempt stays counted even
    // when the insert below is refused for a taken address.
    runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        SignInThrottle::ReserveSignUp(db, request.remoteAddress, clock_());
        return true;
    });
    // The slow hash runs before the write lock is taken.
    const std::string hash = HashPassword(password);
    return runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        const std::string publicId = IdentityToken::RandomHex(8);
        // The unique address decides: of two sign-ups for one address, on two servers at once,
        // the second finds the first's row here and is refused.
        std::int64_t id = 0;
        {
            // The inner block ends this statement before SignedIn prepares its own on the same
            // database.
            auto insert = db.Prepare(
                "INSERT INTO identity_accounts (public_id, email, name, password_hash, "
                "created_at) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (email) DO NOTHING "
                "RETURNING id");
            insert.Bind(1, publicId).Bind(2, email).Bind(3, name).Bind(4, hash).Bind(5, clock_());
            // No returned row means that the address was taken and nothing was inserted.
            if (!insert.Step()) {
                throw AccessRefused("an account with this e-mail address exists", Conflict);
            }
            id = insert.Int(0);
        }
        return SignedIn(db, id, kind, publicId, name, email, "Account created");
    });
}

std::string PasswordAccounts::SignIn(const HttpRequest& request, RequestRunner& runner) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string email = ReadEmail(input);
    // Read without the minimum length that sign-up demands, so a password that is too short is
    // counted and answered like any other wrong one.
    const std::string password = input.Text("password", MaxPasswordBytes);
    // The turn is held until the method returns, so it covers the hash and the transactions around
    // it.
    const auto turn = EnterOrRefuse(hashes_);
    runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        SignInThrottle::ReserveSignIn(db, email, request.remoteAddress, clock_());
        return true;
    });
    // The account is copied out so that the transaction can end before the slow verification. An
    // id left at 0 means that no account has this address.
    const Account account = runner.InTransaction(Transaction::Mode::Read, [&](Database& db) {
        Account found;
        auto row = db.Prepare(
            "SELECT id, public_id, name, password_hash FROM identity_accounts WHERE email = ?1");
        row.Bind(1, email);
        if (row.Step()) found = {row.Int(0), row.Text(1), row.Text(2), row.Text(3)};
        return found;
    });
    // An unknown address costs the same hash as a wrong password, so timing tells nothing.
    static const std::string dummy = HashPassword("-");
    // The hash is verified before the id is tested; the other way round, an unknown address would
    // skip the slow step. The id test is still needed, because the password "-" matches the dummy
    // hash.
    const bool good = crypto_pwhash_str_verify(account.id ? account.hash.c_str() : dummy.c_str(),
                                               password.data(), password.size()) == 0 &&
                      account.id != 0;
    // Already counted.
    if (!good) throw AccessRefused("wrong e-mail address or password", Unauthorized);
    // Reached only with the right password. The throttle update and the new refresh token belong
    // to one transaction, so they take effect together.
    return runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        SignInThrottle::SignedIn(db, email, request.remoteAddress);
        return SignedIn(db, account.id, kind, account.publicId, account.name, email, "Signed in");
    });
}

std::string PasswordAccounts::Refresh(const HttpRequest& request, RequestRunner& runner) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string token = input.Token("refresh_token", 128, false);
    return runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        // Each refresh token is used once: the reply carries the next one. Taking it is the
        // delete itself, so the same token sent to two servers at once signs in only one of them.
        // A refusal rolls the delete back with the rest.
        std::int64_t id = 0;
        {
            auto taken = db.Prepare(R"sql(
                DELETE FROM identity_refresh
                WHERE token_hash = ?1 AND kind = ?2 AND expires_at > ?3 RETURNING account_id)sql");
            taken.Bind(1, IdentityToken::StoredHash(token)).Bind(2, kind).Bind(3, clock_());
            // An unknown, used or expired token and one issued for the other kind all end here
            // with the same answer.
            if (!taken.Step()) {
                throw AccessRefused("the sign-in has ended; sign in again", Unauthorized);
            }
            id = taken.Int(0);
        }
        // The name and e-mail are read afresh, so the reply carries what the account holds now and
        // not what it held at sign-in.
        auto row = db.Prepare("SELECT public_id, name, email FROM identity_accounts WHERE id = ?1");
        row.Bind(1, id);
        if (!row.Step()) throw AccessRefused("the sign-in has ended; sign in again", Unauthorized);
        const std::string publicId = row.Text(0), name = row.Text(1), email = row.Text(2);
        return SignedIn(db, id, kind, publicId, name, email, "Signed in");
    });
}

// A token that matches no row gets the same reply, so signing out twice is harmless. Only the
// refresh token is deleted; an id_token already handed out runs until its own expiry.
std::string PasswordAccounts::SignOut(const HttpRequest& request, RequestRunner& runner) {
    const auto input = RequestInput::FromForm(request);
    const std::string token = input.Token("refresh_token", 128, false);
    runner.InTransaction(Transaction::Mode::Write, [&](Database& db) {
        db.Prepare("DELETE FROM identity_refresh WHERE token_hash = ?1")
            .Bind(1, IdentityToken::StoredHash(token))
            .Run();
        return true;
    });
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Signed out";
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void PasswordAccounts::AddRoutes(HttpServer& http, RequestRunner& runner) {
    using Handler = std::string (PasswordAccounts::*)(const HttpRequest&, RequestRunner&);
    // Every handler has the same signature, so a new endpoint needs only its method and a line in
    // this table.
    const std::pair<const char*, Handler> routes[] = {
        {"sign_up", &PasswordAccounts::SignUp},
        {"sign_in", &PasswordAccounts::SignIn},
        {"refresh", &PasswordAccounts::Refresh},
        {"sign_out", &PasswordAccounts::SignOut},
    };
    for (const auto& route : routes) {
        const Handler handler = route.second;
        const std::string path = std::string(IdentityProvider::PathPrefix) + route.first;
        // These handlers wait for the database and some for a hash, so they run on a worker. The
        // lambda copies handler and path, which end with each loop pass, but keeps this and runner
        // by reference: both must outlive the routes.
        http.Route(
            "POST", path, HttpServer::Runs::OnWorker,
            [this, handler, path, &runner](const HttpRequest& request, HttpResponse& response) {
                runner.Reply(path, RequestRunner::Identity, response,
                             [&] { return (this->*handler)(request, runner); });
            });
    }
}
