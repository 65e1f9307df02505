#pragma once
// Whose a request is. Each device holds a random secret per user it plays as, issued with the
// user (registration, or a social login that moves the device to an account); the store keeps
// only the secret's hash, so a copy of the store names no one. The game sends the secret on
// every API request as "Authorization: Bearer <secret>", and a request that names a user_id is
// served only with a credential of that user. One user may hold several credentials: one for
// each device that plays as it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Database;
class RequestInput;

class DeviceCredentials {
  public:
    static constexpr std::string_view Scheme = "Bearer ";
    static constexpr std::size_t SecretBytes = 32;
    // The registration and social login replies carry a new credential under this key, beside
    // ResultCode; readers that do not know it pass it by.
    static constexpr const char* ReplyKey = "credential";

    // A new secret for userId (in the caller's write transaction); only its hash is stored.
    static std::string Issue(Database& db, std::int64_t userId);
    // The user a credential was issued to, or nothing for no header, another scheme or an
    // unknown secret.
    static std::optional<std::int64_t> Owner(Database& db, std::string_view authorization);
    static bool HasAny(Database& db, std::int64_t userId);

    // The one check every API route makes before its endpoint runs: a request whose input names
    // a user_id passes only with a credential of that user, and only while that user has not
    // been merged into an account. Throws AccessRefused (403); a user_id that is no id at all is
    // left to the endpoint's own refusal.
    static void RequireOwner(Database& db, const RequestInput& input,
                             std::string_view authorization);
};
