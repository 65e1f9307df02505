/*
 * Judges from the local interface list whether there is a network, and from a URL's text alone
 * whether it points at this machine.
 */
#include "platform/http/NetworkLink.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace Platform {

bool NetworkLink::Up() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;  // nothing known: do not call the player offline
    bool up = false;
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // An entry may have no address at all, and loopback is up even without a network.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const bool running = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
        const int family = i->ifa_addr->sa_family;
        up = running && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return up;
}

std::string_view NetworkLink::HostOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return url;
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // user:password@ is no part of the place.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    return rest;
}

bool NetworkLink::IsLoopbackUrl(std::string_view url) {
    std::string_view host = HostOf(url);
    // An IPv6 host has colons of its own, so it is settled before the port is cut at the first
    // colon.
    if (host.substr(0, 1) == "[") return host.substr(0, 5) == "[::1]";
    host = host.substr(0, host.find(':'));
    if (host == "localhost") return true;
    // 127.0.0.0/8: four numbers, the first 127.
    if (host.substr(0, 4) != "127.") return false;
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

}  // namespace Platform
