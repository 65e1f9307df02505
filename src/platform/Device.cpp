/*
 * Derives an identifier for the device and hands links and shared text to the desktop.
 * UniqueIdentifier works the identifier out once and caches it in IdentityState: a machine id is
 * hashed with the game name, and when none can be read a random UUID kept in the data directory
 * takes its place. OpenURL checks the address, then passes it to an active DeviceRecorder or
 * starts xdg-open, whose pid is kept until a later call collects it. The cached identity and the
 * pid list are statics without a lock, so calls must not overlap on several threads.
 */
#include "platform/Device.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "platform/DeviceRecorder.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StaticState.h"

// POSIX leaves it to the program to declare this. Passing it on lets xdg-open see the same display
// and session variables as the game.
extern char** environ;

namespace Platform {

namespace {

// ---- SHA-256 (FIPS 180-4) and HMAC (RFC 2104), enough for one identifier ----

using Digest = std::array<std::uint8_t, 32>;

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, since 0 would shift by 32, which is undefined for a 32-bit value. The
// callers pass constants from 2 to 25.
constexpr std::uint32_t Rotate(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Pads a copy of the message to whole 64-byte blocks and folds each block into the eight words of
// h. The additions rely on unsigned arithmetic wrapping at 32 bits.
Digest Sha256(std::string_view message) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<std::uint8_t> data(message.begin(), message.end());
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    // The padding is one 0x80 byte, zeros up to 56 modulo 64, then the length in bits as 8
    // big-endian bytes. A 3-byte message gets 52 zeros and fills one block of 64; a 56-byte
    // message no longer fits and grows to 128.
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int i = 7; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));

    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::array<std::uint32_t, 64> w{};
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* p = &data[block + 4 * static_cast<std::size_t>(i)];
            w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // A plain auto copies h, so the rounds change only the copies and h still holds the
        // previous block's result for the addition below.
        auto [a, b, c, d, e, f, g, hh] = h;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = hh + s1 + choice + RoundConstants[i] + w[i];
            const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            // The shift runs from hh down to a so that each variable is read before it is
            // overwritten. t1 and t2 are computed first because they need the old values.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, hh};
        for (int i = 0; i < 8; ++i) h[i] += add[i];
    }
    Digest out{};
    for (int i = 0; i < 8; ++i) {
        // Writes the most significant byte first, so the digest is the same whatever the byte
        // order of the host.
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
    }
    return out;
}

// Keys longer than a 64-byte block are hashed down to 32 bytes first and shorter ones are padded
// with zeros. The 32-character machine ids take the padding branch.
Digest HmacSha256(std::string_view key, std::string_view message) {
    std::string block(64, '\0');
    if (key.size() > 64) {
        const Digest k = Sha256(key);
        std::copy(k.begin(), k.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::string inner(64, '\0');
    std::string outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(block[i] ^ 0x36);
        outer[i] = static_cast<char>(block[i] ^ 0x5c);
    }
    // The strings are built from iterators and explicit lengths, not from C strings, so zero bytes
    // in a digest or a message are hashed like the rest.
    const Digest innerHash = Sha256(inner + std::string(message));
    return Sha256(outer + std::string(innerHash.begin(), innerHash.end()));
}

// Gives two lower-case digits for each byte, leading zero included, so the length is always twice
// the count: 0x0a becomes "0a".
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
    // Empty until the first UniqueIdentifier call, and again after SetMachineIdPath or a static
    // reset.
    std::optional<std::string> identifier;
    std::filesystem::path machineIdPath;  // empty: the system's places
};

IdentityState& Identity() {
    static IdentityState state;
    return state;
}

[[maybe_unused]] const bool registered =
    StaticState::Register([] { Identity() = IdentityState{}; });

std::string Trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Upper-case digits are refused. Empty text passes, so callers must check the length themselves.
bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// systemd writes "uninitialized" until the first boot has completed; that is no identifier.
std::optional<std::string> ReadMachineId() {
    const IdentityState& s = Identity();
    std::vector<std::filesystem::path> places;
    // A path that was set replaces the system's places instead of going before them. If it yields
    // no id, the caller falls back to the stored UUID.
    if (!s.machineIdPath.empty()) {
        places.push_back(s.machineIdPath);
    } else {
        places = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    }
    for (const auto& place : places) {
        if (std::optional<std::string> text = Files::ReadAll(place)) {
            std::string id = Trimmed(*text);
            // "uninitialized" has 13 characters and fails the length test, after which the next
            // place is tried.
            if (id.size() == 32 && IsHex(id)) return id;
        }
    }
    return std::nullopt;
}

// Accepts only the lower-case form that NewUuid writes, with dashes at 8, 13, 18 and 23. The
// version and variant digits are not checked.
bool IsUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison catches both a missing dash and a dash in the wrong place.
        if (dash != (text[i] == '-')) return false;
        if (!dash && !IsHex(text.substr(i, 1))) return false;
    }
    return true;
}

std::string NewUuid() {
    std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = random();
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
    }
    // The masks keep the random low bits and fix the high ones: a byte of 0xff becomes 0x4f here
    // and 0xbf on the next line.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = Hex(bytes.data(), bytes.size());
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

// Reads the UUID back from the data directory, trimming the newline added on writing. A file that
// can't be read leads to a new id without a message, while unusable content is logged and then
// overwritten.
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
    // Folds ASCII letters only and ignores the locale, which is enough for comparing schemes.
    std::string out(text);
    for (char& c : out) {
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
        // WNOHANG makes waitpid return 0 while the child still runs, and its pid then stays
        // listed. ECHILD means there is nothing left to collect, so that pid is dropped too
        // instead of being asked about on each call.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

// The machine id is the key and the game name the message, so the id itself does not appear in the
// result. The first 16 bytes of the digest give 32 hex digits.
std::string Device::IdentifierFromMachineId(std::string_view machineId) {
    const Digest mac = HmacSha256(machineId, GameName);
    return Hex(mac.data(), 16);
}

void Device::SetMachineIdPath(std::filesystem::path path) {
    // An empty path brings the system's places back. The cached identifier has to go as well, or
    // the new path would have no effect once an identifier had been worked out.
    Identity().machineIdPath = std::move(path);
    Identity().identifier.reset();
}

std::string Device::UniqueIdentifier() {
    IdentityState& s = Identity();
    if (!s.identifier) {
        if (std::optional<std::string> machine = ReadMachineId()) {
            // This branch gives 32 digits without dashes and the fallback gives 36 characters with
            // them, so users of the identifier must accept both lengths.
            s.identifier = IdentifierFromMachineId(*machine);
        } else {
            s.identifier = StoredUuid();
        }
    }
    return *s.identifier;
}

bool Device::IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    for (const char c : url) {
        // Without the cast, a byte such as 0xC3 would be negative where char is signed and would
        // be refused as a control character.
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

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("refused to open \"" + std::string(url) + "\"");
        return false;
    }
    // Comes after the check, so a refused address is never recorded, and before the spawn, so no
    // program starts while a recorder is active.
    if (DeviceRecorder* recorder = DeviceRecorder::Active()) {
        recorder->RecordOpen(std::string(url));
        return true;
    }
    ReapChildren();
    std::string program = "xdg-open";
    // argv takes writable pointers, hence the local strings, which must outlive the spawn call. No
    // shell is involved, so characters such as & and ; reach xdg-open as part of a single
    // argument.
    std::string argument(url);
    std::array<char*, 3> argv = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives the child an empty standard input, so it can't read from the terminal the game was
    // started in.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno. Success means only that the
    // program was started; its exit status is not looked at later.
    if (error != 0) {
        Log::Error("could not start xdg-open: " + std::string(std::strerror(error)));
        return false;
    }
    Children().push_back(pid);
    return true;
}

// An active recorder gets both title and text; otherwise only the text is used, and it goes to the
// clipboard.
bool Device::Share(std::string_view title, std::string_view text) {
    if (DeviceRecorder* recorder = DeviceRecorder::Active()) {
        recorder->RecordShare(std::string(title), std::string(text));
        return true;
    }
    // SDL's clipboard belongs to the video subsystem, so a run without video skips it.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // A string_view need not end in a NUL, which SDL_SetClipboardText requires.
        const std::string copy(text);
        if (SDL_SetClipboardText(copy.c_str()) != 0) {
            Log::Info("clipboard unavailable: " + std::string(SDL_GetError()));
        }
    }
    return true;
}

}  // namespace Platform
