// IPv4 sockets over POSIX: open, options, bind, listen, accept, connect,
// receive, send, wake and close, the host's name and addresses, and the
// errno-to-code map. Any thread.
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Wraps the POSIX socket calls for IPv4 so that a failure comes back as a return value, with errno
// left for ip_socket_last_error to translate through one table. Addresses pass through in network
// order, while ports are converted between host and network order here. No state is kept between
// calls, so a descriptor's owner decides the order: open, set options, bind or connect, transfer,
// then wake blocked threads before closing.
struct errno_code {
    int value;
    long code;
};

// By name: the C library numbers where the table has the call's own text,
// the socket codes elsewhere.
const errno_code ERRNO_CODES[] = {
    {EINTR, 10004},
    {EBADF, 9},
    {EACCES, 10013},
    {EFAULT, 14},
    {EINVAL, 22},
    {EADDRINUSE, 100},
    {EADDRNOTAVAIL, 101},
    {ECONNREFUSED, 107},
    {ECONNRESET, 108},
    {EMSGSIZE, 10040},
    {ENOTSOCK, 128},
    {ENOPROTOOPT, 10042},
    {EAFNOSUPPORT, 10047},
    {ENETDOWN, 10050},
    {ENETRESET, 10052},
    {ECONNABORTED, 10054},
    {ENOTCONN, 10057},
    {ETIMEDOUT, IP_SOCKET_TIMED_OUT},
    {EAGAIN, IP_SOCKET_TIMED_OUT},
    {EHOSTUNREACH, 10065},
    {EINPROGRESS, IP_SOCKET_WOULD_BLOCK},
    {EALREADY, IP_SOCKET_WOULD_BLOCK},
    {EISCONN, IP_SOCKET_IS_CONNECTED},
};

sockaddr_in make_address(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}

bool set_option(int fd, int level, int name, int value)
{
    return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

} // namespace

long ip_socket_error_code(int errno_value)
{
    if (errno_value == 0)
        return 0;
    // POSIX lets EWOULDBLOCK differ from EAGAIN. Testing it here gives both the time-out code
    // without a second table row.
    if (errno_value == EWOULDBLOCK)
        return IP_SOCKET_TIMED_OUT;
    for (const errno_code& e : ERRNO_CODES)
        if (e.value == errno_value)
            return e.code;
    // An unlisted error stays recognisable: EPIPE, 32 on Linux, becomes 200032.
    return IP_SOCKET_OTHER + errno_value;
}

long ip_socket_last_error()
{
    // errno belongs to the calling thread and is overwritten by later calls, so ask right after
    // the failure.
    return ip_socket_error_code(errno);
}

int ip_socket_open_stream()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

int ip_socket_open_datagram()
{
    return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

bool ip_socket_set_non_blocking(int fd, bool non_blocking)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    // Only O_NONBLOCK changes; the other status flags are written back as read.
    flags = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

bool ip_socket_set_broadcast(int fd)
{
    return set_option(fd, SOL_SOCKET, SO_BROADCAST, 1);
}

bool ip_socket_set_time_to_live(int fd, int ttl)
{
    return set_option(fd, IPPROTO_IP, IP_TTL, ttl);
}

bool ip_socket_set_reuse_address(int fd)
{
    return set_option(fd, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool ip_socket_set_receive_timeout(int fd, int milliseconds)
{
    timeval t{};
    t.tv_sec = milliseconds / 1000;
    // The remainder becomes microseconds: 1500 ms gives 1 s and 500000 us. A receive that runs out
    // fails with EAGAIN, which the table maps to IP_SOCKET_TIMED_OUT.
    t.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) == 0;
}

bool ip_socket_bind_any(int fd, uint16_t port)
{
    sockaddr_in a = make_address(htonl(INADDR_ANY), port);
    return bind(fd, (const sockaddr*)&a, sizeof a) == 0;
}

bool ip_socket_listen(int fd, int backlog)
{
    return listen(fd, backlog) == 0;
}

uint16_t ip_socket_local_port(int fd)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getsockname(fd, (sockaddr*)&a, &size) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int ip_socket_accept(int fd, uint32_t* peer_address, uint16_t* peer_port)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    // Close-on-exec is set in the same call, so a fork in another thread can't leak the connection
    // into a new program.
    int connection = accept4(fd, (sockaddr*)&a, &size, SOCK_CLOEXEC);
    if (connection >= 0) {
        if (peer_address)
            *peer_address = a.sin_addr.s_addr;
        if (peer_port)
            *peer_port = ntohs(a.sin_port);
    }
    return connection;
}

long ip_socket_connect(int fd, uint32_t address, uint16_t port)
{
    sockaddr_in a = make_address(address, port);
    // On a non-blocking socket EINPROGRESS comes first and EALREADY on a repeated call; both map
    // to IP_SOCKET_WOULD_BLOCK, so a caller can poll by calling again.
    if (connect(fd, (const sockaddr*)&a, sizeof a) == 0)
        return 0;
    return ip_socket_last_error();
}

long ip_socket_recv(int fd, void* buffer, size_t size)
{
    ssize_t n;
    // A signal is not a failure of the socket, so the receive starts again, with its full
    // time-out.
    do
        n = recv(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return (long)n;
}

long ip_socket_recv_from(int fd, void* buffer, size_t size, uint32_t* from_address, uint16_t* from_port)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ssize_t n;
    do
        n = recvfrom(fd, buffer, size, 0, (sockaddr*)&a, &length);
    while (n < 0 && errno == EINTR);
    // The sender is stored only on success. Zero bytes here can be an empty datagram, not an end
    // of stream.
    if (n >= 0) {
        if (from_address)
            *from_address = a.sin_addr.s_addr;
        if (from_port)
            *from_port = ntohs(a.sin_port);
    }
    return (long)n;
}

long ip_socket_send(int fd, const void* data, size_t length)
{
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and by default end the
    // process; now it fails with EPIPE.
    return (long)send(fd, data, length, MSG_NOSIGNAL);
}

long ip_socket_send_nowait(int fd, const void* data, size_t length)
{
    const ssize_t n = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full send buffer becomes 0, so -1 is left for real failures.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return (long)n;
}

long ip_socket_send_to(int fd, uint32_t address, uint16_t port, const void* data, size_t length)
{
    sockaddr_in a = make_address(address, port);
    return (long)sendto(fd, data, length, MSG_NOSIGNAL, (const sockaddr*)&a, sizeof a);
}

void ip_socket_wake(int fd)
{
    // Shutting down rather than closing keeps the descriptor number taken, so a thread still using
    // it can't hit a newly opened file.
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

bool ip_socket_close(int fd)
{
    return fd < 0 || close(fd) == 0;
}

bool ip_host_name(char* out, size_t size)
{
    if (!out || size == 0 || gethostname(out, size) != 0)
        return false;
    // A truncated name may come back without its terminating zero.
    out[size - 1] = 0;
    return true;
}

int ip_host_addresses(uint32_t* out, int max)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int count = 0;
    // Two passes: the other addresses first, loopback last.
    for (int pass = 0; pass < 2; pass++) {
        for (ifaddrs* it = list; it && count < max; it = it->ifa_next) {
            // An interface can be listed without an address.
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
                continue;
            uint32_t address = ((const sockaddr_in*)it->ifa_addr)->sin_addr.s_addr;
            bool loopback = (ntohl(address) >> 24) == 127;
            if (loopback != (pass == 1))
                continue;
            out[count++] = address;
        }
    }
    freeifaddrs(list);
    return count;
}

bool ip_resolve(const char* name, uint32_t* out)
{
    if (!name || !*name || !out)
        return false;
    in_addr a{};
    // Dotted text is parsed directly, without a name lookup.
    if (inet_pton(AF_INET, name, &a) == 1) {
        *out = a.s_addr;
        return true;
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    *out = ((const sockaddr_in*)found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

void ip_address_text(uint32_t address, char* out, size_t size)
{
    in_addr a{};
    a.s_addr = address;
    // When the room is too small the text is emptied, but with size 0 nothing may be written.
    if (!inet_ntop(AF_INET, &a, out, (socklen_t)size) && size)
        out[0] = 0;
}
