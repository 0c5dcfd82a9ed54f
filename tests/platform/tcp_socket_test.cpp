// The platform's IPv4 sockets: the errno names mapped to the network layer's
// codes, the host's addresses with loopback last, a connection in progress,
// and the wake of a thread blocked in a receive.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/tcp_socket.h"

// Three independent tests drive the socket layer on loopback alone, so no outside network is
// needed. The first two check plain lookups: errno to code, and address to text and back. The
// third carries one listener through connect, accept and wake, then turns to a datagram socket for
// the time-out; each TCP step uses what the one before it left. ASSERT stops a test where the next
// steps would have nothing to work on, EXPECT lets it go on.
TEST(TcpSocket, ErrnoNamesMapToTheTableCodes)
{
    // ENOENT stands for an errno without a code of its own: it comes out as IP_SOCKET_OTHER plus
    // the errno, so the number can still be read back from the code.
    const struct {
        int value;
        long code;
    } rows[] = {
        {ECONNREFUSED, 107}, {ETIMEDOUT, 10060}, {EAGAIN, IP_SOCKET_TIMED_OUT},
        {EINPROGRESS, IP_SOCKET_WOULD_BLOCK}, {EALREADY, IP_SOCKET_WOULD_BLOCK}, {EISCONN, IP_SOCKET_IS_CONNECTED},
        {EBADF, 9}, {EADDRINUSE, 100}, {EADDRNOTAVAIL, 101}, {ECONNRESET, 108}, {ENOTSOCK, 128},
        {EACCES, 10013}, {EMSGSIZE, 10040}, {EHOSTUNREACH, 10065}, {0, 0}, {ENOENT, IP_SOCKET_OTHER + ENOENT},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ip_socket_error_code(r.value), r.code) << r.value;
}

TEST(TcpSocket, HostAddressesPutLoopbackLast)
{
    uint32_t addresses[16];
    const int n = ip_host_addresses(addresses, 16);
    ASSERT_GT(n, 0);
    bool loopback_seen = false;
    for (int i = 0; i < n; i++) {
        // Addresses are in network byte order, so the first byte in memory is the first octet on
        // any host.
        const bool loopback = ((const unsigned char*)&addresses[i])[0] == 127;
        EXPECT_FALSE(loopback_seen && !loopback) << "address " << i << " after a loopback one";
        loopback_seen = loopback_seen || loopback;
    }
    char name[256];
    EXPECT_TRUE(ip_host_name(name, sizeof name));
    uint32_t ip = 0;
    ASSERT_TRUE(ip_resolve("127.0.0.1", &ip));
    char text[16];
    ip_address_text(ip, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_FALSE(ip_resolve("", &ip));
}

TEST(TcpSocket, ConnectInProgressThenConnectedAndWake)
{
    int listener = ip_socket_open_stream();
    ASSERT_GE(listener, 0);
    // Port 0 lets the system pick a free port, which is read back below for the client.
    ASSERT_TRUE(ip_socket_bind_any(listener, 0));
    ASSERT_TRUE(ip_socket_listen(listener, 3));
    const uint16_t port = ip_socket_local_port(listener);
    ASSERT_NE(port, 0);
    uint32_t loopback = 0;
    ASSERT_TRUE(ip_resolve("127.0.0.1", &loopback));

    int client = ip_socket_open_stream();
    ASSERT_TRUE(ip_socket_set_non_blocking(client, true));
    long first = ip_socket_connect(client, loopback, port);
    // A loopback connect may finish at once or still be under way; both are right.
    EXPECT_TRUE(first == 0 || first == IP_SOCKET_WOULD_BLOCK) << first;
    long later = first;
    // Calling connect again polls the same attempt, for up to 50 x 10 ms. A first result of 0
    // skips the loop.
    for (int i = 0; i < 50 && later != IP_SOCKET_IS_CONNECTED && later != 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        later = ip_socket_connect(client, loopback, port);
    }
    EXPECT_TRUE(later == IP_SOCKET_IS_CONNECTED || later == 0) << later;
    ASSERT_TRUE(ip_socket_set_non_blocking(client, false));

    uint32_t peer = 0;
    int connection = ip_socket_accept(listener, &peer, nullptr);
    ASSERT_GE(connection, 0);
    EXPECT_EQ(peer, loopback);

    // A thread blocked in a receive comes back when the socket is woken.
    long received = 1;
    // The client stays open and sends nothing, so only the wake can end this receive. The result
    // is read after the join, so the two threads never touch it at once.
    std::thread reader([&] {
        char buffer[16];
        received = ip_socket_recv(connection, buffer, sizeof buffer);
    });
    // Gives the reader time to block; without it the wake could come before the receive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ip_socket_wake(connection);
    reader.join();
    EXPECT_EQ(received, 0);

    // A receive time-out reports the time-out code.
    int udp = ip_socket_open_datagram();
    ASSERT_TRUE(ip_socket_bind_any(udp, 0));
    ASSERT_TRUE(ip_socket_set_receive_timeout(udp, 50));
    char buffer[16];
    EXPECT_EQ(ip_socket_recv_from(udp, buffer, sizeof buffer, nullptr, nullptr), -1);
    // Read straight after the failed receive, before another socket call can change the error.
    EXPECT_EQ(ip_socket_last_error(), IP_SOCKET_TIMED_OUT);
    for (int fd : {udp, connection, client, listener})
        EXPECT_TRUE(ip_socket_close(fd));
}
