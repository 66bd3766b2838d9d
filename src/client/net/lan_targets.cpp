// LAN broadcast targets from the interfaces' own broadcast addresses, so a
// network whose mask is not 24 bits is still reached; an interface without
// one gets its address with the lowest 8 bits set.
#include "net/lan_targets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"

// Builds a list of distinct IPv4 broadcast targets in host byte order, either from an environment
// variable or from the network interfaces. Both sources add through one helper, which ignores
// duplicates and, once the limit is reached, further addresses, so two interfaces on one network
// give one target.
static int AddTarget(uint32_t* addresses, int count, int limit, uint32_t address)
{
    for (int i = 0; i < count; i++)
        if (addresses[i] == address)
            return count;
    if (count < limit)
        addresses[count++] = address;
    return count;
}

int CollectLanBroadcastTargets(uint32_t* addresses, int capacity)
{
    const int limit = capacity < MAX_LAN_TARGETS ? capacity : MAX_LAN_TARGETS;
    if (limit <= 0)
        return 0;
    int count = 0;
    // A variable that is set but empty still counts as a replacement: the result is 0 targets and
    // the interfaces are not asked.
    if (const char* list = std::getenv("VELMORA_LAN_TARGETS")) {
        const char* at = list;
        while (*at) {
            const char* end = std::strchr(at, ',');
            const size_t length = end ? (size_t)(end - at) : std::strlen(at);
            char text[32];
            in_addr parsed{};
            // An entry too long for the buffer is skipped without a log line; parsing goes on
            // after its comma.
            if (length < sizeof text) {
                std::memcpy(text, at, length);
                text[length] = 0;
                if (inet_pton(AF_INET, text, &parsed) == 1)
                    count = AddTarget(addresses, count, limit, ntohl(parsed.s_addr));
                else
                    vl_debug_log("net: LAN target \"%s\" is not an IPv4 address", text);
            }
            at += length;
            if (*at == ',')
                at++;
        }
        return count;
    }
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return 0;
    for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        // The fallback turns a host address ending in .20 into one ending in .255.
        uint32_t target = ntohl(((const sockaddr_in*)i->ifa_addr)->sin_addr.s_addr) | 0xFFu;
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            target = ntohl(((const sockaddr_in*)i->ifa_broadaddr)->sin_addr.s_addr);
        count = AddTarget(addresses, count, limit, target);
    }
    freeifaddrs(interfaces);
    return count;
}
