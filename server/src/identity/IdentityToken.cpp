/*
 * Builds and checks signed identity tokens, and supplies the base64, hashing and random-text
 * helpers they need. Sign encodes header and claims, signs that exact text and appends the
 * signature; Verify checks the signature over the received text before it decodes or parses the
 * claims, so no JSON is ever written again for comparison. Malformed input to the decoders or to
 * Verify gives an empty optional, while a signing key of the wrong size throws.
 */
#include "identity/IdentityToken.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* Header = R"({"alg":"EdDSA","typ":"JWT"})";

std::string Encode(std::string_view bytes, int variant) {
    // The length from libsodium includes the closing NUL: 3 bytes need 4 characters and 1 NUL, so
    // 5. The resize below cuts the text back to 4.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(out.find('\0'));
    return out;
}

std::optional<std::string> Decode(std::string_view text, int variant) {
    // An upper bound for the decoded size: 43 characters give 32 + 3 = 35 bytes of room for the 32
    // that come out.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Because an end pointer is passed, libsodium stops at a foreign character without reporting
    // an error. Comparing end with the end of the text is what refuses trailing junk.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

std::string IdentityToken::StoredHash(std::string_view secret) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return Base64Url(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string IdentityToken::Base64Url(std::string_view bytes) {
    return Encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> IdentityToken::FromBase64Url(std::string_view text) {
    return Decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string IdentityToken::Base64(std::string_view bytes) {
    return Encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::string IdentityToken::RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // One extra character for the NUL that sodium_bin2hex writes, dropped again below: 16 bytes
    // give 32 digits.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                   raw.size());
    hex.pop_back();
    return hex;
}

std::optional<std::string> IdentityToken::FromBase64(std::string_view text) {
    return Decode(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string IdentityToken::Sign(const Claims& claims, std::string_view secretKey) {
    // libsodium reads 64 bytes through a bare pointer and cannot see the length, so it is checked
    // here.
    if (secretKey.size() != SecretKeyBytes) throw std::invalid_argument("bad identity signing key");
    nlohmann::ordered_json body;
    body["iss"] = claims.issuer;
    body["sub"] = claims.subject;
    body["aud"] = claims.audience;
    body["iat"] = claims.issuedAt;
    body["exp"] = claims.expiresAt;
    if (!claims.id.empty()) body["jti"] = claims.id;
    const std::string signedPart = Base64Url(Header) + "." + Base64Url(body.dump());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(
        signature, nullptr, reinterpret_cast<const unsigned char*>(signedPart.data()),
        signedPart.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
    return signedPart + "." +
           Base64Url(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

std::optional<IdentityToken::Claims> IdentityToken::Verify(std::string_view token,
                                                           std::string_view publicKey) {
    if (token.size() > MaxTokenBytes || publicKey.size() != PublicKeyBytes) return std::nullopt;
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    if (firstDot == std::string_view::npos || firstDot == lastDot) return std::nullopt;
    // Everything before the last dot was signed: for "h.b.s" that is "h.b".
    const std::string_view signedPart = token.substr(0, lastDot);
    const auto signature = FromBase64Url(token.substr(lastDot + 1));
    if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
    // The signature first: nothing of an unsigned text is parsed.
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature->data()),
            reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
            reinterpret_cast<const unsigned char*>(publicKey.data())) != 0) {
        return std::nullopt;
    }
    const auto header = FromBase64Url(token.substr(0, firstDot));
    const auto body = FromBase64Url(token.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!header || !body) return std::nullopt;
    const auto headerJson = nlohmann::json::parse(*header, nullptr, false);
    // The header does not choose the algorithm. Ed25519 has already been applied, and a token that
    // names another is refused.
    if (!headerJson.is_object() || headerJson.value("alg", "") != "EdDSA") return std::nullopt;
    const auto json = nlohmann::json::parse(*body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto text = [&json](const char* key) -> std::optional<std::string> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // Only whole numbers pass: 1600 is taken, 1600.0 is not.
    const auto number = [&json](const char* key) -> std::optional<std::int64_t> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    const auto iss = text("iss"), sub = text("sub"), aud = text("aud");
    const auto iat = number("iat"), exp = number("exp");
    if (!iss || !sub || !aud || !iat || !exp) return std::nullopt;
    // The one optional claim: a missing or non-text "jti" leaves the id empty and does not refuse
    // the token.
    const auto jti = text("jti");
    return Claims{*iss, *sub, *aud, *iat, *exp, jti ? *jti : std::string()};
}
