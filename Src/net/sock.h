#pragma once
// The socket layer of the links: the process-wide start of the sockets with
// the host's name and addresses, and c_sock, one IPv4 socket with its
// address, an optional separate UDP destination and a closing flag by which
// another thread asks the reading thread to stop. Every failure is printed.
// A c_sock has no lock: one thread reads while another may send or ask it to
// close; the process-wide state is written by the hub's owner thread.
#include <atomic>
#include <cstddef>

#include "base/types.h"

// The largest datagram or chunk a socket sends or receives, and the room a
// receive buffer needs (one more for a terminating zero).
constexpr INT32 SOCK_DATA_SIZE_MAX = 65379;
constexpr INT32 SOCK_RECV_BUFFER_SIZE = SOCK_DATA_SIZE_MAX + 1;
// Results: an oversized send, a refused socket library.
constexpr INT32 SOCK_ERR_TOO_BIG = -4;
// Result of a datagram socket that may not share its port when another
// socket holds it.
constexpr INT32 SOCK_ERR_PORT_TAKEN = -2;
constexpr INT32 SOCK_ERR_LIBRARY = 512;
// Room for a dotted address text.
constexpr INT32 SOCK_IP_TEXT_SIZE = 16;

// The hub's verbose_socket setting: the sockets' detail lines.
extern bool verbose_socket;

// Starts the socket layer and reads the host's name and addresses: 0, or -1
// (no host name, or no address). Nothing when already started.
INT32 net_start();
void net_cleanup();
UINT8 net_get_host_ip_byte(INT32 i);
UINT8 net_get_host_ip_last_byte();
// The dotted text of host address i (0..3); null when none.
C_PCHAR net_get_host_ip_text(INT32 i);
// "localhost" / "local" (case and '_' as blank ignored) give 127.0.0.1,
// "broadcast", "any", "all" give 255.255.255.255, else the dotted form; 0
// with "%s is not a valid ip address" otherwise. Network order.
UINT32 net_name_to_ip(C_PCHAR name);
// The text of an error code of the table; null for another code.
C_PCHAR sock_error_text(INT64 code);
// Received bytes made safe to print: at most size - 1 of them, control
// bytes replaced by '.'.
void sock_printable(const char* data, long length, char* out, size_t size);
// The error report of socket fd: "SOCKET %d error %ld : %s" with the text
// of the table, or without a text for another code (0: the current error).
void sock_error_report(int fd, INT64 code);
// What a send of `length` bytes on socket fd tells once it returned `sent`
// (the system's error code `error` when it failed): all sent, the
// verbose_socket line and true; else "SOCKET %d sendto() failed" (sent < 0)
// or "SOCKET %d sendto() send only %d on %d buffer", the error report, and
// false.
bool sock_send_report(int fd, const void* data, INT32 length, long sent, INT64 error);

struct sock_address {
    UINT32 ip = 0;    // network order
    UINT16 port = 0;  // host order
};

class c_sock {
public:
    c_sock() = default;
    virtual ~c_sock();
    c_sock(const c_sock&) = delete;
    c_sock& operator=(const c_sock&) = delete;

    INT32 close();
    void set_non_blocking(bool non_blocking);
    INT32 set_broadcast(INT32 time_to_live);
    INT32 set_reuse_address();
    // Receive time-out in milliseconds; 0 or -1.
    INT32 set_receive_timeout(INT32 milliseconds);
    // Connects to the host (null: this host) on the port, ten tries 100 ms
    // apart while the connection is in progress.
    INT32 call(C_PCHAR host, UINT32 port);
    // A stream socket listening on the port (0: one the system picks, read
    // back into the address). Address reuse is set, so that a port whose
    // last connections still linger (a restart) binds again at once; a
    // port another socket listens on is still refused.
    INT32 listen(UINT32 port);
    // Waits for a connection: a new socket holding the peer's address, or
    // null (also when the socket is closing).
    c_sock* accept();
    // A datagram socket bound to the port; a destination port other than 0
    // makes a separate destination with that port. Only a socket that may
    // share its port (broadcast receivers) sets address reuse. A port that
    // another socket holds and does not share gives SOCK_ERR_PORT_TAKEN,
    // without a line (the caller says which link could not have it).
    INT32 open_broadcast(UINT32 port, UINT32 port_dst, INT32 time_to_live, bool share_port = true);
    // Receives at most SOCK_DATA_SIZE_MAX bytes into a buffer of
    // SOCK_RECV_BUFFER_SIZE: the count, 0 (nothing: time-out or error), -1
    // (connection closed, or closing).
    INT32 recv(char* buffer);
    // The same on a datagram socket; the sender's address when asked.
    INT32 recv_broadcast(char* buffer, sock_address* from = nullptr);
    // Sends to that address (network order; the port is the socket's or the
    // separate destination's): 0, -1, or SOCK_ERR_TOO_BIG.
    INT32 sendto(UINT32 ip, const void* data, INT32 length);
    // Sends on a connection what it takes now, without waiting for the
    // peer: the bytes taken (0 when it has no room), -1 on failure
    // (reported) or closing.
    INT32 send_some(const void* data, INT32 length);
    void print_error(INT64 code) const;
    UINT16 port() const { return address.port; }
    // Asks the thread reading the socket to close it and leave; a thread
    // blocked in a receive or an accept wakes up.
    void set_closing();
    bool is_closing() const { return closing; }
    INT32 set_local_address(UINT32 port);

    std::atomic<int> descriptor{-1};
    sock_address address;
    bool separate_destination = false;
    sock_address address_dst;
    bool stream = false;

private:
    std::atomic<bool> closing{false};
};
