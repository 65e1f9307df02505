#pragma once
// A short-lived identity token: header.claims.signature, each part base64url without padding,
// the claims a JSON object {"iss","sub","aud","iat","exp"} (and "jti" where the issuer gives one)
// and the signature Ed25519 over "header.claims". The game's server checks it before it ties a
// device to a social account.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class IdentityToken {
  public:
    static constexpr std::size_t PublicKeyBytes = 32;
    static constexpr std::size_t SecretKeyBytes = 64;
    // Longer texts are refused before any decoding.
    static constexpr std::size_t MaxTokenBytes = 2048;

    struct Claims {
        std::string issuer;
        std::string subject;
        std::string audience;
        std::int64_t issuedAt = 0;
        std::int64_t expiresAt = 0;
        // "jti", when there is one: two tokens for one subject in one second differ by it.
        std::string id;
    };

    // secretKey: the 64 bytes of an Ed25519 secret key.
    static std::string Sign(const Claims& claims, std::string_view secretKey);
    // The claims of a well-formed token whose signature the public key (32 bytes) verifies;
    // nothing for anything else. Times are not checked here.
    static std::optional<Claims> Verify(std::string_view token, std::string_view publicKey);

    static std::string Base64Url(std::string_view bytes);
    // A 256-bit BLAKE2b digest of a secret that is already random (a refresh token, a device
    // credential), Base64url: what the store keeps instead of the secret, so a copy of the store
    // signs no one in. A fast hash keeps such a secret as safe as a slow one would.
    static std::string StoredHash(std::string_view secret);
    static std::optional<std::string> FromBase64Url(std::string_view text);
    static std::string Base64(std::string_view bytes);
    // `bytes` random bytes as lower-case hex: token ids, refresh tokens, public account ids.
    static std::string RandomHex(std::size_t bytes);
    static std::optional<std::string> FromBase64(std::string_view text);
};
