// Peers' errors: once per kind and sender, then counted at most once a
// second, the count told by the next one or by the flush; the OSC reader's
// errors inside a peer scope follow the rule, outside it print every time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "net/net_peer_errors.h"
#include "net/osc.h"

namespace {

class NetPeerErrors : public ::testing::Test {
protected:
    void SetUp() override { net_peer_errors_reset(); }
    void TearDown() override { net_peer_errors_reset(); }
};

// Flushes until the probe holds `line`, within a few seconds.
bool flushed_to(const print_probe& probe, const std::string& line)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
        net_peer_errors_flush();
        if (probe.has(line))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An OSC message whose string argument never ends.
const std::string BAD("/a\0\0,s\0\0abcd", 12);

} // namespace

TEST_F(NetPeerErrors, OncePerKindAndSenderThenCounted)
{
    print_probe probe;
    EXPECT_TRUE(net_peer_error("kind a", "10.0.0.1", "line a from 1"));
    for (int i = 0; i < 99; i++)
        EXPECT_FALSE(net_peer_error("kind a", "10.0.0.1", "line a from 1"));
    // Another sender, another kind: a line of their own.
    EXPECT_TRUE(net_peer_error("kind a", "10.0.0.2", "line a from 2"));
    EXPECT_TRUE(net_peer_error("kind b", "10.0.0.1", "line b from 1"));
    EXPECT_EQ(probe.count("line a from 1"), 1);
    EXPECT_EQ(probe.count("line a from 2"), 1);
    EXPECT_EQ(probe.count("line b from 1"), 1);
    EXPECT_EQ(net_peer_errors_pending(), 99);
    ASSERT_TRUE(flushed_to(probe, "line a from 1 (repeated 99 times)")) << probe.lines().size();
    EXPECT_EQ(net_peer_errors_pending(), 0);
    // Nothing more to tell: the flush is quiet.
    print_probe after;
    net_peer_errors_flush();
    EXPECT_TRUE(after.quiet());
}

TEST_F(NetPeerErrors, OscReaderErrorsOfAPeerAreCounted)
{
    print_probe probe;
    for (int i = 0; i < 50; i++) {
        osc_peer_scope scope("192.0.2.9");
        osc_message_view view;
        osc_parse_message(view, BAD.data(), (INT32)BAD.size());
        EXPECT_FALSE(view.valid);
    }
    EXPECT_EQ(probe.count("OSC received message : unterminated string argument (from 192.0.2.9)"), 1);
    EXPECT_EQ(net_peer_errors_pending(), 49);
    // Outside a scope (bytes of this program) every error prints.
    for (int i = 0; i < 3; i++) {
        osc_message_view view;
        osc_parse_message(view, BAD.data(), (INT32)BAD.size());
    }
    EXPECT_EQ(probe.count("OSC received message : unterminated string argument"), 1 + 3)
        << "one line of the peer, three of the program";
    // Scopes nest and end.
    {
        osc_peer_scope outer("198.51.100.1");
        {
            osc_peer_scope inner("");
            EXPECT_EQ(osc_peer_scope::current(), nullptr);
        }
        EXPECT_STREQ(osc_peer_scope::current(), "198.51.100.1");
    }
    EXPECT_EQ(osc_peer_scope::current(), nullptr);
}
