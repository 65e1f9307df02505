#include "net/ServerRequest.h"

#include <utility>

#include "platform/Utf8.h"

ServerRequest::Request ServerRequest::FormPost(std::string url, const Platform::HttpForm& form) {
    return Platform::HttpClient::Post(std::move(url), form);
}

ServerRequest::Request ServerRequest::JsonUtf8(std::string url, std::string json) {
    return Platform::HttpClient::PostRaw(std::move(url), std::move(json), "Content-Type",
                                         JsonContentType);
}

ServerRequest::Request ServerRequest::JsonAscii(std::string url, std::string_view json) {
    return Platform::HttpClient::PostRaw(std::move(url), ToAscii(json), "Content-Type",
                                         JsonContentType);
}

ServerRequest::Request ServerRequest::Get(std::string url) {
    return Platform::HttpClient::Get(std::move(url));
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
        i += length == 0 ? 1 : length;
    }
    return ascii;
}
