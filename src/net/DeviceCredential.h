#pragma once
// The device's credential for the user it plays as: a secret the server gives with the user (the
// registration, or a social login that moves the device to another user) and asks for on every
// API request, in an "Authorization: Bearer" header, before it serves one that names a user_id.
// It is kept in P/device-key beside user.json: not a "*.json" file, so the deletion of the JSON
// files at a sign-in or sign-out leaves it (the reply that follows replaces it), readable by the
// owner alone, and never written to the log.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class DeviceCredential {
  public:
    DeviceCredential() = delete;

    static constexpr std::string_view FileName = "device-key";
    // The key of the registration and social login replies that carries a new credential.
    static constexpr const char* ReplyKey = "credential";

    // The credential kept on disk; "" when there is none (a first run, or an older install that
    // registered before credentials existed).
    static std::string Current();
    static bool Has() { return !Current().empty(); }
    // "Bearer " and the credential, or "" when there is none.
    static std::string Header();
    // Keeps the reply's credential when it carries one, in place of the one kept so far; true
    // when it did. A reply without one leaves the kept one: the user is the same.
    static bool TakeFrom(const nlohmann::json& reply);
    // The reply text as it may go to the log: the value under ReplyKey blanked out.
    static std::string Redacted(std::string_view reply);
};
