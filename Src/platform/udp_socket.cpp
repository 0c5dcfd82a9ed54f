#include "platform/udp_socket.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool udp_address_resolve(const char* host, uint16_t port, udp_address* out)
{
    if (!host || !*host || !out)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (addrinfo* it = found; it; it = it->ai_next) {
        if (it->ai_addrlen > sizeof out->bytes)
            continue;
        if (it->ai_family == AF_INET) {
            sockaddr_in address;
            memcpy(&address, it->ai_addr, sizeof address);
            address.sin_port = htons(port);
            memset(out->bytes, 0, sizeof out->bytes);
            memcpy(out->bytes, &address, sizeof address);
            out->length = sizeof address;
            ok = true;
            break;
        }
        if (it->ai_family == AF_INET6) {
            sockaddr_in6 address;
            memcpy(&address, it->ai_addr, sizeof address);
            address.sin6_port = htons(port);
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

int udp_socket_open(const udp_address& address)
{
    sockaddr_storage storage{};
    memcpy(&storage, address.bytes, address.length < sizeof storage ? address.length : sizeof storage);
    int family = storage.ss_family == AF_INET6 ? AF_INET6 : AF_INET;
    return socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

long udp_socket_send_to(int handle, const udp_address& to, const void* data, size_t length)
{
    if (handle < 0)
        return -1;
    sockaddr_storage storage{};
    memcpy(&storage, to.bytes, to.length < sizeof storage ? to.length : sizeof storage);
    return (long)::sendto(handle, data, length, MSG_NOSIGNAL, (const sockaddr*)&storage, (socklen_t)to.length);
}

void udp_socket_close(int handle)
{
    if (handle >= 0)
        ::close(handle);
}
