/*
 * Builds the game's requests and hands them to the HTTP client. The public senders choose only the
 * method, the body's encoding and its Content-Type; the local Send adds the Authorization header
 * where the address calls for one, so a new kind of request has to go through it as well.
 */
#include "net/ServerRequest.h"

#include <utility>
#include <vector>

#include "net/APIConstant.h"
#include "net/DeviceCredential.h"
#include "platform/render/Utf8.h"

namespace {

ServerRequest::Request Send(Platform::HttpMethod method, std::string url, std::string body,
                            std::vector<Platform::HttpHeader> headers) {
    // Worked out while url still holds the address: it is moved into the request below.
    std::string authorization = ServerRequest::AuthorizationFor(url);
    if (!authorization.empty()) headers.push_back({"Authorization", std::move(authorization)});
    auto request = std::make_shared<Platform::HttpRequest>(method, std::move(url), std::move(body),
                                                           std::move(headers));
    return Platform::HttpClient::Send(std::move(request));
}

}  // namespace

std::string ServerRequest::AuthorizationFor(std::string_view url) {
    const std::string& base = APIConstant::baseUrl;
    // An empty base is a prefix of every address and would send the credential everywhere, so it
    // counts as no match.
    if (base.empty() || url.substr(0, base.size()) != base) return {};
    return DeviceCredential::Header();
}

ServerRequest::Request ServerRequest::FormPost(std::string url, const Platform::HttpForm& form) {
    return Send(Platform::HttpMethod::Post, std::move(url), form.Encode(),
                {{"Content-Type", "application/x-www-form-urlencoded"}});
}

ServerRequest::Request ServerRequest::JsonUtf8(std::string url, std::string json) {
    return Send(Platform::HttpMethod::Post, std::move(url), std::move(json),
                {{"Content-Type", JsonContentType}});
}

ServerRequest::Request ServerRequest::JsonAscii(std::string url, std::string_view json) {
    return Send(Platform::HttpMethod::Post, std::move(url), ToAscii(json),
                {{"Content-Type", JsonContentType}});
}

ServerRequest::Request ServerRequest::Get(std::string url) {
    return Send(Platform::HttpMethod::Get, std::move(url), {}, {});
}

std::string ServerRequest::ToAscii(std::string_view utf8) {
    std::string ascii;
    ascii.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = Platform::Utf8::SequenceLength(utf8, i);
        ascii += '?';
        // A length of 0 marks a byte that starts no valid sequence; it still moves on by one, or
        // the loop would never end. The three bytes of "aé" become "a?".
        i += length == 0 ? 1 : length;
    }
    return ascii;
}
