#pragma once
// IPv4 stream and datagram sockets for the network layer's sockets: thin
// calls over the POSIX socket API that report failure by return value, with
// the error mapped to the codes the network layer prints (error number of the
// failed call in ip_socket_last_error). Addresses are in network order, ports
// in host order. Any thread; a descriptor is used as its owner says.
#include <cstddef>
#include <cstdint>

// Error codes in the numbering of the network layer's table: the C library
// numbers 9..128 and the socket codes 10004..10093 (ECONNREFUSED 107,
// ETIMEDOUT 10060, ...); a time-out of a receive is IP_SOCKET_TIMED_OUT, a
// connection still in progress IP_SOCKET_WOULD_BLOCK, an already connected
// socket IP_SOCKET_IS_CONNECTED. Other errors give IP_SOCKET_OTHER + errno.
constexpr long IP_SOCKET_TIMED_OUT = 10060;
constexpr long IP_SOCKET_WOULD_BLOCK = 10035;
constexpr long IP_SOCKET_IS_CONNECTED = 10056;
constexpr long IP_SOCKET_OTHER = 200000;
// The port or address is held by another socket (EADDRINUSE).
constexpr long IP_SOCKET_ADDRESS_IN_USE = 100;

// The code of an errno value, by its name.
long ip_socket_error_code(int errno_value);
// The code of the calling thread's last socket error.
long ip_socket_last_error();

int ip_socket_open_stream();
int ip_socket_open_datagram();
bool ip_socket_set_non_blocking(int fd, bool non_blocking);
bool ip_socket_set_broadcast(int fd);
bool ip_socket_set_time_to_live(int fd, int ttl);
bool ip_socket_set_reuse_address(int fd);
// Receive time-out in milliseconds (0: none).
bool ip_socket_set_receive_timeout(int fd, int milliseconds);
// Binds to any local address on the port (0: one the system picks).
bool ip_socket_bind_any(int fd, uint16_t port);
bool ip_socket_listen(int fd, int backlog);
// The local port a socket is bound to, 0 when unknown.
uint16_t ip_socket_local_port(int fd);
// A connection's descriptor, or -1.
int ip_socket_accept(int fd, uint32_t* peer_address, uint16_t* peer_port);
// 0 when connected, else the error code (IP_SOCKET_WOULD_BLOCK while a
// non-blocking connection is in progress, IP_SOCKET_IS_CONNECTED once made).
long ip_socket_connect(int fd, uint32_t address, uint16_t port);
// Bytes received, 0 at the end of the stream, -1 on failure.
long ip_socket_recv(int fd, void* buffer, size_t size);
long ip_socket_recv_from(int fd, void* buffer, size_t size, uint32_t* from_address, uint16_t* from_port);
// Bytes sent, -1 on failure.
long ip_socket_send(int fd, const void* data, size_t length);
long ip_socket_send_to(int fd, uint32_t address, uint16_t port, const void* data, size_t length);
// Sends what fits now, without waiting for room: bytes sent (maybe fewer than
// asked), 0 when the socket has no room at all now, -1 on failure.
long ip_socket_send_nowait(int fd, const void* data, size_t length);
// Wakes every thread blocked on the socket (receive, accept); the socket
// stays open.
void ip_socket_wake(int fd);
bool ip_socket_close(int fd);

// The host's name; false when it can't be read.
bool ip_host_name(char* out, size_t size);
// The host's IPv4 addresses (network order), loopback ones last; their count
// (at most `max`).
int ip_host_addresses(uint32_t* out, int max);
// A host name or dotted address to an IPv4 address; false when unknown.
bool ip_resolve(const char* name, uint32_t* out);
// The dotted text of an address (at least 16 bytes).
void ip_address_text(uint32_t address, char* out, size_t size);
