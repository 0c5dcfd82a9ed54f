// The computer's IPv4 interface addresses through getifaddrs. Any thread.
#include "platform/host_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

bool system_host_addresses(std::vector<host_address_v4>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // Held apart until the loop ends, so loopback comes last whatever order getifaddrs lists.
    std::vector<host_address_v4> loopback;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        sockaddr_in in;
        std::memcpy(&in, a->ifa_addr, sizeof in);
        host_address_v4 address;
        std::memcpy(address.bytes, &in.sin_addr.s_addr, 4);
        if (a->ifa_flags & IFF_LOOPBACK)
            loopback.push_back(address);
        else
            out.push_back(address);
    }
    freeifaddrs(list);
    out.insert(out.end(), loopback.begin(), loopback.end());
    return true;
}
