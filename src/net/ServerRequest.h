#pragma once
// The three ways the game sends to its server, shared by every exchange: a form post, a raw JSON
// body and a plain GET. None sets a time limit or cookies; beyond the client's own headers a
// request carries the JSON body's Content-Type and, to the game's API (APIConstant::baseUrl),
// the device credential (DeviceCredential) once the device has one.
#include <string>
#include <string_view>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"

class ServerRequest {
  public:
    using Request = Platform::HttpClient::Request;

    ServerRequest() = delete;

    static constexpr const char* JsonContentType = "application/json";

    // Fields URL-encoded in the order they were added.
    static Request FormPost(std::string url, const Platform::HttpForm& form);
    // The text's UTF-8 bytes as they are (the answer report).
    static Request JsonUtf8(std::string url, std::string json);
    // The text as ASCII bytes: every character outside ASCII becomes one "?" (the unlock report
    // and the coin balance post, which the server reads as plain ASCII).
    static Request JsonAscii(std::string url, std::string_view json);
    static Request Get(std::string url);

    // One "?" per UTF-8 encoded character above U+007F; a byte that starts no valid sequence is
    // one character of its own.
    static std::string ToAscii(std::string_view utf8);

    // The Authorization header a request to this address carries: the device credential for
    // the game's API, nothing for anything else (the identity provider, pictures, pages).
    static std::string AuthorizationFor(std::string_view url);
};
