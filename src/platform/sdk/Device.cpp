/*
 * Supplies a lasting identifier for the device and hands links and text to the desktop.
 * UniqueIdentifier answers from a cached value, else derives one from the system's machine id,
 * else falls back to a UUID kept in the data directory. Links, shares and copies go to the active
 * Outlet when one is set, and otherwise to xdg-open or the SDL clipboard. OpenURL checks the link
 * before either route. The cached identifier, the outlet and the list of started processes are
 * shared by the whole process.
 */
#include "platform/sdk/Device.h"

#include <SDL.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"

// POSIX leaves this declaration to the program; OpenURL passes it on so that xdg-open inherits the
// session's environment.
extern char** environ;

namespace Platform {

namespace {

void PutOnClipboard(std::string_view text) {
    // The SDL clipboard belongs to the video subsystem, so a run without video drops the text
    // quietly.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // A string_view need not end in a null character, which SDL requires.
    const std::string copy(text);
    if (SDL_SetClipboardText(copy.c_str()) != 0) {
        Log::Info("clipboard unavailable: " + std::string(SDL_GetError()));
    }
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0x0F];
    }
    return out;
}

// ---- The identifier ----

struct IdentityState {
    // Unset until first asked for or set by SetIdentifier; UniqueIdentifier then keeps returning
    // the same value.
    std::optional<std::string> identifier;
    std::filesystem::path machineIdPath;  // empty: the system's places
};

IdentityState& Identity() {
    static IdentityState state;
    return state;
}

// The callback clears both the cached identifier and the path override, so the next request works
// the identifier out afresh.
const Platform::StaticState::Reset registered{[] { Identity() = IdentityState{}; }};

std::string Trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Accepts lower case only, and also accepts an empty text, so callers check the length themselves.
bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// systemd writes "uninitialized" until the first boot has completed; that is no identifier.
std::optional<std::string> ReadMachineId() {
    const IdentityState& s = Identity();
    std::vector<std::filesystem::path> places;
    // A path that has been set replaces both system places; if it yields nothing, they are not
    // tried.
    if (!s.machineIdPath.empty()) {
        places.push_back(s.machineIdPath);
    } else {
        places = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    }
    for (const auto& place : places) {
        if (std::optional<std::string> text = Files::ReadAll(place)) {
            std::string id = Trimmed(*text);
            // A file that is present but malformed does not end the search; the next place is
            // still read.
            if (id.size() == 32 && IsHex(id)) return id;
        }
    }
    return std::nullopt;
}

bool IsUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash must stand at exactly these four positions: one missing there, or one found
        // elsewhere, fails the same comparison.
        if (dash != (text[i] == '-')) return false;
        if (!dash && !IsHex(text.substr(i, 1))) return false;
    }
    return true;
}

std::string NewUuid() {
    std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    // Each draw gives 32 bits, so four draws fill the 16 bytes.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = random();
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
    }
    // Replaces only the upper four bits: 0xB7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Replaces only the top two bits: 0xE5 becomes 0xA5.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = Hex(bytes.data(), bytes.size());
    // Cuts the 32 digits into groups of 8, 4, 4, 4 and 12, the shape IsUuid accepts when the file
    // is read back.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

// A file that cannot be read leads to a new identifier without a message; one with unusable
// contents is logged first. Trimming removes the newline that the write below adds.
std::string StoredUuid() {
    const std::filesystem::path file = Files::DataDir() / "device-id";
    if (std::optional<std::string> text = Files::ReadAll(file)) {
        std::string id = Trimmed(*text);
        if (IsUuid(id)) return id;
        Log::Error("device-id holds no identifier; making a new one");
    }
    std::string id = NewUuid();
    // Kept for this run even if it cannot be stored; the next run then makes another.
    if (!Files::WriteAtomic(file, id + "\n")) Log::Error("could not store device-id");
    return id;
}

// ---- Links ----

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Converts ASCII letters only, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

// xdg-open usually ends quickly; collect it on the next call rather than block or leave it a
// zombie for the whole run.
void ReapChildren() {
    std::erase_if(Children(), [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // waitpid returns 0 while the process still runs, which keeps it in the list. ECHILD means
        // there is no such child left to collect, so that entry goes too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

std::string Device::IdentifierFromMachineId(std::string_view machineId) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    // The machine id is the key and GameName the message, so the result differs between games and
    // does not show the machine id itself. Changing GameName would change every identifier derived
    // here.
    if (!HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
              reinterpret_cast<const unsigned char*>(GameName.data()), GameName.size(), mac.data(),
              &length) ||
        length < 16) {
        // Not expected of OpenSSL; an identifier that changed would lose the player's account.
        Log::Error("device: HMAC-SHA-256 unavailable");
        return {};
    }
    // Uses the first 16 of the 32 bytes of SHA-256 output, giving 32 hex digits.
    return Hex(mac.data(), 16);
}

void Device::SetMachineIdPath(std::filesystem::path path) {
    Identity().machineIdPath = std::move(path);
    // Drops the cached value, including one set through SetIdentifier, so that the new path takes
    // effect on the next request.
    Identity().identifier.reset();
}

// Overrides the derived identifier in memory only; an empty text removes the override. A refused
// text leaves the current identifier as it was.
bool Device::SetIdentifier(std::string_view identifier) {
    if (identifier.empty()) {
        Identity().identifier.reset();
        return true;
    }
    if (identifier.size() > 64) return false;
    for (const char c : identifier) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' || c == '-';
        if (!ok) return false;
    }
    Identity().identifier = std::string(identifier);
    return true;
}

std::string Device::UniqueIdentifier() {
    IdentityState& s = Identity();
    if (!s.identifier) {
        std::optional<std::string> machine = ReadMachineId();
        if (machine) s.identifier = IdentifierFromMachineId(*machine);
        // The empty check catches a failed HMAC, which returns an empty string rather than no
        // value.
        if (!s.identifier || s.identifier->empty()) s.identifier = StoredUuid();
    }
    return *s.identifier;
}

bool Device::IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    for (const char c : url) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below; the
        // cast lets UTF-8 through while spaces and control characters are refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon + 1 == url.size()) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.starts_with("//") && rest.size() > 2;
    return scheme == "mailto" || scheme == "market";
}

namespace {
Device::Outlet* outlet = nullptr;
}

Device::Outlet* Device::ActiveOutlet() {
    return outlet;
}

// Returns the previous outlet so that a caller can put it back. Only the pointer is held, so the
// outlet must outlive its time here.
Device::Outlet* Device::SetOutlet(Outlet* next) {
    return std::exchange(outlet, next);
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("refused to open \"" + std::string(url) + "\"");
        return false;
    }
    if (Outlet* outlet = ActiveOutlet()) return outlet->Open(std::string(url));
    ReapChildren();
    std::string program = "xdg-open";
    std::string argument(url);
    // The argument array needs writable character pointers, so program and argument must live
    // until the spawn returns. The link is a single argument and no shell reads it.
    std::array<char*, 3> argv = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives the child an empty standard input, so it cannot consume input meant for this process.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (error != 0) {
        Log::Error("could not start xdg-open: " + std::string(std::strerror(error)));
        return false;
    }
    Children().push_back(pid);
    // Success means that xdg-open was started, not that it managed to open the link.
    return true;
}

bool Device::Share(std::string_view title, std::string_view text) {
    if (Outlet* outlet = ActiveOutlet()) {
        outlet->Share(std::string(title), std::string(text));
        return true;
    }
    // The clipboard stands in for a share sheet here and takes the text alone; the title reaches
    // only an outlet.
    PutOnClipboard(text);
    return true;
}

void Device::CopyToClipboard(std::string_view text) {
    if (Outlet* outlet = ActiveOutlet()) {
        outlet->Copy(std::string(text));
        return;
    }
    PutOnClipboard(text);
}

}  // namespace Platform
