// Sockets of the links: the process-wide start with the host's name and
// addresses, the error texts, and c_sock's operations with their messages.
// The start and the clean-up run on the hub's owner thread; a c_sock is read
// by one thread while others may send on it or ask it to close.
#include "net/sock.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"
#include "platform/tcp_socket.h"

// Wraps the platform's ip_socket calls in c_sock objects for stream and broadcast links, and keeps
// the host's name and addresses in the process-wide g_sock. net_start fills g_sock, and the
// address getters, or call without a host, start it on demand. call, listen and open_broadcast
// close the previous descriptor before they store a new one, and close it again if the setup
// fails. To end a blocked reader, set_closing raises closing and wakes the socket; the receive and
// accept methods then see the flag and give up, and close releases the descriptor and clears the
// flag.
bool verbose_socket = false;

namespace {

constexpr C_PCHAR PREFIX = "# SOCKET ";
constexpr INT32 HOST_IP_NB = 4;

// Process-wide socket state.
struct sock_state {
    // Becomes true when the name and at least one address are known, so a failed start is tried
    // again at the next request.
    bool started = false;
    char host_name[256] = "";
    char ip_text[HOST_IP_NB][SOCK_IP_TEXT_SIZE] = {};
    INT32 ip_nb = 0;
    UINT8 ip_bytes[4] = {};
    INT32 ip_byte_nb = 0;
};
// Has no lock of its own, which is why the start and the clean-up belong to one thread.
sock_state g_sock;

struct error_text {
    INT64 code;
    C_PCHAR text;
};

// Searched from the top, so a code listed twice would show its first text. Small system codes and
// the Windows Sockets codes from 10004 on share the list; a code that is absent is reported by its
// number alone.
const error_text ERROR_TEXTS[] = {
    {9, "not a valid descriptor"},
    {13, "The requested address is protected..."},
    {14, "The buf argument is not in a valid part of the user address space"},
    {22, "The socket is already bound to an address"},
    {100, "The specified address is already in use"},
    {101, "The specified address is not available from the local machine"},
    {107, "The attempt to connect was forcefully rejected"},
    {108, "The virtual circuit was reset by the remote side"},
    {115, "The datagram was too large to fit into the specified buffer and was truncated"},
    {128, "The descriptor is not a socket."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10013, "WSAEACCES / 10013 : Permission denied. An attempt was made to access a socket in a way forbidden by "
            "its access permissions.\n\tAn example is using a broadcast address for sendto without broadcast "
            "permission being set using setsockopt(SO_BROADCAST).\n\tAnother possible reason for the WSAEACCES "
            "error is that when the bind function is called (on Windows NT 4.0 with SP4 and later),\n\tanother "
            "application, service, or kernel mode driver is bound to the same address with exclusive "
            "access.\n\tSuch exclusive access is a new feature of Windows NT 4.0 with SP4 and later, and is "
            "implemented by using the SO_EXCLUSIVEADDRUSE option."},
    {10014, "The buffer pointed to by the optval parameter is not in a valid part of the process address space or "
            "the optlen parameter is too small."},
    {10022, "The level parameter is not valid, or the information in the buffer pointed to by the optval "
            "parameter is not valid."},
    {10036, "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
            "callback function."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other "
            "network limit,\n\tor the buffer used to receive a datagram into was smaller than the datagram "
            "itself."},
    {10042, "The option is unknown or unsupported for the specified provider or socket (see SO_GROUP_PRIORITY "
            "limitations)."},
    {10047, "WSAEAFNOSUPPORT : Only one usage of each socket address (protocol/network address/port) is normally "
            "permitted."},
    {10048, "WSAEADDRINUSE: Only one usage of each socket address (protocol/network address/port) is normally "
            "permitted"},
    {10050, "The network subsystem has failed."},
    {10052, "WSAENETRESET: The connection has timed out when SO_KEEPALIVE is set."},
    {10054, "WSAECONNRESET: An existing connection was forcibly closed by the remote host."},
    {10057, "The connection has been reset when SO_KEEPALIVE is set."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of "
            "time,\n\tor established connection failed because connected host has failed to respond"},
    {10065, "A socket operation was attempted to an unreachable host"},
    {10093, "A successful WSAStartup call must occur before using this function."},
};

// Compares without regard to ASCII case, '_' counting as a blank.
bool same_name(C_PCHAR text, C_PCHAR name)
{
    for (;; text++, name++) {
        // The underscore is replaced on this side alone, so the name to compare with has to be
        // written with blanks. The cast keeps bytes from 0x80 up from reaching tolower as negative
        // values.
        char a = *text == '_' ? ' ' : (char)tolower((unsigned char)*text);
        char b = (char)tolower((unsigned char)*name);
        if (a != b)
            return false;
        // Both characters are equal here, so a zero means both strings end together.
        if (!a)
            return true;
    }
}

// An address from its four bytes, in network order.
UINT32 ip_of_bytes(UINT32 a, UINT32 b, UINT32 c, UINT32 d)
{
    const unsigned char bytes[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)c, (unsigned char)d};
    UINT32 ip;
    // Copying the bytes keeps their order in memory on any machine: 127, 0, 0, 1 reads as
    // 0x0100007f on a little-endian one, yet is still network order.
    memcpy(&ip, bytes, 4);
    return ip;
}

// The sockets' own lines print received bytes the safe way.
void printable(const char* data, long length, char* out, size_t size)
{
    sock_printable(data, length, out, size);
}

} // namespace

void sock_printable(const char* data, long length, char* out, size_t size)
{
    if (size == 0)
        return;
    size_t n = 0;
    // One place is kept for the terminating zero, so a size of 256 shows at most 255 bytes and the
    // rest is dropped.
    for (long i = 0; i < length && n + 1 < size; i++) {
        unsigned char c = (unsigned char)data[i];
        // Control bytes would disturb the printed line: 'A', newline, 'B' becomes "A.B". Bytes
        // from 0x80 up pass unchanged.
        out[n++] = (c < 0x20 || c == 0x7f) ? '.' : (char)c;
    }
    out[n] = 0;
}

C_PCHAR sock_error_text(INT64 code)
{
    for (const error_text& e : ERROR_TEXTS)
        if (e.code == code)
            return e.text;
    return nullptr;
}

INT32 net_start()
{
    if (g_sock.started)
        return 0;
    print_prefixed_magenta(PREFIX, "Window DLL (%s) started : %s", "POSIX sockets", "Running");
    // Filled apart and copied to g_sock at the end, so a start that fails half-way leaves the
    // shared state as it was.
    sock_state state;
    if (!ip_host_name(state.host_name, sizeof state.host_name)) {
        print_error("Socket can't get host_name");
        return -1;
    }
    UINT32 addresses[HOST_IP_NB];
    state.ip_nb = ip_host_addresses(addresses, HOST_IP_NB);
    if (state.ip_nb <= 0) {
        print_error("Socket can't get hostent");
        return -1;
    }
    for (INT32 i = 0; i < state.ip_nb; i++) {
        ip_address_text(addresses[i], state.ip_text[i], SOCK_IP_TEXT_SIZE);
        print_prefixed_magenta(PREFIX, "IP Address %d : %s", i, state.ip_text[i]);
    }
    memcpy(state.ip_bytes, &addresses[0], 4);
    state.ip_byte_nb = 4;
    state.started = true;
    g_sock = state;
    return 0;
}

// The next getter starts the state afresh. Pointers handed out by net_get_host_ip_text point into
// g_sock and show empty text after this.
void net_cleanup()
{
    g_sock = sock_state{};
}

// Starts the socket state if needed. A failure and an index out of range give 0, which can also be
// a real byte of the address.
UINT8 net_get_host_ip_byte(INT32 i)
{
    if (net_start() != 0 || i < 0 || i >= g_sock.ip_byte_nb)
        return 0;
    return g_sock.ip_bytes[i];
}

UINT8 net_get_host_ip_last_byte()
{
    if (net_start() != 0 || g_sock.ip_byte_nb <= 0)
        return 0;
    return g_sock.ip_bytes[g_sock.ip_byte_nb - 1];
}

C_PCHAR net_get_host_ip_text(INT32 i)
{
    if (net_start() != 0 || i < 0 || i >= g_sock.ip_nb)
        return nullptr;
    // Points into g_sock, so the caller must not free it and should copy it to keep it past
    // net_cleanup.
    return g_sock.ip_text[i];
}

UINT32 net_name_to_ip(C_PCHAR name)
{
    if (!name)
        name = "";
    if (same_name(name, "localhost") || same_name(name, "local"))
        return ip_of_bytes(127, 0, 0, 1);
    // All bits set reads the same in either byte order, so no conversion is needed.
    if (same_name(name, "broadcast") || same_name(name, "any") || same_name(name, "all"))
        return 0xffffffffu;
    unsigned a, b, c, d;
    char tail;
    if (sscanf(name, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 && c < 256 && d < 256)
        return ip_of_bytes(a, b, c, d);
    print_error("%s is not a valid ip address", name);
    return 0;
}

// ---------------------------------------------------------------- c_sock

c_sock::~c_sock()
{
    close();
}

INT32 c_sock::close()
{
    separate_destination = false;
    INT32 result = 0;
    // Swapped out in one step, so of two threads closing together one gets the descriptor and the
    // other gets -1. Otherwise the second could close a number the system had already given to
    // another socket.
    int fd = descriptor.exchange(-1);
    if (fd >= 0) {
        // Comes before the close, while the descriptor still names this socket, so that a thread
        // blocked on it can leave.
        ip_socket_wake(fd);
        if (!ip_socket_close(fd)) {
            // Read before printing, since a print may itself change the last error; the other
            // failure paths keep the same order.
            long err = ip_socket_last_error();
            ::print_error("SOCKET %d %s() failed", fd, "c_sock::close");
            ::print_error("SOCKET %d error %ld", fd, err);
            result = -1;
        } else {
            print_prefixed_magenta(PREFIX, "%d net connection closed on port %d.", fd, (INT32)address.port);
        }
    }
    // Lets the same object be opened again, because the sending and receiving methods refuse to
    // work while the flag is set.
    closing = false;
    return result;
}

// A failure is printed but not returned, so call carries on with the mode the socket has.
void c_sock::set_non_blocking(bool non_blocking)
{
    int fd = descriptor;
    if (fd < 0) {
        ::print_error("SOCKET Can't set an invalid socket to %sblocking.", non_blocking ? "non" : "");
        return;
    }
    if (!ip_socket_set_non_blocking(fd, non_blocking)) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d Can't set socket to %sblocking.", fd, non_blocking ? "non" : "");
        ::print_error("SOCKET %d error %ld", fd, err);
    }
}

INT32 c_sock::set_broadcast(INT32 time_to_live)
{
    int fd = descriptor;
    bool broadcast = ip_socket_set_broadcast(fd);
    if (!broadcast) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d Can't set option to broadcast.", fd);
        print_error(err);
    } else {
        print_prefixed_magenta(PREFIX, "%d Set option to broadcast.", fd);
    }
    bool ttl = ip_socket_set_time_to_live(fd, time_to_live);
    if (!ttl) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d Can't set time_to_leave to %d.", fd, time_to_live);
        print_error(err);
    } else {
        print_prefixed_magenta(PREFIX, "%d Set time_to_leave to %d.", fd, time_to_live);
    }
    // Fails when both options are refused; a single refusal is printed and open_broadcast goes on.
    return (broadcast || ttl) ? 0 : -1;
}

INT32 c_sock::set_reuse_address()
{
    int fd = descriptor;
    if (!ip_socket_set_reuse_address(fd)) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d Can't set option to reuse address.", fd);
        print_error(err);
        return -1;
    }
    if (verbose_socket)
        print_prefixed_magenta(PREFIX, "%d Set option to reuse address.", fd);
    return 0;
}

INT32 c_sock::set_receive_timeout(INT32 milliseconds)
{
    return ip_socket_set_receive_timeout(descriptor, milliseconds) ? 0 : -1;
}

// Records the address without touching the socket; listen and open_broadcast do the binding. The
// port is cut to 16 bits, so 65537 becomes 1.
INT32 c_sock::set_local_address(UINT32 port)
{
    address.ip = 0;
    address.port = (UINT16)port;
    return 0;
}

INT32 c_sock::call(C_PCHAR host, UINT32 port_nb)
{
    const UINT16 p = (UINT16)port_nb;
    if (verbose_socket)
        print_prefixed_magenta(PREFIX, "Try to Call %s on port %ld", host ? host : "", (long)p);
    UINT32 ip = 0;
    bool found = false;
    // With no host given, the target is this machine's own first address.
    if (host && *host) {
        found = ip_resolve(host, &ip);
    } else if (net_start() == 0) {
        found = ip_resolve(g_sock.ip_text[0], &ip);
    }
    // The name is resolved before close(), so an unknown host leaves an existing connection open.
    if (!found) {
        ::print_error("Didn't find hostname : %s", host ? host : "");
        return -1;
    }
    close();
    int fd = ip_socket_open_stream();
    if (fd < 0) {
        ::print_error("SOCKET can't create stream socket on port %d", (INT32)p);
        print_error(ip_socket_last_error());
        return -1;
    }
    descriptor = fd;
    stream = true;
    address.ip = ip;
    address.port = p;
    // Connecting must not block, so that the loop below decides how long to wait.
    set_non_blocking(true);
    long err = 0;
    // Ten attempts with 100 ms after each unfinished one give the other side about a second.
    for (int attempt = 0; attempt < 10; attempt++) {
        err = ip_socket_connect(fd, ip, p);
        // A repeated connect on a socket that got through in the meantime reports that it is
        // connected, which counts as success.
        if (err == 0 || err == IP_SOCKET_IS_CONNECTED) {
            // Back to blocking, since recv is meant to wait for data.
            set_non_blocking(false);
            if (verbose_socket)
                print_prefixed_magenta(PREFIX, "%d Call to %s on port %ld succeed", fd, host ? host : "", (long)p);
            return 0;
        }
        // These two codes mean the connection is still being made; any other error will not
        // improve by waiting and ends the loop at once.
        if (err != IP_SOCKET_WOULD_BLOCK && err != IP_SOCKET_TIMED_OUT) {
            print_error(err);
            break;
        }
        sleep_milliseconds(100, "sleep c_sock::call()");
    }
    ::print_error("SOCKET %d can't connect stream socket on port %d", fd, (INT32)p);
    ::print_error("SOCKET %d error %ld", fd, err);
    close();
    return -1;
}

INT32 c_sock::listen(UINT32 port_nb)
{
    const UINT16 p = (UINT16)port_nb;
    close();
    int fd = ip_socket_open_stream();
    if (fd < 0) {
        ::print_error("SOCKET can't create stream socket on port %d", (INT32)p);
        print_error(ip_socket_last_error());
        return -1;
    }
    descriptor = fd;
    stream = true;
    // Reuse lets a named port reopen at once; a port the system picks is
    // never shared, and with reuse set the system may hand out a port that
    // another socket with reuse already holds.
    if (p != 0)
        set_reuse_address();
    set_local_address(p);
    if (!ip_socket_bind_any(fd, p)) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d can't bind stream socket on port %d", fd, (INT32)p);
        ::print_error("SOCKET %d error %ld", fd, err);
        close();
        return -1;
    }
    if (!ip_socket_listen(fd, 3)) {
        long err = ip_socket_last_error();
        ::print_error("SOCKET %d can't listen stream socket on port %d", fd, (INT32)p);
        ::print_error("SOCKET %d error %ld", fd, err);
        close();
        return -1;
    }
    // Asked from the system because port 0 lets it choose; address.port then holds the real number
    // for the messages and for the owner.
    address.port = ip_socket_local_port(fd);
    if (verbose_socket)
        print_prefixed_magenta(PREFIX, "%d for stream established on port %d on %s", fd, (INT32)address.port,
                               g_sock.host_name);
    return 0;
}

// Waits for one connection and returns it as a new object that the caller owns and must delete.
// Null means failure or closing, and the listening socket stays open in both cases.
c_sock* c_sock::accept()
{
    int fd = descriptor;
    UINT32 ip = 0;
    UINT16 p = 0;
    int connection = fd >= 0 ? ip_socket_accept(fd, &ip, &p) : -1;
    if (connection < 0) {
        // While closing, a failed accept is the expected end of the wait and is not reported.
        if (!closing) {
            long err = ip_socket_last_error();
            ::print_error("SOCKET error on accept()");
            ::print_error("SOCKET %d error %ld", fd, err);
        }
        return nullptr;
    }
    // A connection that slipped in during closing has no taker, so its descriptor is released
    // here.
    if (closing) {
        ip_socket_close(connection);
        return nullptr;
    }
    c_sock* accepted = new c_sock();
    accepted->descriptor = connection;
    accepted->stream = true;
    accepted->address.ip = ip;
    accepted->address.port = p;
    if (verbose_socket) {
        char text[SOCK_IP_TEXT_SIZE];
        ip_address_text(ip, text, sizeof text);
        print_prefixed_magenta(PREFIX, "%d server: got connection from %s with socket %d", fd, text, connection);
    }
    return accepted;
}

INT32 c_sock::open_broadcast(UINT32 port_nb, UINT32 port_dst, INT32 time_to_live, bool share_port)
{
    const UINT16 p = (UINT16)port_nb;
    close();
    int fd = ip_socket_open_datagram();
    if (fd < 0) {
        ::print_error("SOCKET can't create broadcast socket on port %d", (INT32)p);
        print_error(ip_socket_last_error());
        return -1;
    }
    descriptor = fd;
    stream = false;
    // Sharing is asked for a named port alone; a port the system picks stays exclusive.
    if (share_port && p != 0)
        set_reuse_address();
    set_local_address(p);
    if (!ip_socket_bind_any(fd, p)) {
        long err = ip_socket_last_error();
        // A port in use has its own result and no printed line, so the caller can tell it from
        // other failures and decide what to do. The code was read before close(), which could
        // change it.
        if (err == IP_SOCKET_ADDRESS_IN_USE) {
            close();
            return SOCK_ERR_PORT_TAKEN;
        }
        ::print_error("SOCKET %d can't bind broadcast socket on port %d", fd, (INT32)p);
        print_error(err);
        close();
        return -1;
    }
    address.port = ip_socket_local_port(fd);
    if (set_broadcast(time_to_live) != 0) {
        close();
        return -1;
    }
    print_prefixed_magenta(PREFIX, "%d for Broadcast on port %d on %s", fd, (INT32)address.port, g_sock.host_name);
    // With port_nb 8000 and port_dst 9000 the socket receives on 8000 and sends to 9000; with
    // port_dst 0 it sends to 8000 as well. The address stays 0 because sendto fills in the host.
    if ((UINT16)port_dst != 0) {
        separate_destination = true;
        address_dst.ip = 0;
        address_dst.port = (UINT16)port_dst;
    } else {
        separate_destination = false;
    }
    return 0;
}

// Returns the byte count, 0 when there is nothing to handle (a time-out or a printed error), or -1
// when the reader should stop. The buffer must hold SOCK_DATA_SIZE_MAX bytes, and no terminating
// zero is added.
INT32 c_sock::recv(char* buffer)
{
    int fd = descriptor;
    if (verbose_socket)
        print_prefixed_magenta(PREFIX, "%d calling recv with length = %d", fd, SOCK_DATA_SIZE_MAX);
    long n = fd >= 0 ? ip_socket_recv(fd, buffer, SOCK_DATA_SIZE_MAX) : -1;
    // On a stream, zero bytes mean that the other side closed. A failure while closing is the
    // wake-up from set_closing and ends the reading too.
    if (n == 0 || (n < 0 && closing)) {
        if (closing)
            print_prefixed_magenta(PREFIX, "%d connection closed after timeout in %s()", fd, "c_sock::recv");
        else
            print_prefixed_magenta(PREFIX, "%d connection close", fd);
        return -1;
    }
    if (n < 0) {
        long err = ip_socket_last_error();
        // A time-out is the normal result of a quiet link with a receive timeout, so it is not
        // printed.
        if (err != IP_SOCKET_TIMED_OUT)
            print_error(err);
        return 0;
    }
    if (verbose_socket) {
        char text[256];
        printable(buffer, n, text, sizeof text);
        print_prefixed_magenta(PREFIX, "%d IN packet (%d bytes) : %s", fd, (INT32)n, text);
    }
    return (INT32)n;
}

INT32 c_sock::recv_broadcast(char* buffer, sock_address* from)
{
    if (closing)
        return -1;
    int fd = descriptor;
    UINT32 ip = 0;
    UINT16 p = 0;
    long n = fd >= 0 ? ip_socket_recv_from(fd, buffer, SOCK_DATA_SIZE_MAX, &ip, &p) : -1;
    // Tested before the result, so a datagram that arrives while closing is dropped and the
    // wake-up is not reported as an error.
    if (closing) {
        print_prefixed_magenta(PREFIX, "%d connection closed after timeout in %s()", fd, "c_sock::recv_broadcast");
        return -1;
    }
    if (n == 0)
        return 0;  // an empty datagram: nothing to read, the socket goes on
    if (n < 0) {
        long err = ip_socket_last_error();
        if (err != IP_SOCKET_TIMED_OUT)
            print_error(err);
        return 0;
    }
    // Written when a datagram with data came; after a result of 0 or -1 it keeps its old content.
    if (from) {
        from->ip = ip;
        from->port = p;
    }
    if (verbose_socket) {
        char text[256];
        printable(buffer, n, text, sizeof text);
        print_prefixed_magenta(PREFIX, "%d IN packet %d bytes : %s", fd, (INT32)n, text);
    }
    return (INT32)n;
}

INT32 c_sock::sendto(UINT32 ip, const void* data, INT32 length)
{
    if (closing)
        return -1;
    // Refused before anything is sent, with a result of its own so that the caller can tell it
    // from a network failure.
    if (length > SOCK_DATA_SIZE_MAX) {
        debug_break("c_sock::sendto block too big : %d for a maximum of %d", length, SOCK_DATA_SIZE_MAX);
        return SOCK_ERR_TOO_BIG;
    }
    int fd = descriptor;
    // The socket's destination (its own address, or the separate one) with
    // the caller's host; a copy, as links sharing the socket send from
    // their own threads.
    sock_address to = separate_destination ? address_dst : address;
    // The stored address gives the port alone, since the host differs from call to call.
    to.ip = ip;
    // A stream goes to its connected peer and ignores ip; a datagram needs the address with each
    // send.
    long sent = stream ? ip_socket_send(fd, data, (size_t)length)
                       : ip_socket_send_to(fd, to.ip, to.port, data, (size_t)length);
    // Fetched at once, before another call can replace it; it matters when the send fell short.
    long err = ip_socket_last_error();
    // A send cut off by the closing is expected, so it returns without a report.
    if (closing)
        return -1;
    return sock_send_report(fd, data, length, sent, err) ? 0 : -1;
}

// True when the whole length went out. A partial send counts as a failure and is printed with both
// numbers, for example 60 on 100.
bool sock_send_report(int fd, const void* data, INT32 length, long sent, INT64 error)
{
    if (sent == length) {
        if (verbose_socket) {
            char text[256];
            printable((const char*)data, length, text, sizeof text);
            print_prefixed_magenta(PREFIX, "%d OUT packet %d (%d bytes) : %s", fd, (INT32)sent, length, text);
        }
        return true;
    }
    if (sent < 0)
        ::print_error("SOCKET %d sendto() failed", fd);
    else
        ::print_error("SOCKET %d sendto() send only %d on %d buffer", fd, (INT32)sent, length);
    sock_error_report(fd, error);
    return false;
}

// Sends what the system takes without waiting, so the result can be less than length: with 100
// bytes offered and 60 taken it returns 60, and the caller has to offer the other 40 again. A
// result of 0 is no error; -1 is a failure, a closing socket or an empty request.
INT32 c_sock::send_some(const void* data, INT32 length)
{
    if (closing || length <= 0)
        return -1;
    const int fd = descriptor;
    const long sent = ip_socket_send_nowait(fd, data, (size_t)length);
    const long err = ip_socket_last_error();
    if (closing)
        return -1;
    if (sent > 0 && verbose_socket) {
        char text[256];
        printable((const char*)data, (INT32)sent, text, sizeof text);
        print_prefixed_magenta(PREFIX, "%d OUT packet %d (%d bytes) : %s", fd, (INT32)sent, length, text);
    }
    if (sent >= 0)
        return (INT32)sent;
    ::print_error("SOCKET %d sendto() failed", fd);
    print_error(err);
    return -1;
}

void sock_error_report(int fd, INT64 code)
{
    // Code 0 stands for "not known yet" and is replaced by the last error, which is still the
    // right one if no other socket call came between.
    if (code == 0)
        code = ip_socket_last_error();
    C_PCHAR text = sock_error_text(code);
    if (text)
        ::print_error("SOCKET %d error %ld : %s", fd, (long)code, text);
    else
        ::print_error("SOCKET %d error %ld", fd, (long)code);
}

// Inside c_sock this method hides the global print_error, so lines with a format text need the ::
// prefix.
void c_sock::print_error(INT64 code) const
{
    sock_error_report(descriptor, code);
}

void c_sock::set_closing()
{
    // Raised before the wake-up, so that the woken thread finds it set; in the other order it
    // could take the wake-up for an error and wait again. The descriptor stays open until close(),
    // so a thread still using it does not meet a reused number.
    closing = true;
    ip_socket_wake(descriptor);
}
