// The sockets of the links over loopback: UDP and TCP round trips, the size
// limit, refused and unanswered calls, the error texts, and a close that
// wakes a thread blocked in a receive or an accept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "common/free_port.h"
#include "base/print_probe.h"
#include "net/sock.h"

namespace {

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    memcpy(&ip, lo, 4);
    return ip;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

TEST(Sock, NamesAndHostAddresses)
{
    // The special names are matched whatever their case, as "Local", "BroadCast" and "ALL" show.
    // The broadcast address is all ones, so its byte order makes no difference.
    EXPECT_EQ(net_name_to_ip("localhost"), loopback());
    EXPECT_EQ(net_name_to_ip("Local"), loopback());
    EXPECT_EQ(net_name_to_ip("BroadCast"), 0xffffffffu);
    EXPECT_EQ(net_name_to_ip("ALL"), 0xffffffffu);
    EXPECT_EQ(net_name_to_ip("127.0.0.1"), loopback());
    print_probe probe;
    // 0 is the result for a name that can't be used. The underscore makes this another word than
    // "localhost", not a spelling of it.
    EXPECT_EQ(net_name_to_ip("Local_Host"), 0u);
    EXPECT_TRUE(probe.has("Local_Host is not a valid ip address"));
    // A bare number is refused too, though the classic C parsers would read 1234 as 0.0.4.210.
    EXPECT_EQ(net_name_to_ip("1234"), 0u);

    // The host's own addresses are asked for after net_start() has succeeded.
    ASSERT_EQ(net_start(), 0);
    ASSERT_NE(net_get_host_ip_text(0), nullptr);
    EXPECT_EQ(net_get_host_ip_text(4), nullptr);
    char first[16];
    snprintf(first, sizeof first, "%u.%u.%u.%u", net_get_host_ip_byte(0), net_get_host_ip_byte(1),
             net_get_host_ip_byte(2), net_get_host_ip_byte(3));
    EXPECT_STREQ(first, net_get_host_ip_text(0));
    EXPECT_EQ(net_get_host_ip_last_byte(), net_get_host_ip_byte(3));
}

TEST(Sock, ErrorTexts)
{
    EXPECT_STREQ(sock_error_text(107), "The attempt to connect was forcefully rejected");
    // A number without a text gives nullptr, so a caller must test the result before printing it.
    EXPECT_EQ(sock_error_text(10061), nullptr);

    c_sock s;
    print_probe probe;
    s.print_error(10060);
    EXPECT_TRUE(probe.has("SOCKET -1 error 10060 : A connection attempt failed because the connected party did not "
                          "properly respond after a period of time,"));
    s.print_error(99999);
    EXPECT_TRUE(probe.has("SOCKET -1 error 99999"));
}

TEST(Sock, UdpRoundTripAndTheSizeLimit)
{
    c_sock a, b;
    // Local port 0 lets the system choose. The receiver is opened first because b needs its port
    // as destination.
    ASSERT_EQ(a.open_broadcast(0, 0, 1), 0);
    ASSERT_EQ(b.open_broadcast(0, a.port(), 1), 0);
    a.set_receive_timeout(2000);
    // One byte more than the limit, so the same buffer serves the largest send that passes and the
    // smallest that is refused.
    std::vector<char> big(SOCK_DATA_SIZE_MAX + 1, 'x');
    std::vector<char> in(SOCK_RECV_BUFFER_SIZE);
    ASSERT_EQ(b.sendto(loopback(), big.data(), SOCK_DATA_SIZE_MAX), 0);
    sock_address from;
    EXPECT_EQ(a.recv_broadcast(in.data(), &from), SOCK_DATA_SIZE_MAX);
    EXPECT_EQ(from.ip, loopback());
    EXPECT_EQ(from.port, b.port());

    print_probe probe;
    EXPECT_EQ(b.sendto(loopback(), big.data(), SOCK_DATA_SIZE_MAX + 1), SOCK_ERR_TOO_BIG);
    EXPECT_TRUE(probe.has("c_sock::sendto block too big : 65380 for a maximum of 65379"));

    // Destination port 0: sends go to the socket's own port.
    c_sock self;
    ASSERT_EQ(self.open_broadcast(0, 0, 1), 0);
    self.set_receive_timeout(2000);
    ASSERT_EQ(self.sendto(loopback(), "me", 2), 0);
    EXPECT_EQ(self.recv_broadcast(in.data()), 2);

    // A time-out gives 0; an empty datagram is nothing to read, not an end.
    a.set_receive_timeout(100);
    EXPECT_EQ(a.recv_broadcast(in.data()), 0);
    ASSERT_EQ(b.sendto(loopback(), "", 0), 0);
    // A time-out and an empty datagram both give 0, so the result alone does not tell them apart.
    // A closing socket gives -1 instead.
    EXPECT_EQ(a.recv_broadcast(in.data()), 0);
    EXPECT_EQ(a.close(), 0);
}

// Sockets that let the system pick their port each get one of their own:
// with address reuse on such a socket the system hands out ports already held
// by other sockets with reuse, and a datagram for one goes to the other.
TEST(Sock, PortsThatTheSystemPicksAreNeverShared)
{
    constexpr int count = 800;
    // The sockets stay open in these vectors until the case ends. If they were closed in the loop,
    // the system could rightly hand out a port again. UDP and TCP ports are counted apart, as the
    // same number may be in use in both.
    std::vector<std::unique_ptr<c_sock>> udp, tcp;
    std::set<UINT32> udp_ports, tcp_ports;
    for (int i = 0; i < count; i++) {
        udp.push_back(std::make_unique<c_sock>());
        ASSERT_EQ(udp.back()->open_broadcast(0, 0, 1), 0);
        udp_ports.insert(udp.back()->port());
        tcp.push_back(std::make_unique<c_sock>());
        ASSERT_EQ(tcp.back()->listen(0), 0);
        tcp_ports.insert(tcp.back()->port());
    }
    // A set keeps one copy of a repeated port, so a single shared port would make it smaller than
    // 800.
    EXPECT_EQ(udp_ports.size(), (size_t)count);
    EXPECT_EQ(tcp_ports.size(), (size_t)count);
}

TEST(Sock, TcpRoundTrip)
{
    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    ASSERT_NE(server.port(), 0);
    c_sock client;
    // The call succeeds before accept() runs, because the system completes the connection in the
    // listener's backlog. That is why one thread can play both sides.
    ASSERT_EQ(client.call("127.0.0.1", server.port()), 0);
    // accept() returns a new socket that the caller owns and must delete.
    std::unique_ptr<c_sock> connection(server.accept());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->address.ip, loopback());
    // Address 0 will do here: a TCP socket sends to the peer it is connected to.
    ASSERT_EQ(client.sendto(0, "ping", 4), 0);
    std::vector<char> in(SOCK_RECV_BUFFER_SIZE);
    EXPECT_EQ(connection->recv(in.data()), 4);
    EXPECT_EQ(std::string(in.data(), 4), "ping");
    ASSERT_EQ(connection->sendto(0, "pong!", 5), 0);
    EXPECT_EQ(client.recv(in.data()), 5);
    // The peer closes: the end of the connection.
    client.close();
    print_probe probe;
    // The end of a TCP connection is -1, unlike the 0 of an empty datagram.
    EXPECT_EQ(connection->recv(in.data()), -1);
    EXPECT_TRUE(probe.has("connection close"));
}

TEST(Sock, RefusedAndUnansweredCalls)
{
    // A port nobody listens on: the refusal's text, -1.
    const UINT16 closed_port = (UINT16)qvk_test::free_port();
    ASSERT_NE(closed_port, 0);
    {
        print_probe probe;
        c_sock client;
        EXPECT_EQ(client.call("127.0.0.1", closed_port), -1);
        EXPECT_TRUE(probe.has("error 107 : The attempt to connect was forcefully rejected"));
        EXPECT_TRUE(probe.has("can't connect stream socket on port"));
        // A failed call leaves no descriptor behind.
        EXPECT_EQ(client.descriptor.load(), -1);
    }
    {
        print_probe probe;
        c_sock client;
        // Names under ".invalid" are reserved and never resolve, so the case does not depend on
        // the network.
        EXPECT_EQ(client.call("no.such.host.invalid", 80), -1);
        EXPECT_TRUE(probe.has("Didn't find hostname : no.such.host.invalid"));
    }
    // A listener that accepts nobody: once its backlog is full, a call
    // gives up after its ten tries, about one second.
    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    std::vector<std::unique_ptr<c_sock>> clients;
    bool failed = false;
    double failed_after = 0;
    // Earlier clients are kept in the vector, since their waiting connections are what fills the
    // backlog. The loop ends at the first failure, and the time is that of the failing call alone.
    for (int i = 0; i < 12 && !failed; i++) {
        auto client = std::make_unique<c_sock>();
        const auto t0 = std::chrono::steady_clock::now();
        if (client->call("127.0.0.1", server.port()) != 0) {
            failed = true;
            failed_after = seconds_since(t0);
        }
        clients.push_back(std::move(client));
    }
    EXPECT_TRUE(failed);
    EXPECT_GT(failed_after, 0.8);
    EXPECT_LT(failed_after, 3.0);
}

TEST(Sock, ClosingWakesABlockedReader)
{
    c_sock udp;
    ASSERT_EQ(udp.open_broadcast(0, 0, 1), 0);
    // Starts at a value that is neither 0 nor -1, so the -1 below must have come from the receive.
    INT32 udp_result = 1;
    std::thread reader([&] {
        std::vector<char> in(SOCK_RECV_BUFFER_SIZE);
        udp_result = udp.recv_broadcast(in.data());
    });
    // Gives the reader time to block in the receive, which is the state to be woken from.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    // set_closing() wakes the reader but close() waits until the thread is joined, so the
    // descriptor is not given back while a receive may still use it. The join also makes the plain
    // result variable readable here without a race. close() then clears the closing flag.
    udp.set_closing();
    reader.join();
    EXPECT_EQ(udp_result, -1);
    EXPECT_LT(seconds_since(t0), 0.5);
    EXPECT_TRUE(udp.is_closing());
    udp.close();
    EXPECT_FALSE(udp.is_closing());

    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    // A made-up pointer that is never followed: the nullptr checked below can then come from
    // accept() alone.
    c_sock* accepted = reinterpret_cast<c_sock*>(1);
    std::thread acceptor([&] { accepted = server.accept(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    print_probe probe;
    server.set_closing();
    acceptor.join();
    EXPECT_EQ(accepted, nullptr);
    // An accept ended by a wanted close is not reported as an error.
    EXPECT_FALSE(probe.has("SOCKET error on accept()"));

    c_sock listener;
    ASSERT_EQ(listener.listen(0), 0);
    c_sock client;
    ASSERT_EQ(client.call("127.0.0.1", listener.port()), 0);
    std::unique_ptr<c_sock> connection(listener.accept());
    ASSERT_NE(connection, nullptr);
    INT32 tcp_result = 1;
    std::thread tcp_reader([&] {
        std::vector<char> in(SOCK_RECV_BUFFER_SIZE);
        tcp_result = connection->recv(in.data());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The same for a connected TCP socket: the peer is still open, so the -1 comes from the
    // closing and not from the end of the connection.
    connection->set_closing();
    tcp_reader.join();
    EXPECT_EQ(tcp_result, -1);
}
