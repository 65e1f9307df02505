#pragma once
// What the machine's network can reach, to tell a player who is offline from a server that does
// not answer: whether any interface other than loopback is up with an address, and whether an
// address names this machine itself (which needs no network at all).
#include <string_view>

namespace Platform {

class NetworkLink {
  public:
    // True while an interface other than loopback is up and running with an IPv4 or IPv6
    // address; false when the machine has only loopback (cable out, Wi-Fi off, no interfaces).
    static bool Up();
    // True for a URL whose host is this machine: 127.0.0.0/8, [::1] or localhost.
    static bool IsLoopbackUrl(std::string_view url);
    // "host:port" (or "host") of a URL, for a message; the URL itself when it has no scheme.
    static std::string_view HostOf(std::string_view url);
};

}  // namespace Platform
