/*
 * Runs password accounts over HTTP and signs and verifies the Ed25519 identity tokens they yield.
 * The constructor settles the signing key and the table of issuers; ApplySchema must have made the
 * tables before a handler or Spend uses them. A POST passes through the wrapper in AddRoutes to
 * its handler, which reads the form, takes a turn in the hash gate when a password is involved,
 * and ends a good sign-in in SignedIn. The handlers write under the shared writeMutex in a write
 * transaction and keep slow hashing outside both. Check and Spend both rest on Verified.
 */
#include "IdentityProvider.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "AttemptThrottle.h"
#include "ConnectionPool.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DatabaseLease.h"
#include "HttpServer.h"
#include "InputError.h"
#include "Query.h"
#include "RequestInput.h"
#include "Transaction.h"

namespace {

// The UNIQUE email and the token_hash primary keys do real work: SignUp and Spend detect
// duplicates through their conflicts, not through a lookup beforehand. Refresh and spent tokens
// are stored as hashes, so the tables never hold a usable token. IF NOT EXISTS makes a repeated
// run harmless, but it also leaves an existing table's columns as they are.
constexpr const char* Tables = R"sql(
CREATE TABLE IF NOT EXISTS identity_accounts (
    id INTEGER PRIMARY KEY,
    public_id TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS identity_refresh (
    token_hash TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES identity_accounts(id),
    kind TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS identity_spent_tokens (
    token_hash TEXT PRIMARY KEY,
    expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS identity_spent_tokens_by_time ON identity_spent_tokens(expires_at);
)sql";

// These names serve both as the accepted form values and as the issuers of locally signed tokens.
// The error text in ReadKind spells them out separately and has to follow a change here.
const char* const Kinds[] = {"facebook", "google"};

bool IsKind(const std::string& kind) {
    return std::find(std::begin(Kinds), std::end(Kinds), kind) != std::end(Kinds);
}

// The result has two characters for each random byte: RandomHex(16) gives 32. sodium_init must
// have succeeded first, which the constructor sees to.
std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating NUL, hence the extra byte; pop_back removes it
    // again so that it does not end up in tokens and ids.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                   raw.size());
    hex.pop_back();
    return hex;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, so each one passes through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Json(int code, const std::string& message) {
    nlohmann::ordered_json reply;
    reply["ResultCode"] = code;
    reply["Message"] = message;
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw on
    // them.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReadKind(const RequestInput& input) {
    const std::string kind = input.Token("kind", 16, false);
    if (!IsKind(kind)) throw InputError("kind must be facebook or google");
    return kind;
}

std::string ReadEmail(const RequestInput& input) {
    const std::string email = Lower(input.Text("email", 254));
    const auto at = email.find('@');
    // A deliberately loose test around the first '@': "a@b" passes, while "@b", "a@" and anything
    // with a space are refused.
    if (at == std::string::npos || at == 0 || at + 1 == email.size() ||
        email.find(' ') != std::string::npos) {
        throw InputError("email must be an e-mail address");
    }
    return email;
}

std::string ReadPassword(const RequestInput& input) {
    const std::string password = input.Text("password", IdentityProvider::MaxPasswordBytes);
    // size() counts bytes, so four two-byte letters reach the minimum of 8.
    if (password.size() < IdentityProvider::MinPasswordBytes) {
        throw InputError("password must be at least " +
                         std::to_string(IdentityProvider::MinPasswordBytes) + " characters");
    }
    return password;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written whole under a name of its own and only then linked to its real name, readable by the
// owner alone from the start. link() fails when the name is taken, so of servers starting together
// on an empty directory exactly one puts its key there; false tells the others to read that one.
bool PlaceNewSecret(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary file sits beside the target because link() cannot cross file systems. mkostemp
    // overwrites the X's in place, so the string must be writable.
    std::string temp = path.string() + ".part-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    // The steps stop at the first failure, and a short write counts as one. Syncing before the
    // link means the real name cannot appear after a crash with its contents still unwritten.
    const bool written =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
    // Saved at once, since close aside, the unlink that follows may overwrite errno. The value
    // means something only if link() was really called, which is why it is tested together with
    // written.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        // The new name itself survives a crash only once its directory is on disk.
        const auto dir =
            path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
        // Syncing the directory is best effort: if it cannot be opened, the key is still in place
        // and the call still succeeds.
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }
    if (written && linkError == EEXIST) return false;
    throw std::runtime_error("cannot write " + path.string());
}

// The returned text carries its own salt and cost settings, so verifying needs nothing else
// stored, and hashing one password twice gives two different texts. The settings take much memory
// per call, so the request handlers hold a turn from hashes_ while hashing.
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
constexpr const char* BusyMessage = "the server is busy, try again in a moment";

std::string TooManyMessage(const char* what, std::int64_t wait) {
    return std::string("too many ") + what + "; try again in " + std::to_string(wait) + " s";
}

}  // namespace

// Either path leaves secretKey_ equal to the contents of the key file, so servers sharing the
// directory sign with the same key. The providers file is read last so that its entries can
// replace the built-in ones.
IdentityProvider::IdentityProvider(const std::filesystem::path& dataDir, ServerDay::Clock clock)
    : clock_(std::move(clock)) {
    // libsodium returns 1 when it is already initialised, so only a negative result is a failure.
    // This has to precede key generation and the random bytes.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const auto keyPath = dataDir / KeyFile;
    bool made = false;
    if (!std::filesystem::exists(keyPath)) {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        secretKey_.assign(reinterpret_cast<char*>(sk), sizeof sk);
        // The stack copy is wiped as soon as the member holds the key.
        sodium_memzero(sk, sizeof sk);
        made = PlaceNewSecret(keyPath, secretKey_);
    }
    // Another server's key, or one that lost the race to make it: the one in the file signs.
    if (!made) {
        // After a lost race this clears the unused key just generated; when the file already
        // existed the string is empty and nothing happens.
        sodium_memzero(secretKey_.data(), secretKey_.size());
        secretKey_ = ReadFile(keyPath);
        // The file holds raw key bytes, so even one added newline makes the length wrong and stops
        // the start.
        if (secretKey_.size() != IdentityToken::SecretKeyBytes) {
            throw std::runtime_error(keyPath.string() + " is not an identity signing key");
        }
        ::chmod(keyPath.c_str(), 0600);
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // An Ed25519 secret key in libsodium's form contains its public key, so no second file is
    // needed.
    crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secretKey_.data()));
    publicKey_.assign(reinterpret_cast<char*>(pk), sizeof pk);
    // Both local issuers share one key and one audience; only the issuer name differs.
    for (const char* kind : Kinds) providers_[kind] = Provider{kind, DefaultAudience, publicKey_};

    const auto providersPath = dataDir / ProvidersFile;
    if (std::filesystem::exists(providersPath)) {
        // With exceptions turned off, malformed JSON yields a discarded value, which is not an
        // array and so meets the same error as a wrong top-level type.
        const auto list = nlohmann::json::parse(ReadFile(providersPath), nullptr, false);
        if (!list.is_array()) throw std::runtime_error(providersPath.string() + " is not a list");
        for (const auto& entry : list) {
            // The null default makes a missing field fail is_string just as a wrongly typed one
            // does. is_object comes first because value() throws on anything else.
            if (!entry.is_object() || !entry.value("issuer", nlohmann::json()).is_string() ||
                !entry.value("audience", nlohmann::json()).is_string() ||
                !entry.value("key", nlohmann::json()).is_string()) {
                throw std::runtime_error(providersPath.string() +
                                         ": each provider needs issuer, audience and key texts");
            }
            const auto key = IdentityToken::FromBase64(entry["key"].get<std::string>());
            if (!key || key->size() != IdentityToken::PublicKeyBytes) {
                throw std::runtime_error(providersPath.string() +
                                         ": key must be a base64 Ed25519 public key");
            }
            const std::string issuer = entry["issuer"];
            // Assignment replaces: an entry for "google" displaces the local one, and Verified
            // then accepts that issuer only under the entry's key and audience. Of two entries
            // with one issuer, the later wins.
            providers_[issuer] = Provider{issuer, entry["audience"], *key};
        }
    }
}

void IdentityProvider::ApplySchema(Database& db) {
    Transaction transaction(db, Transaction::Mode::Schema);
    db.Execute(Tables);
    transaction.Commit();
}

std::string IdentityProvider::SocialId(const std::string& publicId) {
    return "id-" + publicId;
}

std::string IdentityProvider::IssueToken(const std::string& kind,
                                         const std::string& socialId) const {
    const std::int64_t now = clock_();
    // Issued at 1000, a token expires at 1600. The random last field keeps two tokens made for one
    // account in the same second apart; otherwise they would be identical and Spend would refuse
    // the second as used.
    return IdentityToken::Sign(
        {kind, socialId, DefaultAudience, now, now + TokenSeconds, RandomHex(16)}, secretKey_);
}

// Nothing is recorded here, so the same token passes again until it expires; Spend is the call
// that uses it up.
void IdentityProvider::Check(const std::string& token, const std::string& socialId) const {
    Verified(token, socialId);
}

// The order matters: the issuer selects the key, the signature is verified, and only then are
// audience, times and subject compared, all on the claims returned by Verify.
IdentityToken::Claims IdentityProvider::Verified(const std::string& token,
                                                 const std::string& socialId) const {
    if (token.empty()) throw InputError("id_token is missing");
    // The issuer is only read to pick the key; nothing of the claims counts before the
    // signature has been verified with that key.
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Equal positions mean there is a single dot, so no middle part to read.
    if (firstDot == std::string::npos || firstDot == lastDot) {
        throw InputError("id_token is not an identity token");
    }
    // For "aa.bbb.c" the dots are at 2 and 6, so this takes 3 characters from position 3: "bbb".
    const auto body = IdentityToken::FromBase64Url(
        std::string_view(token).substr(firstDot + 1, lastDot - firstDot - 1));
    // A body that does not decode becomes a JSON null and falls to the same refusal as one that
    // does not parse.
    const auto unverified = body ? nlohmann::json::parse(*body, nullptr, false) : nlohmann::json();
    if (!unverified.is_object() || !unverified.value("iss", nlohmann::json()).is_string()) {
        throw InputError("id_token is not an identity token");
    }
    const auto provider = providers_.find(unverified["iss"].get<std::string>());
    if (provider == providers_.end()) throw InputError("id_token is from an unknown issuer");
    const auto claims = IdentityToken::Verify(token, provider->second.publicKey);
    if (!claims) throw InputError("id_token is not signed by its issuer");
    if (claims->audience != provider->second.audience) {
        throw InputError("id_token is for another audience");
    }
    const std::int64_t now = clock_();
    // The expiry second itself is already too late: a token that expires at 1600 is good through
    // 1599.
    if (claims->expiresAt <= now) throw InputError("id_token has expired");
    // With the clock at 1000, an issue time of 1060 is still taken and 1061 is refused.
    if (claims->issuedAt > now + MaxClockSkewSeconds) {
        throw InputError("id_token is issued in the future");
    }
    if (claims->subject != socialId) throw InputError("id_token is for another social_id");
    return *claims;
}

// The mark lasts only if the caller commits, so spending and whatever the token pays for stand or
// fall together.
void IdentityProvider::Spend(Database& db, const std::string& token,
                             const std::string& socialId) const {
    const auto claims = Verified(token, socialId);
    const std::int64_t now = clock_();
    auto spent = db.Prepare(R"sql(
        INSERT INTO identity_spent_tokens (token_hash, expires_at) VALUES (?1, ?2)
        ON CONFLICT (token_hash) DO NOTHING RETURNING 1)sql");
    spent.Bind(1, IdentityToken::StoredHash(token)).Bind(2, claims.expiresAt);
    // RETURNING gives a row only when the insert happened. No row means the hash was already
    // there, so the test and the mark are one statement with no gap between them.
    if (!spent.Step()) throw InputError("id_token has been used already; sign in again");
    // A spent token that has expired is refused for its time anyway: forget it now and then.
    if (spent_.fetch_add(1, std::memory_order_relaxed) % 256 == 0) {
        db.Prepare("DELETE FROM identity_spent_tokens WHERE expires_at <= ?1").Bind(1, now).Run();
    }
}

// Must run inside the caller's write transaction: the reply is built before the commit, and the
// refresh token in it works only once that commit succeeds.
IdentityProvider::Reply IdentityProvider::SignedIn(Database& db, std::int64_t accountId,
                                                   const std::string& kind,
                                                   const std::string& publicId,
                                                   const std::string& name,
                                                   const std::string& email, const char* message) {
    // 64 hex characters, within the 128 that Refresh and SignOut read. The plain text leaves in
    // this reply alone; the table gets its hash.
    const std::string refresh = RandomHex(32);
    db.Prepare(
          "INSERT INTO identity_refresh (token_hash, account_id, kind, expires_at) "
          "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, IdentityToken::StoredHash(refresh))
        .Bind(2, accountId)
        .Bind(3, kind)
        .Bind(4, clock_() + RefreshSeconds)
        .Run();
    const std::string socialId = SocialId(publicId);
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = message;
    // expires_in is the lifetime of id_token in seconds, not that of the refresh token.
    reply["data"] = {{"social_id", socialId},    {"name", name},
                     {"email", email},           {"id_token", IssueToken(kind, socialId)},
                     {"refresh_token", refresh}, {"expires_in", TokenSeconds}};
    return {200, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// Works in two transactions with the hash between them: the first commits the count against the
// address, the second creates the account. Bad input throws before either, so it takes no turn and
// is not counted.
IdentityProvider::Reply IdentityProvider::SignUp(const HttpRequest& request, ConnectionPool& pool,
                                                 std::mutex& writeMutex) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string name = input.Text("name", 100);
    if (name.empty()) throw InputError("name must not be empty");
    const std::string email = ReadEmail(input);
    const std::string password = ReadPassword(input);
    // The turn first: a sign-up sent away busy has not been counted against its address.
    const auto turn = hashes_.Enter();
    if (!turn) return {503, Json(0, BusyMessage), 1};
    {
        // This scope gives back the connection and the lock before the hash, so other writers are
        // not held up by it.
        auto db = pool.Acquire();
        std::lock_guard writing(writeMutex);
        Transaction transaction(*db, Transaction::Mode::Write);
        // A positive result is the number of seconds to wait, passed on in both the message and
        // Retry-After. The count is committed separately and therefore stays even if the sign-up
        // later ends in 409.
        const std::int64_t wait = AttemptThrottle::Reserve(
            *db, {{"sign-up:" + request.remoteAddress, FreeAddressSignUps}}, clock_());
        if (wait > 0) return {429, Json(0, TooManyMessage("sign-ups", wait)), wait};
        transaction.Commit();
    }
    // The slow hash runs before the write lock is taken.
    const std::string hash = HashPassword(password);
    auto db = pool.Acquire();
    std::lock_guard writing(writeMutex);
    Transaction transaction(*db, Transaction::Mode::Write);
    const std::string publicId = RandomHex(8);
    // The unique address decides: of two sign-ups for one address, on two servers at once, the
    // second finds the first's row here and is refused.
    std::int64_t id = 0;
    {
        // RETURNING yields the new id, or no row on a duplicate address. The query lives only in
        // this block and is gone before the commit.
        auto insert = db->Prepare(
            "INSERT INTO identity_accounts (public_id, email, name, password_hash, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (email) DO NOTHING RETURNING id");
        insert.Bind(1, publicId).Bind(2, email).Bind(3, name).Bind(4, hash).Bind(5, clock_());
        if (!insert.Step()) return {409, Json(0, "an account with this e-mail address exists")};
        id = insert.Int(0);
    }
    // Same transaction as the insert, so an account and its first refresh token appear together or
    // not at all.
    auto reply = SignedIn(*db, id, kind, publicId, name, email, "Account created");
    transaction.Commit();
    return reply;
}

// Goes in three steps: count the attempt as a failure, check the password with no lock or
// connection held, then take the count back and issue tokens if it was right.
IdentityProvider::Reply IdentityProvider::SignIn(const HttpRequest& request, ConnectionPool& pool,
                                                 std::mutex& writeMutex) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string email = ReadEmail(input);
    // No minimum length here: a password that is too short simply fails as a wrong one, with the
    // same 401.
    const std::string password = input.Text("password", MaxPasswordBytes);
    // The pair first: a good sign-in ends its count, and takes its one attempt back from the
    // account's.
    const std::vector<AttemptThrottle::Limit> limits = {
        {"pair:" + email + " " + request.remoteAddress, FreePairFailures},
        {"account:" + email, FreeAccountFailures}};
    const auto turn = hashes_.Enter();
    if (!turn) return {503, Json(0, BusyMessage), 1};
    {
        auto db = pool.Acquire();
        std::lock_guard writing(writeMutex);
        Transaction transaction(*db, Transaction::Mode::Write);
        // Counting before the check keeps many parallel guesses from all getting through before
        // the first failure is recorded.
        const std::int64_t wait = AttemptThrottle::Reserve(*db, limits, clock_());
        if (wait > 0) return {429, Json(0, TooManyMessage("failed sign-ins", wait)), wait};
        transaction.Commit();
    }
    // id stays 0 when no row matches, and the check below reads 0 as an unknown address.
    std::int64_t id = 0;
    std::string publicId, name, hash;
    {
        auto db = pool.Acquire();
        // Reading needs no writeMutex, and the connection is back in the pool before the slow
        // verification.
        Transaction transaction(*db, Transaction::Mode::Read);
        auto row = db->Prepare(
            "SELECT id, public_id, name, password_hash FROM identity_accounts WHERE email = ?1");
        row.Bind(1, email);
        if (row.Step()) {
            id = row.Int(0);
            publicId = row.Text(1);
            name = row.Text(2);
            hash = row.Text(3);
        }
    }
    // An unknown address costs the same hash as a wrong password, so timing tells nothing.
    static const std::string dummy = HashPassword("-");
    // The dummy is a real hash of "-", so that password would verify for an unknown address; the
    // id test refuses it. It stands after the verification so that the hash is computed in both
    // cases.
    const bool good = crypto_pwhash_str_verify(id ? hash.c_str() : dummy.c_str(), password.data(),
                                               password.size()) == 0 &&
                      id != 0;
    // Already counted.
    if (!good) return {401, Json(0, "wrong e-mail address or password")};
    auto db = pool.Acquire();
    std::lock_guard writing(writeMutex);
    Transaction transaction(*db, Transaction::Mode::Write);
    // Takes the same limits, in the same order, as Reserve above, and commits together with the
    // new refresh token.
    AttemptThrottle::Forgive(*db, limits);
    auto reply = SignedIn(*db, id, kind, publicId, name, email, "Signed in");
    transaction.Commit();
    return reply;
}

// Deleting the old token and storing the new one share a transaction, so a failure in between does
// not commit the loss of the old one.
IdentityProvider::Reply IdentityProvider::Refresh(const HttpRequest& request, ConnectionPool& pool,
                                                  std::mutex& writeMutex) {
    const auto input = RequestInput::FromForm(request);
    const std::string kind = ReadKind(input);
    const std::string token = input.Token("refresh_token", 128, false);
    auto db = pool.Acquire();
    std::lock_guard writing(writeMutex);
    Transaction transaction(*db, Transaction::Mode::Write);
    // Each refresh token is used once: the reply carries the next one. Taking it is the delete
    // itself, so the same token sent to two servers at once signs in only one of them.
    std::int64_t id = 0;
    {
        auto taken = db->Prepare(R"sql(
            DELETE FROM identity_refresh
            WHERE token_hash = ?1 AND kind = ?2 AND expires_at > ?3 RETURNING account_id)sql");
        taken.Bind(1, IdentityToken::StoredHash(token)).Bind(2, kind).Bind(3, clock_());
        // Unknown, already used, expired and wrong-kind tokens all get this one answer. A token is
        // over at its expiry second, as expires_at must be greater than now.
        if (!taken.Step()) return {401, Json(0, "the sign-in has ended; sign in again")};
        id = taken.Int(0);
    }
    auto row = db->Prepare("SELECT public_id, name, email FROM identity_accounts WHERE id = ?1");
    row.Bind(1, id);
    if (!row.Step()) return {401, Json(0, "the sign-in has ended; sign in again")};
    const std::string publicId = row.Text(0), name = row.Text(1), email = row.Text(2);
    auto reply = SignedIn(*db, id, kind, publicId, name, email, "Signed in");
    transaction.Commit();
    return reply;
}

// Answers 200 whether or not the token was stored, so repeating a sign-out is harmless. Identity
// tokens already issued stay valid until they expire, since Verified consults no table.
IdentityProvider::Reply IdentityProvider::SignOut(const HttpRequest& request, ConnectionPool& pool,
                                                  std::mutex& writeMutex) {
    const auto input = RequestInput::FromForm(request);
    const std::string token = input.Token("refresh_token", 128, false);
    auto db = pool.Acquire();
    std::lock_guard writing(writeMutex);
    Transaction transaction(*db, Transaction::Mode::Write);
    db->Prepare("DELETE FROM identity_refresh WHERE token_hash = ?1")
        .Bind(1, IdentityToken::StoredHash(token))
        .Run();
    transaction.Commit();
    return {200, Json(1, "Signed out")};
}

// The handlers capture this, pool and writeMutex by reference, so all three must outlive the
// routes registered on http.
void IdentityProvider::AddRoutes(HttpServer& http, ConnectionPool& pool, std::mutex& writeMutex) {
    using Handler = Reply (IdentityProvider::*)(const HttpRequest&, ConnectionPool&, std::mutex&);
    const std::pair<const char*, Handler> routes[] = {
        {"sign_up", &IdentityProvider::SignUp},
        {"sign_in", &IdentityProvider::SignIn},
        {"refresh", &IdentityProvider::Refresh},
        {"sign_out", &IdentityProvider::SignOut},
    };
    for (const auto& route : routes) {
        // Copied out because routes is a local array that is gone by the time a request arrives.
        const Handler handler = route.second;
        // These handlers wait for locks, connections and password hashes, so they run on a worker
        // and not on an I/O thread.
        http.Route("POST", std::string(PathPrefix) + route.first, HttpServer::Runs::OnWorker,
                   [this, handler, &pool, &writeMutex](const HttpRequest& request,
                                                       HttpResponse& response) {
                       // The preset 500 is what remains when the last catch merely logs. That
                       // broad catch must stay last, because the first one that matches is taken.
                       Reply reply{500, Json(0, "internal server error")};
                       try {
                           reply = (this->*handler)(request, pool, writeMutex);
                       } catch (const InputError& e) {
                           reply = {400, Json(0, e.what())};
                       } catch (const DatabaseError& e) {
                           // The details go to the log; the client gets only a general text.
                           std::fprintf(stderr, "error: identity: %s\n", e.what());
                           reply = {503, Json(0, "the server could not store this, try again")};
                       } catch (const std::exception& e) {
                           std::fprintf(stderr, "error: identity: %s\n", e.what());
                       }
                       response.Set(reply.status, reply.body, "application/json");
                       response.headers.emplace_back("Cache-Control", "no-store");
                       // retryAfter defaults to 0, so the header appears only on the busy and
                       // throttled replies.
                       if (reply.retryAfter > 0) {
                           response.headers.emplace_back("Retry-After",
                                                         std::to_string(reply.retryAfter));
                       }
                   });
    }
    // Can run on the I/O thread because it reads only constants and publicKey_, which is set in
    // the constructor, and takes no lock or connection.
    http.Route("GET", std::string(PathPrefix) + "keys", HttpServer::Runs::OnIoThread,
               [this](const HttpRequest&, HttpResponse& response) {
                   nlohmann::ordered_json keys = nlohmann::ordered_json::array();
                   // Lists the local key under both kinds, even where the providers file has
                   // replaced one. The three fields are those the constructor reads from such a
                   // file.
                   for (const char* kind : Kinds) {
                       keys.push_back({{"issuer", kind},
                                       {"audience", DefaultAudience},
                                       {"key", IdentityToken::Base64(publicKey_)}});
                   }
                   response.Set(200, keys.dump() + "\n", "application/json");
               });
}
