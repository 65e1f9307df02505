/*
 * Builds a form body by escaping each name and value on its own, so that an "=" or "&" inside one
 * cannot be taken for a separator.
 */
#include "platform/http/HttpForm.h"

namespace Platform {

HttpForm& HttpForm::AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string HttpForm::EncodeComponent(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and its shift would
        // index outside Hex; as unsigned it gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' ||
                           byte == '.' || byte == '_';
        if (plain) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

std::string HttpForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Even an empty field leaves its "=", so out is empty only before the first one.
        if (!out.empty()) out += '&';
        out += EncodeComponent(name);
        out += '=';
        out += EncodeComponent(value);
    }
    return out;
}

}  // namespace Platform
