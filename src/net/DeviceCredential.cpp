/*
 * Reads, checks and replaces the credential file, and blanks the credential in text meant for the
 * log. IsCredential guards both directions: Current applies it to what is on disk, TakeFrom to
 * what a reply brings. Nothing is cached, so Has and Header read the file again through Current at
 * each call, and a replacement counts from the next one.
 */
#include "net/DeviceCredential.h"

#include "core/SaveFile.h"
#include "platform/loop/Log.h"
#include "platform/store/Files.h"

namespace {

// What a credential may be: base64url, as the server makes them. Anything else in the file (a
// torn write, an edit) counts as none, and the device registers for a new one.
bool IsCredential(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string DeviceCredential::Current() {
    const auto text = Platform::Files::ReadAll(SaveFile::InDataDir(FileName));
    if (!text) return {};
    // Trailing line ends are dropped before the check, which would refuse them: "abc\n" gives
    // "abc", while "ab\nc" gives "".
    std::string value = *text;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return IsCredential(value) ? value : std::string();
}

std::string DeviceCredential::Header() {
    const std::string credential = Current();
    return credential.empty() ? std::string() : "Bearer " + credential;
}

bool DeviceCredential::TakeFrom(const nlohmann::json& reply) {
    if (!reply.is_object()) return false;
    const auto found = reply.find(ReplyKey);
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (found == reply.end() || !found->is_string()) return false;
    const std::string credential = found->get<std::string>();
    if (!IsCredential(credential)) {
        Platform::Log::Error("The reply's device credential is not one; kept the old one");
        return false;
    }
    if (!Platform::Files::WriteAtomic(SaveFile::InDataDir(FileName), credential, 0600)) {
        Platform::Log::Error("Could not keep the device credential");
        return false;
    }
    return true;
}

std::string DeviceCredential::Redacted(std::string_view reply) {
    std::string text(reply);
    const std::string key = std::string("\"") + ReplyKey + "\"";
    // Works on the raw text, so a reply that is not valid JSON can be passed too.
    // {"credential":"abc"} becomes {"credential":"..."}. The replacement lies behind the key, so
    // the position stays valid for the next search although the text changes length.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const auto colon = text.find(':', at + key.size());
        if (colon == std::string::npos) break;
        const auto open = text.find('"', colon + 1);
        if (open == std::string::npos) break;
        const auto close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        text.replace(open + 1, close - open - 1, "...");
    }
    return text;
}
