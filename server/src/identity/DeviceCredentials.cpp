/*
 * Issues random bearer secrets and turns an Authorization header back into the user it was issued
 * to. Issue stores a hash and returns the plain secret once; Owner hashes what the header carries
 * and looks for that row, so both must use the same hash function. RequireOwner adds the request's
 * own user_id and the user's merge state to that lookup.
 */
#include "identity/DeviceCredentials.h"

#include <sodium.h>

#include "http/AccessRefused.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "identity/IdentityToken.h"
#include "store/Database.h"

namespace {

// The result is a view into authorization and must not outlive it. An empty view stands for every
// kind of refusal.
std::string_view SecretOf(std::string_view authorization) {
    // A header shorter than the scheme simply compares unequal, so an empty one needs no check of
    // its own. The comparison is case-sensitive: "bearer x" gives nothing.
    if (authorization.substr(0, DeviceCredentials::Scheme.size()) != DeviceCredentials::Scheme) {
        return {};
    }
    auto secret = authorization.substr(DeviceCredentials::Scheme.size());
    while (!secret.empty() && secret.back() == ' ') secret.remove_suffix(1);
    // A secret is 43 base64url characters; anything much longer is not worth hashing.
    if (secret.empty() || secret.size() > 128) return {};
    return secret;
}

}  // namespace

std::string DeviceCredentials::Issue(Database& db, std::int64_t userId) {
    unsigned char raw[SecretBytes];
    randombytes_buf(raw, sizeof raw);
    const std::string secret =
        IdentityToken::Base64Url(std::string_view(reinterpret_cast<char*>(raw), sizeof raw));
    sodium_memzero(raw, sizeof raw);
    db.Prepare("INSERT INTO device_credentials (secret_hash, user_id) VALUES (?1, ?2)")
        .Bind(1, IdentityToken::StoredHash(secret))
        .Bind(2, userId)
        .Run();
    return secret;
}

std::optional<std::int64_t> DeviceCredentials::Owner(Database& db, std::string_view authorization) {
    const auto secret = SecretOf(authorization);
    if (secret.empty()) return std::nullopt;
    auto query = db.Prepare("SELECT user_id FROM device_credentials WHERE secret_hash = ?1");
    query.Bind(1, IdentityToken::StoredHash(secret));
    if (!query.Step()) return std::nullopt;
    return query.Int(0);
}

bool DeviceCredentials::HasAny(Database& db, std::int64_t userId) {
    auto query = db.Prepare("SELECT 1 FROM device_credentials WHERE user_id = ?1 LIMIT 1");
    query.Bind(1, userId);
    return query.Step();
}

void DeviceCredentials::RequireOwner(Database& db, const RequestInput& input,
                                     std::string_view authorization) {
    if (!input.Has("user_id")) return;
    std::int64_t userId = 0;
    try {
        userId = input.UserId();
    } catch (const InputError&) {
        return;  // the endpoint refuses it with the reason
    }
    const auto owner = Owner(db, authorization);
    if (!owner || *owner != userId) {
        throw AccessRefused("user " + std::to_string(userId) +
                            " needs its device credential; register again");
    }
    auto query = db.Prepare("SELECT merged_into FROM users WHERE id = ?1");
    query.Bind(1, userId);
    // A valid credential is not enough: a user without a row and one whose merged_into is set are
    // both refused.
    if (!query.Step() || !query.IsNull(0)) {
        throw AccessRefused("user " + std::to_string(userId) +
                            " has been merged into an account; register again");
    }
}
