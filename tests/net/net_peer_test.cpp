// The allowed-peer rule of the network hub: canonical addresses, loopback,
// the links' destinations, the hub setting "allowed_peers", and the
// once-only log of a refused peer.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netdb.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_peer.h"
#include "platform/udp_socket.h"

namespace {

std::string canonical(const char* text)
{
    char out[UDP_HOST_TEXT_SIZE];
    return net_peer_canonical(text, out, sizeof out) ? std::string(out) : std::string("(refused)");
}

std::string refusal(const std::string& peer)
{
    return "net_peer_is_allowed() peer " + peer + " refused";
}

}  // namespace


// Whether the system resolves the name "localhost".
static bool localhost_resolves()
{
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo("localhost", nullptr, nullptr, &found) == 0;
    if (found)
        freeaddrinfo(found);
    return ok;
}

TEST(NetPeer, AddressesCompareInTheirCanonicalForm)
{
    struct row {
        const char* text;
        const char* expected;
    };
    const row rows[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"192.0.2.7", "192.0.2.7"},
        {"::1", "::1"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"2001:0DB8:0000::0001", "2001:db8::1"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"::FFFF:c000:0207", "192.0.2.7"},
        {"localhost", "(refused)"},  // names are not looked up here
        {"1.2.3", "(refused)"},
        {"256.1.1.1", "(refused)"},
        {" 1.2.3.4", "(refused)"},
        {"1.2.3.4:80", "(refused)"},
        {"fe80::1%eth0", "(refused)"},
        {"", "(refused)"},
        {nullptr, "(refused)"},
    };
    for (const row& r : rows)
        EXPECT_EQ(canonical(r.text), r.expected) << (r.text ? r.text : "(null)");

    char small[4] = "xyz";
    EXPECT_FALSE(net_peer_canonical("192.0.2.7", small, sizeof small)) << "no room";
    EXPECT_STREQ(small, "");
}

TEST(NetPeer, LoopbackAddresses)
{
    struct row {
        const char* address;
        bool loopback;
    };
    const row rows[] = {
        {"127.0.0.1", true}, {"127.255.0.9", true}, {"::1", true},     {"128.0.0.1", false},
        {"12.7.0.1", false}, {"::2", false},        {"::", false},     {"", false},
        {nullptr, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(net_peer_is_loopback(r.address), r.loopback) << (r.address ? r.address : "(null)");
}

TEST(NetPeer, WithoutHubOnlyLocalAndLoopbackAreAllowed)
{
    ASSERT_EQ(c_net::instance, nullptr);
    EXPECT_TRUE(net_peer_is_allowed(nullptr, NET_PEER_LOCAL));
    EXPECT_TRUE(net_peer_is_allowed(nullptr, "127.0.0.1"));
    EXPECT_TRUE(net_peer_is_allowed(nullptr, "::1"));
    EXPECT_TRUE(net_peer_is_allowed(nullptr, "::ffff:127.0.0.2"));

    print_probe probe;
    EXPECT_FALSE(net_peer_is_allowed(nullptr, "10.20.30.40"));
    EXPECT_FALSE(net_peer_is_allowed(nullptr, "10.20.30.40"));
    EXPECT_FALSE(net_peer_is_allowed(nullptr, "10.20.30.41"));
    EXPECT_EQ(probe.count(refusal("10.20.30.40")), 1) << "logged once";
    EXPECT_EQ(probe.count(refusal("10.20.30.41")), 1);
}

TEST(NetPeer, LinkDestinationsAndListedAddressesAreAllowed)
{
    c_net hub;
    ASSERT_EQ(c_net::instance, &hub);
    EXPECT_EQ(hub.link_create(16)->set_destination("192.0.2.7", 7000), QVK_OK);
    // IPv6 sockets may be missing on a host: the IPv6 link is checked when it opens.
    const bool ipv6 = hub.link_create(5)->set_destination("2001:db8::20", 7000) == QVK_OK;
    hub.link_create(6);  // a link without destination matches nothing

    char text[UDP_HOST_TEXT_SIZE];
    EXPECT_TRUE(hub.links[16]->get_destination_host(text, sizeof text));
    EXPECT_STREQ(text, "192.0.2.7");
    EXPECT_FALSE(hub.links[6]->get_destination_host(text, sizeof text));
    EXPECT_STREQ(text, "");

    // A bare system root may have no hosts file: "localhost" then names nothing.
    const bool localhost_known = localhost_resolves();
    EXPECT_EQ(hub.peers.set_allowed(" 198.51.100.4, 2001:DB8::1;203.0.113.9\tlocalhost ,,"), localhost_known ? 4 : 3);
    EXPECT_EQ(hub.peers.get_allowed(), " 198.51.100.4, 2001:DB8::1;203.0.113.9\tlocalhost ,,");
    const std::vector<std::string> kept = hub.peers.get_allowed_addresses();
    ASSERT_EQ(kept.size(), localhost_known ? 4u : 3u);
    EXPECT_EQ(kept[0], "198.51.100.4");
    EXPECT_EQ(kept[1], "2001:db8::1");
    EXPECT_EQ(kept[2], "203.0.113.9");
    if (localhost_known) {
        EXPECT_TRUE(kept[3] == "127.0.0.1" || kept[3] == "::1") << "a name is resolved once: " << kept[3];
    }

    struct row {
        const char* sender;
        bool allowed;
    };
    const row rows[] = {
        {NET_PEER_LOCAL, true},
        {"127.0.0.1", true},
        {"192.0.2.7", true},           // link 16's destination
        {"::ffff:192.0.2.7", true},
        {"198.51.100.4", true},        // listed
        {"2001:db8::1", true},
        {"203.0.113.9", true},
        {"192.0.2.8", false},
        {"198.51.100.40", false},
        {"2001:db8::2", false},
        {"host.example", false},
        {"", false},
        {nullptr, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(net_peer_is_allowed(&hub, r.sender), r.allowed) << (r.sender ? r.sender : "(null)");
    if (ipv6) {
        EXPECT_TRUE(hub.links[5]->get_destination_host(text, sizeof text));
        EXPECT_STREQ(text, "2001:db8::20");
        EXPECT_TRUE(net_peer_is_allowed(&hub, "2001:db8:0::20")) << "link 5's destination";
    }

    // Each refused peer was logged at the first refusal; not again.
    {
        print_probe probe;
        EXPECT_FALSE(net_peer_is_allowed(&hub, "192.0.2.8"));
        EXPECT_TRUE(probe.quiet());
    }
    // A new list forgets the refusals: the next one is logged again.
    EXPECT_EQ(hub.peers.set_allowed("192.0.2.9"), 1);
    {
        print_probe probe;
        EXPECT_FALSE(net_peer_is_allowed(&hub, "192.0.2.8"));
        EXPECT_TRUE(net_peer_is_allowed(&hub, "192.0.2.9"));
        EXPECT_FALSE(net_peer_is_allowed(&hub, "198.51.100.4")) << "no longer listed";
        EXPECT_EQ(probe.count(refusal("192.0.2.8")), 1);
        EXPECT_EQ(probe.count(refusal("198.51.100.4")), 1);
    }
    // An empty setting keeps loopback and the links only.
    EXPECT_EQ(hub.peers.set_allowed(""), 0);
    EXPECT_FALSE(net_peer_is_allowed(&hub, "192.0.2.9"));
    EXPECT_TRUE(net_peer_is_allowed(&hub, "192.0.2.7"));
    EXPECT_EQ(hub.peers.set_allowed(nullptr), 0);

    // A link replaced by one without destination no longer allows its old peer.
    hub.link_create(16);
    EXPECT_FALSE(net_peer_is_allowed(&hub, "192.0.2.7"));
}

// The accept check of a listening TCP link: a connection from loopback or a
// listed host is kept; one from any other host is refused, logged once for
// the host (however often it connects) until the list changes.
TEST(NetPeer, AListeningLinkKeepsOnlyAllowedPeersAtAccept)
{
    c_net hub;
    c_net_link* link = hub.link_create(1);
    link->tcp = true;
    auto ip = [](const char* dotted) {
        in_addr a{};
        EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
        return (UINT32)a.s_addr;
    };
    print_probe probe;
    EXPECT_TRUE(link->accepts_peer(ip("127.0.0.1")));
    EXPECT_TRUE(link->accepts_peer(ip("127.0.0.2")));  // all of loopback, by design
    for (int i = 0; i < 100; i++)
        EXPECT_FALSE(link->accepts_peer(ip("192.0.2.50")));
    EXPECT_FALSE(link->accepts_peer(ip("198.51.100.3")));
    EXPECT_EQ(probe.count(refusal("192.0.2.50")), 1);
    EXPECT_EQ(probe.count(refusal("198.51.100.3")), 1);
    EXPECT_EQ(hub.peers.set_allowed("192.0.2.50"), 1);
    EXPECT_TRUE(link->accepts_peer(ip("192.0.2.50")));
    EXPECT_FALSE(link->accepts_peer(ip("198.51.100.3")));
    EXPECT_EQ(probe.count(refusal("198.51.100.3")), 2) << "a new list logs again";
}

TEST(NetPeer, RefusedPeersArePrintedSafelyAndTheLogIsBounded)
{
    c_net hub;
    {
        print_probe probe;
        EXPECT_FALSE(net_peer_is_allowed(&hub, "bad\x1b[2Jpeer\n"));
        EXPECT_EQ(probe.count(refusal("bad?[2Jpeer?")), 1) << "control bytes replaced";
    }
    {
        const std::string long_text(500, 'x');
        print_probe probe;
        EXPECT_FALSE(net_peer_is_allowed(&hub, long_text.c_str()));
        EXPECT_EQ(probe.count(refusal(std::string(128, 'x'))), 1) << "cut to 128 bytes";
    }
    // Past NET_PEER_REFUSED_MAX refused peers, one line says the rest goes unlogged.
    auto peer = [](size_t i) {
        return "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
               std::to_string(i & 255);
    };
    // Two refusals are remembered already.
    for (size_t i = 0; i + 3 < NET_PEER_REFUSED_MAX; i++)
        EXPECT_FALSE(net_peer_is_allowed(&hub, peer(i).c_str()));
    print_probe probe;
    for (size_t i = NET_PEER_REFUSED_MAX - 3; i < NET_PEER_REFUSED_MAX + 10; i++)
        EXPECT_FALSE(net_peer_is_allowed(&hub, peer(i).c_str()));
    EXPECT_EQ(probe.count(refusal(peer(NET_PEER_REFUSED_MAX - 3))), 1) << "the last one remembered";
    EXPECT_EQ(probe.count(" refused : "), 1);
    EXPECT_EQ(probe.count("net_peer_is_allowed() more than 4096 peers refused, the next ones are not logged"), 1);
    hub.peers.forget_refused();
    print_probe after;
    EXPECT_FALSE(net_peer_is_allowed(&hub, "10.0.0.1"));
    EXPECT_EQ(after.count(refusal("10.0.0.1")), 1);
}

TEST(NetPeer, TheCheckRunsWhileTheSettingChanges)
{
    c_net hub;
    hub.peers.set_allowed("198.51.100.4");
    std::thread reader([&hub] {
        for (int i = 0; i < 2000; i++) {
            EXPECT_TRUE(net_peer_is_allowed(&hub, "127.0.0.1"));
            net_peer_is_allowed(&hub, "198.51.100.4");
        }
    });
    for (int i = 0; i < 200; i++)
        hub.peers.set_allowed(i % 2 ? "198.51.100.4" : "198.51.100.5, 198.51.100.6");
    reader.join();
    hub.peers.set_allowed("198.51.100.4");
    EXPECT_TRUE(net_peer_is_allowed(&hub, "198.51.100.4"));
}
