// UDP addresses as the links use them: address resolving and host texts.
// No shared state.
#include "platform/udp_socket.h"

#include <cstring>
#include <netdb.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Converts between host text and socket address bytes in both directions. Resolving stores a
// complete sockaddr with its port in udp_address; the text functions read such bytes, or parse
// numeric text, and share one formatter so that equal hosts give equal text. Failures are reported
// by the return value, and the text functions empty the output first when it has room.
bool udp_address_resolve(const char* host, uint16_t port, udp_address* out)
{
    if (!host || !*host || !out)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the lookup from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (addrinfo* it = found; it; it = it->ai_next) {
        // A result that would not fit the byte array is passed over, not cut.
        if (it->ai_addrlen > sizeof out->bytes)
            continue;
        if (it->ai_family == AF_INET) {
            sockaddr_in address;
            memcpy(&address, it->ai_addr, sizeof address);
            // The lookup was given no service, so the port has to be filled in here.
            address.sin_port = htons(port);
            memset(out->bytes, 0, sizeof out->bytes);
            memcpy(out->bytes, &address, sizeof address);
            out->length = sizeof address;
            ok = true;
            // The first usable result wins, in the order the system prefers.
            break;
        }
        if (it->ai_family == AF_INET6) {
            sockaddr_in6 address;
            memcpy(&address, it->ai_addr, sizeof address);
            address.sin6_port = htons(port);
            // Clearing the whole array leaves no bytes of an earlier address behind the new one.
            memset(out->bytes, 0, sizeof out->bytes);
            memcpy(out->bytes, &address, sizeof address);
            out->length = sizeof address;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

namespace {

// Writes the canonical text of an IPv4 or IPv6 address (bytes in network
// order); a mapped IPv4 address is written as IPv4.
bool host_text_of(int family, const void* bytes, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    if (family == AF_INET6) {
        const in6_addr* a6 = static_cast<const in6_addr*>(bytes);
        if (IN6_IS_ADDR_V4MAPPED(a6)) {
            in_addr a4;
            memcpy(&a4, a6->s6_addr + 12, sizeof a4);
            return host_text_of(AF_INET, &a4, out, size);
        }
    }
    if (!inet_ntop(family, bytes, out, (socklen_t)size)) {
        out[0] = 0;
        return false;
    }
    return true;
}

} // namespace

bool udp_address_host_text(const udp_address& address, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    sockaddr_storage storage{};
    // The length must at least cover the family field, which is read next, and must not exceed the
    // local copy.
    if (address.length < sizeof(sa_family_t) || address.length > sizeof storage)
        return false;
    // The byte array has no alignment guarantee for a sockaddr, so it is copied into storage that
    // has.
    memcpy(&storage, address.bytes, address.length);
    // The family alone is not enough: a shorter length would mean the address field was never
    // filled.
    if (storage.ss_family == AF_INET && address.length >= sizeof(sockaddr_in))
        return host_text_of(AF_INET, &((const sockaddr_in*)&storage)->sin_addr, out, size);
    if (storage.ss_family == AF_INET6 && address.length >= sizeof(sockaddr_in6))
        return host_text_of(AF_INET6, &((const sockaddr_in6*)&storage)->sin6_addr, out, size);
    return false;
}

bool udp_host_text_canonical(const char* text, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    if (!text)
        return false;
    in_addr a4;
    // The two parsers accept disjoint forms, so trying IPv4 first can't misread an IPv6 text.
    if (inet_pton(AF_INET, text, &a4) == 1)
        return host_text_of(AF_INET, &a4, out, size);
    in6_addr a6;
    if (inet_pton(AF_INET6, text, &a6) == 1)
        return host_text_of(AF_INET6, &a6, out, size);
    return false;
}
