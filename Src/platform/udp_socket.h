#pragma once
// UDP addresses: the small part of the socket layer that the links use.
#include <cstddef>
#include <cstdint>

// A resolved destination address (IPv4 or IPv6), kept as bytes.
struct udp_address {
    unsigned char bytes[128];
    unsigned int length;
};

// Resolves a host name or numeric address and a port. False when it can't.
bool udp_address_resolve(const char* host, uint16_t port, udp_address* out);

// Room for a numeric host text with its terminating zero.
constexpr size_t UDP_HOST_TEXT_SIZE = 64;
// The numeric host of an address, without the port ("192.168.1.20", "::1");
// an IPv4 address mapped into IPv6 is written in its IPv4 form. False (out
// emptied) for an empty address, another family or too small a room.
bool udp_address_host_text(const udp_address& address, char* out, size_t size);
// The same canonical form of a numeric host text ("0:0::1" gives "::1",
// "::ffff:10.0.0.1" gives "10.0.0.1"). No name lookup: false (out emptied)
// when the text is not a numeric IPv4 or IPv6 address.
bool udp_host_text_canonical(const char* text, char* out, size_t size);
