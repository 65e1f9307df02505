#include "net/ServerRequest.h"

#include <utility>
#include <vector>

#include "net/APIConstant.h"
#include "net/DeviceCredential.h"

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

ServerRequest::Request Send(Platform::HttpMethod method, std::string url, std::string body,
                            std::vector<Platform::HttpHeader> headers) {
    std::string authorization = ServerRequest::AuthorizationFor(url);
    if (!authorization.empty()) headers.push_back({"Authorization", std::move(authorization)});
    auto request = std::make_shared<Platform::HttpRequest>(method, std::move(url), std::move(body),
                                                           std::move(headers));
    return Platform::HttpClient::Send(std::move(request));
}

}  // namespace

std::string ServerRequest::AuthorizationFor(std::string_view url) {
    const std::string& base = APIConstant::baseUrl;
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
        const std::size_t length = SequenceLength(utf8, i);
        ascii += '?';
        i += length == 0 ? 1 : length;
    }
    return ascii;
}
