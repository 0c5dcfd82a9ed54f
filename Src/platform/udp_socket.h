#pragma once
// UDP sockets: the small part of the socket layer that the links use.
#include <cstddef>
#include <cstdint>

// A resolved destination address (IPv4 or IPv6), kept as bytes.
struct udp_address {
    unsigned char bytes[128];
    unsigned int length;
};

// Resolves a host name or numeric address and a port. False when it can't.
bool udp_address_resolve(const char* host, uint16_t port, udp_address* out);
// Opens a datagram socket of the address's family. -1 on failure.
int udp_socket_open(const udp_address& address);
// Sends one datagram. The bytes sent, or -1 on failure (errno tells why).
long udp_socket_send_to(int handle, const udp_address& to, const void* data, size_t length);
void udp_socket_close(int handle);
