/*
 * Keeps the Ed25519 signing key on disk, issues identity tokens with it and decides whether a
 * presented token is accepted. The constructor settles the key first, then fills providers_, the
 * issuer table that later checks read. Check and Spend both go through Verified; Spend also
 * records the token's hash so that it works once. The clock passed in supplies the time for
 * issuing and for checking, so both follow the same source.
 */
#include "identity/IdentityProvider.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "http/HttpServer.h"
#include "http/InputError.h"
#include "store/Database.h"
#include "store/Query.h"

namespace {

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
    // The temporary file sits beside the final one because link() cannot cross file systems.
    // mkostemp writes the chosen name back into temp.
    std::string temp = path.string() + ".part-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    // A short write counts as a failure. The bytes are flushed before the link, so the real name
    // is never given to a key that is not yet on disk.
    const bool written =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
    // Saved at once, because unlink may overwrite errno. It means something only when link was
    // really called, which is why the EEXIST test below also asks for written.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        // The new name itself survives a crash only once its directory is on disk.
        const auto dir =
            path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
        // Flushing the directory is an extra: if it cannot be opened, the call still succeeds,
        // since the key is already linked.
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

}  // namespace

IdentityProvider::IdentityProvider(const std::filesystem::path& dataDir, Clock clock)
    : clock_(std::move(clock)) {
    // libsodium must be initialised before its other calls. A repeated call returns 1, so only a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const auto keyPath = dataDir / KeyFile;
    bool made = false;
    // This test only saves needless work. Two servers may both find no file, and then the link in
    // PlaceNewSecret decides whose key stays.
    if (!std::filesystem::exists(keyPath)) {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        secretKey_.assign(reinterpret_cast<char*>(sk), sizeof sk);
        sodium_memzero(sk, sizeof sk);
        made = PlaceNewSecret(keyPath, secretKey_);
    }
    // Another server's key, or one that lost the race to make it: the one in the file signs.
    if (!made) {
        // Wipes the key that lost the race before its storage is reused; when the file was there
        // from the start, the string is empty and nothing happens.
        sodium_memzero(secretKey_.data(), secretKey_.size());
        secretKey_ = ReadFile(keyPath);
        if (secretKey_.size() != IdentityToken::SecretKeyBytes) {
            throw std::runtime_error(keyPath.string() + " is not an identity signing key");
        }
        ::chmod(keyPath.c_str(), 0600);
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // The public key is derived from the secret one, so the file needs to hold only the secret key
    // and the two cannot disagree.
    crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secretKey_.data()));
    publicKey_.assign(reinterpret_cast<char*>(pk), sizeof pk);
    // The local entries go in first, so an entry in the providers file for the same issuer
    // replaces them below.
    for (const char* kind : Kinds) providers_[kind] = Provider{kind, DefaultAudience, publicKey_};

    const auto providersPath = dataDir / ProvidersFile;
    if (std::filesystem::exists(providersPath)) {
        // With exceptions turned off, broken JSON gives a discarded value, which is not an array
        // and so ends in the same error as a wrong shape.
        const auto list = nlohmann::json::parse(ReadFile(providersPath), nullptr, false);
        if (!list.is_array()) throw std::runtime_error(providersPath.string() + " is not a list");
        for (const auto& entry : list) {
            // The null default makes a missing field fail the text test just like one of the wrong
            // type.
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
            providers_[issuer] = Provider{issuer, entry["audience"], *key};
        }
    }
}

bool IdentityProvider::IsKind(const std::string& kind) {
    return std::find(Kinds.begin(), Kinds.end(), kind) != Kinds.end();
}

std::string IdentityProvider::SocialId(const std::string& publicId) {
    return "id-" + publicId;
}

// A token issued at 1000 expires at 1600. The random id makes two tokens for one account in the
// same second differ, which Spend relies on to tell them apart by hash.
std::string IdentityProvider::IssueToken(const std::string& kind,
                                         const std::string& socialId) const {
    const std::int64_t now = clock_();
    return IdentityToken::Sign(
        {kind, socialId, DefaultAudience, now, now + TokenSeconds, IdentityToken::RandomHex(16)},
        secretKey_);
}

void IdentityProvider::Check(const std::string& token, const std::string& socialId) const {
    Verified(token, socialId);
}

IdentityToken::Claims IdentityProvider::Verified(const std::string& token,
                                                 const std::string& socialId) const {
    if (token.empty()) throw InputError("id_token is missing");
    // The issuer is only read to pick the key; nothing of the claims counts before the
    // signature has been verified with that key.
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Equal positions mean a single dot. For "a.b.c" the dots are at 1 and 3, so the claims are
    // the one character from position 2.
    if (firstDot == std::string::npos || firstDot == lastDot) {
        throw InputError("id_token is not an identity token");
    }
    const auto body = IdentityToken::FromBase64Url(
        std::string_view(token).substr(firstDot + 1, lastDot - firstDot - 1));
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
    // With the clock at 1000, a token expiring at 1000 is already refused, while one issued at
    // 1060 is taken and one issued at 1061 is not.
    if (claims->expiresAt <= now) throw InputError("id_token has expired");
    if (claims->issuedAt > now + MaxClockSkewSeconds) {
        throw InputError("id_token is issued in the future");
    }
    if (claims->subject != socialId) throw InputError("id_token is for another social_id");
    return *claims;
}

void IdentityProvider::Spend(Database& db, const std::string& token,
                             const std::string& socialId) const {
    const auto claims = Verified(token, socialId);
    const std::int64_t now = clock_();
    // RETURNING gives a row only when the insert happened. The insert is itself the test for
    // earlier use, so no gap lies between looking and writing.
    auto spent = db.Prepare(R"sql(
        INSERT INTO identity_spent_tokens (token_hash, expires_at) VALUES (?1, ?2)
        ON CONFLICT (token_hash) DO NOTHING RETURNING 1)sql");
    spent.Bind(1, IdentityToken::StoredHash(token)).Bind(2, claims.expiresAt);
    if (!spent.Step()) throw InputError("id_token has been used already; sign in again");
    // A spent token that has expired is refused for its time anyway: forget it now and then.
    if (spent_.fetch_add(1, std::memory_order_relaxed) % 256 == 0) {
        // fetch_add returns the count before adding, so this runs for the first token spent since
        // the start, then the 257th, and so on.
        db.Prepare("DELETE FROM identity_spent_tokens WHERE expires_at <= ?1").Bind(1, now).Run();
    }
}

void IdentityProvider::AddRoutes(HttpServer& http) const {
    // The handler needs no database and no hashing, so it can run on the I/O thread. It captures
    // this, so the provider must outlive the routes.
    http.Route("GET", std::string(PathPrefix) + "keys", HttpServer::Runs::OnIoThread,
               [this](const HttpRequest&, HttpResponse& response) {
                   nlohmann::ordered_json keys = nlohmann::ordered_json::array();
                   for (const char* kind : Kinds) {
                       keys.push_back({{"issuer", kind},
                                       {"audience", DefaultAudience},
                                       {"key", IdentityToken::Base64(publicKey_)}});
                   }
                   response.Set(200, keys.dump() + "\n", "application/json");
               });
}
