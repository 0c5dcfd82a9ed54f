// The block reader: headerless forms, header checks, the hub's filters and
// the lost-block count, against packets written byte by byte, and the block
// writer's packets read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/line_reader.h"
#include "base/print_probe.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_peer_errors.h"
#include "net/net_link.h"
#include "net/sock.h"

namespace {

typedef std::vector<unsigned char> bytes;

// Packet words are big-endian: the high byte goes first. The caller must have sized the buffer,
// since operator[] does not grow or check it.
void put32(bytes& b, size_t at, UINT32 v)
{
    b[at] = (unsigned char)(v >> 24);
    b[at + 1] = (unsigned char)(v >> 16);
    b[at + 2] = (unsigned char)(v >> 8);
    b[at + 3] = (unsigned char)v;
}

// A header block written field by field; the checksum as the sender stores
// it (little-endian) unless `with_checksum` is false.
bytes header_block(UINT32 channel_word, UINT32 sender, UINT32 blk_id, double time, UINT32 type, const std::string& data,
                   bool with_checksum = true, UINT32 declared_len = 0xFFFFFFFF)
{
    // The header takes 32 bytes: channel word at 0, sender at 4, block id at 8, time at 12, type
    // at 20, data length at 24 and checksum at 28. The buffer starts as zeros, so a block built
    // without a checksum carries 0 there.
    bytes b(32 + data.size(), 0);
    put32(b, 0, channel_word);
    put32(b, 4, sender);
    put32(b, 8, blk_id);
    UINT64 bits;
    // The double's bits are copied into an integer so they can be sent as two words, the high half
    // at 12 and the low half at 16.
    memcpy(&bits, &time, 8);
    put32(b, 12, (UINT32)(bits >> 32));
    put32(b, 16, (UINT32)bits);
    put32(b, 20, type);
    // 0xFFFFFFFF means "the real length". Another value is written as given, which lets a test
    // announce more or less data than the packet holds. This happens before the sum is computed,
    // so such a block still has a valid checksum.
    put32(b, 24, declared_len == 0xFFFFFFFF ? (UINT32)data.size() : declared_len);
    memcpy(b.data() + 32, data.data(), data.size());
    if (with_checksum) {
        // The sum has to be taken while bytes 28 to 31 are still 0, because the reader counts that
        // field as zero.
        UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
        b[28] = (unsigned char)sum;
        b[29] = (unsigned char)(sum >> 8);
        b[30] = (unsigned char)(sum >> 16);
        b[31] = (unsigned char)(sum >> 24);
    }
    return b;
}

// The length is given by the caller because the packets contain zero bytes, at which a plain C
// string would end.
bytes text(const char* t, size_t n)
{
    return bytes((const unsigned char*)t, (const unsigned char*)t + n);
}

// Tests hand packets to read() directly, without a socket, unless they start the link themselves.
// The link belongs to the hub, and blk reads with the hub's settings, so a test changes hub or
// link fields between reads to see a different verdict on the same bytes.
class NetBlk : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub.active = true;
        // Hand-made packets mostly name sender 7. With host 2 here they are foreign blocks and
        // pass the filter against the hub's own.
        hub.host_id = 2;
        hub.MaxMsp_block_with_leading_zero = false;
        link = hub.link_create(0);
        link->dst_ip = "localhost";
        // The lost-block table and the refusal counts outlive the hub, so without these resets one
        // test's senders would still be known in the next.
        net_blk_lost_table_reset();
        net_peer_errors_reset();
    }
    void TearDown() override { net_peer_errors_reset(); }

    // Reads one packet from loopback on link 0.
    c_net_blk& read(const bytes& b, C_PCHAR sender = "127.0.0.1")
    {
        // The same block object is filled on each call and returned by reference. A reference kept
        // from an earlier read shows the latest packet, which several tests use on purpose.
        blk.read(0, b.data(), (INT32)b.size(), sender);
        return blk;
    }

    c_net hub;
    c_net_link* link = nullptr;
    // It keeps a pointer to the hub and is declared after it, so it is destroyed first.
    c_net_blk blk{&hub};
};

} // namespace

TEST(NetBlkChecksum, AbcAndTheChecksumFieldCountsAsZero)
{
    // The three bytes "abc": 0x61 ^ (0x62 << 4) ^ (0x63 << 8).
    EXPECT_EQ(net_blk_checksum("abc", 3), 0x6541u);
    // The length 3 takes in the terminating zero, so the data is "hi" and its zero.
    bytes a = header_block(0, 7, 1, 1.5, BLK_HELLO, std::string("hi", 3), false);
    bytes b = a;
    b[28] = 0x12;
    b[31] = 0x34;
    c_net hub;
    hub.active = true;
    hub.link_create(0);
    c_net_blk blk(&hub);
    // Same datagram apart from the field: both sums are equal.
    UINT32 sum = net_blk_checksum(a.data(), (INT64)a.size());
    b[28] = (unsigned char)sum;
    b[29] = (unsigned char)(sum >> 8);
    b[30] = (unsigned char)(sum >> 16);
    b[31] = (unsigned char)(sum >> 24);
    blk.read(0, b.data(), (INT32)b.size(), "127.0.0.1");
    EXPECT_TRUE(blk.valid);
}

TEST_F(NetBlk, HelloWrittenByHandIsTakenWithOrWithoutChecksum)
{
    bytes b = header_block(0, 7, 1, 1.5, BLK_HELLO, std::string("hi", 3));
    ASSERT_EQ(b.size(), 35u);
    // The stored sum is 0xFE090207, low byte first, while the other header words are high byte
    // first.
    EXPECT_EQ(b[28], 0x07);
    EXPECT_EQ(b[29], 0x02);
    EXPECT_EQ(b[30], 0x09);
    EXPECT_EQ(b[31], 0xFE);
    c_net_blk& r = read(b);
    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(r.from_header);
    EXPECT_EQ(r.type, (INT32)BLK_HELLO);
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(r.sender_id, 7);
    EXPECT_EQ(r.blk_id, 1u);
    EXPECT_DOUBLE_EQ(r.time, 1.5);
    // The length counts the terminating zero: two letters and the zero.
    EXPECT_EQ(r.len, 3);
    EXPECT_STREQ(r.data, "hi");
    EXPECT_EQ(r.sender, "127.0.0.1");

    bytes zero = b;
    // A checksum of 0 means that the sender gave none, so the data byte changed below goes
    // unnoticed.
    memset(zero.data() + 28, 0, 4);
    zero[33] = 'X';  // not checked without a checksum
    EXPECT_TRUE(read(zero).valid);

    bytes changed = b;
    // Byte 33 is the second data byte, the "i" of "hi". The stored sum no longer matches, and this
    // time it is not 0.
    changed[33] = 'X';
    print_probe probe;
    EXPECT_FALSE(read(changed).valid);
    EXPECT_TRUE(probe.has("NET(0) BLK IN Invalid because checksum is bad."));

    // With the link's checksum skip, the same block is taken.
    link->blk_checksum_skip = true;
    EXPECT_TRUE(read(changed).valid);
}

TEST_F(NetBlk, HeadlessFormsAreRecognised)
{
    // "#bundle", time tag, size, "/a" padded and ",i" at 24.
    bytes osc_bundle(32, 0);
    memcpy(osc_bundle.data(), "#bundle", 8);
    // The element starts after 8 bytes of "#bundle", 8 of time tag and 4 of size, at byte 20; its
    // 12 bytes end exactly at 32.
    put32(osc_bundle, 16, 12);
    memcpy(osc_bundle.data() + 20, "/a\0\0,i\0\0", 8);
    c_net_blk& r = read(osc_bundle);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_BUNDLE_OSC);
    EXPECT_EQ(r.len, 32);
    // A bundle is kept whole in data, and payload points past its 20 bytes of envelope to the
    // first element.
    EXPECT_EQ(r.payload, r.data + 20);

    // The envelope is the same as an OSC bundle's; only the element differs, having no address and
    // type tag. That difference is what makes it a MAX/MSP block, whose data holds the element
    // alone without the 20 bytes before it.
    bytes maxmsp = osc_bundle;
    memcpy(maxmsp.data() + 20, "xyz\0\0\0\0\0", 8);
    put32(maxmsp, 16, 8);
    read(maxmsp);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_MAXMSP);
    EXPECT_EQ(r.len, 9);  // size + 1
    EXPECT_EQ(r.payload, r.data);
    EXPECT_EQ(memcmp(r.data, "xyz", 3), 0);

    bytes osc = text("/a\0\0,i\0\0\0\0\0\5", 12);
    read(osc);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_OSC);
    EXPECT_EQ(r.len, 12);

    // The four letters of the prefix choose the type and are removed. Of the 10 bytes 6 remain, "1
    // 2 3" and its zero.
    read(text("CTRL1 2 3\0", 10));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_STR_MIDI);
    EXPECT_STREQ(r.data, "1 2 3");
    EXPECT_EQ(r.len, 6);

    read(text("DGRIcell\0", 9));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_STR_DATAGRID);
    EXPECT_STREQ(r.data, "cell");

    // The byte 0x12 in front marks the form and is removed, so 7 bytes give a length of 6. The hex
    // escape ends at 12 because "h" is not a hex digit.
    read(text("\x12hello\0", 7));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_TEXT_8);
    EXPECT_STREQ(r.data, "hello");
    EXPECT_EQ(r.len, 6);

    // OSC dropped on a link that discards it, without a line.
    link->discard_osc_blk = true;
    print_probe probe;
    EXPECT_FALSE(read(osc).valid);
    EXPECT_FALSE(read(osc_bundle).valid);
    EXPECT_TRUE(read(maxmsp).valid);  // MAX/MSP is not OSC
    EXPECT_TRUE(probe.quiet());
    link->discard_osc_blk = false;

    // Raw link: anything that no earlier rule takes becomes a LINK block.
    link->blk_always_valid = true;
    // Without the raw setting, 28 bytes with no known prefix would be refused as shorter than a
    // header.
    read(text("anything at all, 28 bytes...", 28));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_LINK);
    EXPECT_EQ(r.len, 28);
}

// With verbose_osc_received a MAX/MSP block's element is printed as OSC is:
// here a bundle nested at byte 20, holding "/a" with the integer 7.
TEST_F(NetBlk, VerboseOscReceivedPrintsAMaxMspElement)
{
    bytes inner(32, 0);
    memcpy(inner.data(), "#bundle", 8);
    put32(inner, 16, 12);
    memcpy(inner.data() + 20, "/a\0\0,i\0\0", 8);
    put32(inner, 28, 7);
    // The outer envelope is 20 bytes and announces the 32 of the inner bundle, which again has its
    // own element at its byte 20. The printed 7 therefore comes through two levels.
    bytes outer(20, 0);
    memcpy(outer.data(), "#bundle", 8);
    put32(outer, 16, (UINT32)inner.size());
    outer.insert(outer.end(), inner.begin(), inner.end());

    hub.verbose_osc_received = true;
    print_probe probe;
    c_net_blk& r = read(outer);
    hub.verbose_osc_received = false;
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.type, (INT32)BLK_MAXMSP);
    EXPECT_TRUE(probe.has("OSC IN MAX/MSP block of 32 bytes"));
    EXPECT_TRUE(probe.has("OSC Received /a 7"));
}

TEST_F(NetBlk, RefusedPacketsAndTheirLines)
{
    struct row {
        const char* what;
        bytes packet;
        const char* line;  // null: dropped without a line
    };
    const bytes whole = header_block(0, 7, 1, 0, BLK_DATA, "abcd");
    bytes maxmsp_long(28, 0);
    memcpy(maxmsp_long.data(), "#bundle", 8);
    put32(maxmsp_long, 16, 9);  // 9 bytes announced, 8 there
    // Each packet breaks one rule and keeps the others. The lengths sit just past a limit: 65348
    // is one above the longest data allowed, and a length of 4 is announced with 3 bytes there.
    // Those blocks carry a correct checksum, so the length is what refuses them.
    const row rows[] = {
        {"short CTRL", text("CTRLabc\0", 8), "BLK IN CTRL (MIDI controller) too short"},
        {"CTRL without its zero", text("CTRLabcdefgh", 12), "CTRL (MIDI controller) text not ended"},
        {"DGRI without its zero", text("DGRIabc", 7), "DGRI (Datagrid) text not ended"},
        {"TEXT_8 without its zero", text("\x12hello", 6), "TEXT_8 text not ended"},
        {"MAX/MSP size past the packet", maxmsp_long, "BLK IN MAX/MSP size 9 past the 28 bytes received"},
        {"24 bytes", bytes(24, 0x41), nullptr},
        {"length 0", header_block(0, 7, 1, 0, BLK_HELLO, "", true, 0), "BLK IN invalid or old format"},
        {"length 65348", header_block(0, 7, 1, 0, BLK_HELLO, "x", true, 65348), "BLK IN invalid or old format"},
        {"type 23", header_block(0, 7, 1, 0, 23, "x"), "BLK IN invalid or old format"},
        {"length past the bytes", header_block(0, 7, 1, 0, BLK_HELLO, "abc", true, 4),
         "BLK IN data length 4 past the 35 bytes received"},
        {"header cut at 28 bytes", bytes(whole.begin(), whole.begin() + 28),
         "BLK IN block of 28 bytes shorter than its 32-byte header"},
        {"LUA_WATCHDOG outside watchdog mode", header_block(0, 7, 1, 0, BLK_LUA_WATCHDOG, "x"), nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each kind from a sender is told once: every row starts afresh.
        net_peer_errors_reset();
        // The probe is created for each row, so quiet() speaks only of that row's packet.
        print_probe probe;
        EXPECT_FALSE(read(r.packet).valid);
        if (r.line)
            EXPECT_TRUE(probe.has(r.line)) << (probe.lines().empty() ? "" : probe.lines().front());
        else
            EXPECT_TRUE(probe.quiet());
    }

    // The longest data passes the check (and is taken when it is there).
    bytes longest = header_block(0, 7, 1, 0, BLK_DATA, std::string(65347, 'd'));
    // The longest block is the 32-byte header and 65347 bytes of data.
    ASSERT_EQ(longest.size(), 65379u);
    EXPECT_TRUE(read(longest).valid);
    EXPECT_EQ(blk.len, 65347);

    // COMMAND_V0 only with remote_receive.
    bytes command = header_block(0, 7, 1, 0, BLK_COMMAND_V0, std::string("x", 2));
    // The same packet is read twice with only the setting changed, so its form cannot be the
    // reason for the refusal.
    hub.remote_receive = false;
    EXPECT_FALSE(read(command).valid);
    hub.remote_receive = true;
    EXPECT_TRUE(read(command).valid);
}

// A peer repeating bad packets, of sizes that change each time (so that no
// two lines would be alike): each kind is told once per sender, then counted;
// another sender, or another kind, has its own line.
TEST_F(NetBlk, BadPacketsAreToldOncePerKindAndSenderThenCounted)
{
    struct row {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer. The
        // argument varies the packet's size or content from call to call.
        bytes (*packet)(int i);
        const char* line;
    };
    const row rows[] = {
        {"bad header length",
         [](int i) {
             // The data has i % 50 + 1 bytes and the header announces one more, so the length is
             // wrong by one at each size.
             return header_block(0, 7, 1, 0, BLK_HELLO, std::string((size_t)(i % 50) + 1, 'a'), true,
                                 (UINT32)(i % 50) + 2);
         },
         "BLK IN data length "},
        {"short MAX/MSP block",
         [](int i) {
             bytes b((size_t)(28 + i % 40), 0);
             memcpy(b.data(), "#bundle", 8);
             // A packet of n bytes has n - 20 left for the element; n - 19 announces one too many.
             put32(b, 16, (UINT32)(b.size() - 19));
             return b;
         },
         "BLK IN MAX/MSP size "},
        {"TEXT_8 without its zero",
         [](int i) {
             bytes b((size_t)(2 + i % 60), 'x');
             b[0] = 0x12;
             return b;
         },
         "BLK IN TEXT_8 text not ended"},
        {"bad checksum",
         [](int i) {
             bytes b = header_block(0, 7, (UINT32)i + 1, 0, BLK_HELLO, std::string((size_t)(i % 30) + 1, 'c'));
             // One bit of the first data byte is turned after the sum was stored, so the checksum
             // is what fails.
             b[32] ^= 1;
             return b;
         },
         "BLK IN Invalid because checksum is bad."},
    };
    print_probe probe;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < 500; i++)
            EXPECT_FALSE(read(r.packet(i), "127.0.0.1").valid);
        EXPECT_FALSE(read(r.packet(7), "127.0.0.2").valid);
        // 500 packets come from one sender and one from another, which gives one line for each
        // sender.
        EXPECT_EQ(probe.count(r.line), 2);
        EXPECT_EQ(probe.count(std::string("NET(0) ") + r.line), 2);
    }
    // For each of the four kinds the first sender's first packet was printed and the other 499
    // only counted, 1996 in all. The second sender's single packets were printed and add nothing.
    EXPECT_EQ(net_peer_errors_pending(), (INT64)std::size(rows) * 499);
    net_peer_errors_reset();
    EXPECT_EQ(net_peer_errors_pending(), 0);
}

TEST_F(NetBlk, OnlyAllowedPeersAreReadAndARefusalIsLoggedOnce)
{
    bytes b = header_block(0, 7, 1, 0, BLK_HELLO, std::string("hi", 3));
    print_probe probe;
    EXPECT_FALSE(read(b, "192.0.2.1").valid);
    EXPECT_FALSE(read(b, "192.0.2.1").valid);
    // Two refused packets leave one line, so a peer that keeps sending cannot fill the log.
    EXPECT_EQ(probe.count("192.0.2.1 refused"), 1);
    hub.peers.set_allowed("192.0.2.1");
    EXPECT_TRUE(read(b, "192.0.2.1").valid);
    EXPECT_EQ(blk.sender, "192.0.2.1");
    // No link at the index: nothing.
    blk.read(c_net::LINK_NB, b.data(), (INT32)b.size(), "127.0.0.1");
    // The block was valid after the read before, so this shows that a read with no link clears the
    // old result and does not leave it standing.
    EXPECT_FALSE(blk.valid);
}

TEST_F(NetBlk, OwnBlocksAndTheChannelInterval)
{
    hub.verbose_in = true;
    print_probe probe;
    // Our own host_id: dropped on channel 5, kept on channel 0.
    EXPECT_FALSE(read(header_block(5, 2, 1, 0, BLK_DATA, "x")).valid);
    EXPECT_TRUE(probe.has("BLK IN discarded because self emitted"));
    // A block of the hub's own is counted on the hub and on the link although it is dropped.
    EXPECT_EQ(hub.blk_nb_received_self.load(), 1);
    EXPECT_EQ(link->blk_received_self_nb.load(), 1);
    EXPECT_TRUE(read(header_block(0, 2, 1, 0, BLK_DATA, "x")).valid);
    hub.loop_reception_channel_non_0 = true;
    EXPECT_TRUE(read(header_block(5, 2, 1, 0, BLK_DATA, "x")).valid);

    // The bounds are given in reverse and still mean 10 to 20, both ends included. Channel 0
    // passes whatever the interval is.
    hub.channel_receive_begin = 20;
    hub.channel_receive_end = 10;
    const struct {
        UINT32 channel;
        bool taken;
    } rows[] = {{9, false}, {10, true}, {15, true}, {20, true}, {21, false}, {0, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.channel);
        // The high half is kept, not filtered on.
        EXPECT_EQ(read(header_block(0xABCD0000u | r.channel, 7, 1, 0, BLK_DATA, "x")).valid, r.taken);
        if (r.taken) {
            EXPECT_EQ(blk.channel_high, 0xABCD);
        }
    }
    EXPECT_TRUE(probe.has("BLK IN discarded on channel 21 because outside of [20,10] general interval"));
}

TEST_F(NetBlk, LostBlocksAreCountedPerSenderAndLink)
{
    hub.blk_test_lost = true;
    hub.blk_test_lost_verbose = true;
    print_probe probe;
    // After block 2 comes block 5, so 5 - 2 - 1 = 2 are missing, numbers 3 and 4.
    for (UINT32 id : {1u, 2u, 5u})
        EXPECT_TRUE(read(header_block(0, 7, id, 0, BLK_DATA, "x")).valid);
    EXPECT_EQ(hub.blk_test_lost_nb.load(), 2);
    EXPECT_EQ(link->blk_test_lost_err_nb.load(), 2);
    EXPECT_EQ(hub.blk_test_lost_received.load(), 3);
    EXPECT_TRUE(probe.has("BLK IN lost 2 -> blk_id 5 sender 7, channel 0"));
    // Another sender has its own count.
    EXPECT_TRUE(read(header_block(0, 8, 9, 0, BLK_DATA, "x")).valid);
    // The first block from sender 8 has id 9 and only sets that sender's starting point, so the
    // total stays at 2.
    EXPECT_EQ(hub.blk_test_lost_nb.load(), 2);
    // Backwards: both lines, the block still goes on.
    EXPECT_TRUE(read(header_block(0, 7, 3, 0, BLK_DATA, "x")).valid);
    EXPECT_TRUE(probe.has("BLK IN negative lost -3 blk -> blk_id 3 sender 7, channel 0"));
    EXPECT_TRUE(probe.has("BLK ON probably another machine restarted"));
    // A counter of 1 is taken without a check.
    EXPECT_TRUE(read(header_block(0, 7, 1, 0, BLK_DATA, "x")).valid);
    EXPECT_EQ(probe.count("negative lost"), 1);
    // Switched off and on again: the counts start over.
    hub.blk_test_lost = false;
    // This block arrives while the test is off and leaves no mark. When it is on again, id 50 is
    // treated as the sender's first, with nothing lost and one received.
    read(header_block(0, 7, 40, 0, BLK_DATA, "x"));
    hub.blk_test_lost = true;
    read(header_block(0, 7, 50, 0, BLK_DATA, "x"));
    EXPECT_EQ(hub.blk_test_lost_nb.load(), 0);
    EXPECT_EQ(hub.blk_test_lost_received.load(), 1);
}

TEST_F(NetBlk, WatchdogModeTakesOnlyWatchdogScripts)
{
    bool watchdog = true;
    // The mode is read through a pointer, here to a local variable. It has to be null again before
    // the function ends, or later reads would look at a dead variable.
    net_watchdog_mode = &watchdog;
    EXPECT_FALSE(read(header_block(0, 7, 1, 0, BLK_LUA, std::string("x", 2))).valid);
    c_net_blk& r = read(header_block(0, 7, 1, 0, BLK_LUA_WATCHDOG, std::string("x", 2)));
    watchdog = false;
    ASSERT_TRUE(r.valid);
    // A watchdog script is handed on as an ordinary LUA block, so the code that takes blocks needs
    // no case for it.
    EXPECT_EQ(r.type, (INT32)BLK_LUA);
    EXPECT_TRUE(read(header_block(0, 7, 1, 0, BLK_LUA, std::string("x", 2))).valid);
    net_watchdog_mode = nullptr;
    // A null pointer counts as watchdog mode off.
    EXPECT_TRUE(read(header_block(0, 7, 1, 0, BLK_LUA, std::string("x", 2))).valid);
}

TEST_F(NetBlk, AlwaysInvalidAndPrintLines)
{
    // The six bytes include a line feed and the final zero. In the printed content the line feed
    // becomes a dot, which keeps the entry on one line.
    bytes b = header_block(3, 7, 4, 0, BLK_DATA, std::string("ab\ncd", 6));
    hub.blk_received_always_invalid = true;
    EXPECT_FALSE(read(b).valid);
    hub.blk_received_always_invalid = false;
    ASSERT_TRUE(read(b).valid);
    print_probe probe;
    blk.print();
    EXPECT_TRUE(probe.has("# NET(0) BLK channel 3, from 7, id 4, type DATA, len 6"));
    EXPECT_TRUE(probe.has("BLK\tContent : \"ab.cd\""));  // control bytes replaced
    EXPECT_STREQ(net_blk_type_name(BLK_BDD_LINE_3D), "BDD_LINE_3D");
    EXPECT_STREQ(net_blk_type_name(23), "?");
}

// The writer's blocks, sent over loopback and read back.
TEST_F(NetBlk, WrittenBlocksReadBack)
{
    // The system picks the receiver's port, and the link is then pointed at it, so the test does
    // not depend on a fixed port being free.
    c_sock receiver;
    ASSERT_EQ(receiver.open_broadcast(0, 0, 1), 0);
    // A packet that never arrives then fails the test after two seconds; without the limit the
    // receive would wait for ever.
    receiver.set_receive_timeout(2000);
    link->port_nb = 0;
    link->port_nb_udp_dst = receiver.port();
    link->udp_send_only = true;
    ASSERT_EQ(link->start(), 0);
    // The writer takes the sender from host_id and the time from clock_time. Setting 7 and 1.5
    // lets the packet be compared byte for byte with the one written by hand.
    hub.host_id = 7;
    clock_time = 1.5;
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);

    ASSERT_GT(hub.sendto(0, 0, BLK_HELLO, "hi", 3), 0);
    INT32 n = receiver.recv_broadcast(buffer.data());
    ASSERT_EQ(n, 35);
    // The block id is 1 because this is the first block the hub sends.
    const bytes expected = header_block(0, 7, 1, 1.5, BLK_HELLO, std::string("hi", 3));
    EXPECT_EQ(memcmp(buffer.data(), expected.data(), 35), 0);
    hub.host_id = 2;
    hub.loop_reception_channel_non_0 = true;  // the link reads its own blocks
    c_net_blk& r = read(bytes(buffer.begin(), buffer.begin() + n));
    ASSERT_TRUE(r.valid);
    EXPECT_STREQ(r.data, "hi");

    const struct {
        UINT32 type;
        INT32 expected_type;
        const char* data;
        INT32 len;
    } rows[] = {
        {BLK_TEXT_8, BLK_TEXT_8, "text", 5},
        {BLK_DATA, BLK_DATA, "payload", 8},
        {BLK_MAXMSP, BLK_MAXMSP, "\0\0\0\0midi", 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // These go out on channel 9 under host 2, the reading hub's own number. They are taken
        // back only because loop_reception_channel_non_0 was set above.
        ASSERT_GT(hub.sendto(0, 9, row.type, row.data, row.len), 0);
        n = receiver.recv_broadcast(buffer.data());
        ASSERT_GT(n, 0);
        c_net_blk& back = read(bytes(buffer.begin(), buffer.begin() + n));
        ASSERT_TRUE(back.valid);
        EXPECT_EQ(back.type, row.expected_type);
        EXPECT_EQ(memcmp(back.data, row.data, (size_t)row.len), 0);
    }
    link->stop();
    // The clock is a global that other tests read, so it is put back.
    clock_time = 0;
}

// The link's receive path: blocks from the socket reach the hub.
TEST_F(NetBlk, LinkReceivesAndStoresBlocks)
{
    link->port_nb = 0;  // a port the system picks
    ASSERT_EQ(link->start(), 0);
    ASSERT_NE(link->receive_port(), 0);
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, link->receive_port(), 1), 0);
    print_probe probe;
    bytes hello = header_block(0, 7, 1, 0, BLK_HELLO, std::string("hello there", 12));
    bytes data = header_block(4, 7, 2, 0, BLK_DATA, "abc");
    UINT32 loopback = 0;
    const unsigned char lo[4] = {127, 0, 0, 1};
    // The four bytes are copied as they stand, which gives the address in network order on a
    // machine of either byte order.
    memcpy(&loopback, lo, 4);
    ASSERT_EQ(sender.sendto(loopback, hello.data(), (INT32)hello.size()), 0);
    ASSERT_EQ(sender.sendto(loopback, data.data(), (INT32)data.size()), 0);
    c_net_blk* stored = nullptr;
    // The link receives on its own thread, so the test polls for up to 200 * 10 ms, two seconds,
    // and stops as soon as a block is there.
    for (int i = 0; i < 200 && !stored; i++) {
        stored = hub.take_received_block();
        if (!stored)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(stored, nullptr);
    // The hello was sent first, yet the first block taken is the data: a hello is printed on
    // arrival and not stored. Both count in blk_received_nb.
    EXPECT_EQ(stored->type, (INT32)BLK_DATA);
    EXPECT_EQ(stored->channel, 4);
    // The block is only lent by take_received_block() and has to go back to the hub.
    hub.give_back_block(stored);
    EXPECT_TRUE(probe.has("BLK Hello from sender_id 7 : hello there"));
    EXPECT_EQ(link->blk_received_nb.load(), 2);
    link->stop();
    EXPECT_FALSE(link->running.load());
}

// TCP links: a listening link takes framed blocks from each connection; a
// calling link reads raw chunks from the peer it called.
TEST_F(NetBlk, TcpLinksReceiveBlocks)
{
    link->tcp = true;
    link->tcp_no_marker = false;
    link->port_nb = 0;
    ASSERT_EQ(link->start(), 0);
    const UINT16 port = link->receive_port();
    ASSERT_NE(port, 0);
    print_probe probe;
    const bytes hello = header_block(0, 7, 1, 0, BLK_HELLO, std::string("over tcp", 9));
    // The marker announces the size of the block that follows, here 32 + 9 = 41 bytes. TCP keeps
    // no packet borders, so the reader needs this to find where a block ends.
    std::string framed = "<pub_begin0 size=" + std::to_string(hello.size()) + ">";
    // The block is appended with its length, since its header contains zero bytes.
    framed.append((const char*)hello.data(), hello.size());
    framed += "<pub_end0>";
    c_sock first, second;
    ASSERT_EQ(first.call("127.0.0.1", port), 0);
    ASSERT_EQ(second.call("127.0.0.1", port), 0);
    // In two pieces on the first connection, whole on the second.
    ASSERT_EQ(first.sendto(0, framed.data(), 10), 0);
    // The first 10 bytes end inside the opening marker, at "<pub_begin". The pause makes it likely
    // that they are received alone, so the link has to keep an incomplete marker until the rest
    // comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(first.sendto(0, framed.data() + 10, (INT32)framed.size() - 10), 0);
    ASSERT_EQ(second.sendto(0, framed.data(), (INT32)framed.size()), 0);
    for (int i = 0; i < 200 && probe.count("BLK Hello from sender_id 7 : over tcp") < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(probe.count("BLK Hello from sender_id 7 : over tcp"), 2);
    link->stop();
    EXPECT_TRUE(probe.has("TCP Listen thread ended."));
    // Each of the two connections has a receiving thread of its own, and stopping the link ends
    // both besides the listening one.
    EXPECT_EQ(probe.count("TCP Receive thread ended."), 2);

    // A calling link, without the framing.
    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    c_net_link* caller = hub.link_create(1);
    caller->dst_ip = "localhost";
    caller->tcp = true;
    caller->call = true;
    caller->dst_ip = "127.0.0.1";
    caller->port_nb = server.port();
    ASSERT_EQ(caller->start(), 0);
    // accept() returns a new socket for the connection, which the test owns and frees through the
    // unique_ptr.
    std::unique_ptr<c_sock> peer(server.accept());
    ASSERT_NE(peer, nullptr);
    const bytes data = header_block(3, 7, 1, 0, BLK_DATA, "raw");
    ASSERT_EQ(peer->sendto(0, data.data(), (INT32)data.size()), 0);
    c_net_blk* stored = nullptr;
    for (int i = 0; i < 200 && !stored; i++) {
        stored = hub.take_received_block();
        if (!stored)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(stored, nullptr);
    // The block carries the index of the link it came in on, 1 for the calling link, so blocks
    // from several links can be told apart in the hub's one store.
    EXPECT_EQ(stored->link_index, 1);
    EXPECT_STREQ(stored->data, "raw");
    hub.give_back_block(stored);
    // The peer hangs up: the calling link stops.
    peer->close();
    // No stop() is called here. The link sees the closed connection on its own thread, so its
    // running flag is polled until it falls.
    for (int i = 0; i < 200 && caller->running; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(caller->running.load());
    EXPECT_TRUE(probe.has("This was a calling link so it will stop."));
}
