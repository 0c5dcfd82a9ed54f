/*
 * Drives the print functions and the hub's send calls with a real link aimed at a loopback UDP
 * socket, then compares the datagrams that arrive byte by byte. A fixture builds the hub, opens
 * link 3 towards the socket and points printing at it; a test then prints or sends, and reads the
 * socket on the same thread, since the kernel queues what has arrived. What must stay local is
 * checked through the print history and a short wait that brings nothing. The checksum is computed
 * here a second time, so the sender is not compared with itself.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdarg>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "net/net.h"
#include "net/net_link.h"
#include "platform/console.h"
#include "common/net_link_sender.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class receiver {
public:
    receiver()
    {
        // Port 0 lets the kernel pick a free port, so getsockname() must follow bind() to learn
        // which one the link has to send to.
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(fd, (sockaddr*)&address, sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, (sockaddr*)&address, &length);
        port = ntohs(address.sin_port);
    }
    ~receiver() { close(fd); }
    // The next datagram, empty when none comes within the wait.
    std::vector<unsigned char> next(int wait_ms = 1000)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // Larger than any UDP payload, so recv() can't cut a datagram short and the size checks
        // see its true length.
        std::vector<unsigned char> data(70000);
        ssize_t n = recv(fd, data.data(), data.size(), 0);
        data.resize(n > 0 ? (size_t)n : 0);
        return data;
    }
    int fd;
    uint16_t port;
};

// Reads a header word, most significant byte first. It checks no bounds: assert the block's size
// before calling it.
uint32_t be32(const std::vector<unsigned char>& d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// The block protocol's checksum, written out here from its rule.
uint32_t checksum(std::vector<unsigned char> d)
{
    if (d.size() < 32)
        return 0;
    // The stored sum lies in bytes 28 to 31 and counts as zero while summing. The block is taken
    // by value, so the caller's copy keeps its sum.
    memset(d.data() + 28, 0, 4);
    uint32_t sum = 0;
    int shift = 0;
    for (unsigned char b : d) {
        sum ^= (uint32_t)b << shift;
        // The shift runs 0, 4, ... 24 and then starts again, so byte 7 lands on the same bits as
        // byte 0.
        shift = shift < 24 ? shift + 4 : 0;
    }
    return sum;
}

void verbose_v(const char* format, ...) QVK_PRINTF(1, 2);
void verbose_v(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    print_verbose_v(format, args);
    va_end(args);
}

// Gives the va_list form the plain void() signature that the table of prints needs.
void print_verbose_v_test()
{
    verbose_v("%s", "g");
}

class RemoteLog : public testing::Test {
protected:
    void SetUp() override
    {
        platform_console_set_terminal_override(0);
        ASSERT_EQ(c_net::instance, nullptr);
        net = new c_net();
        ASSERT_EQ(c_net::instance, net);
        // Four different bytes, so a swapped order would show in the header; the lowest, 0x05, is
        // also the sender byte in a print's data.
        net->host_id = 0x01020305;
        net->running = true;
        c_net_link* link = net->link_create(3);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(qvk_test::link_sends_to(link, peer.port));
        print_net_dst = 3;
        // Switched on last, once the link has its destination, so that no line printed during the
        // setup uses up a block number: the first test expects number 1.
        print_send_to_net = true;
    }
    void TearDown() override
    {
        // Printing is cut off from the net before the hub it would send through is deleted.
        print_send_to_net = false;
        print_net_dst = 0;
        delete net;
        EXPECT_EQ(c_net::instance, nullptr);
        platform_console_set_terminal_override(-1);
    }
    receiver peer;
    // Null until SetUp() makes the hub, so TearDown(), which runs even after a failed assertion
    // there, can delete it regardless.
    c_net* net = nullptr;
};

} // namespace

TEST(BlockChecksum, KnownValues)
{
    // 0x61 ^ (0x62 << 4) ^ (0x63 << 8)
    EXPECT_EQ(net_blk_checksum("abc", 3), 0x6541u);
    const unsigned char ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Seven ones fill seven hex digits; the eighth is back at shift 0 and cancels the lowest one,
    // giving 0x01111110.
    EXPECT_EQ(net_blk_checksum(ones, 7), 0x01111111u);
    EXPECT_EQ(net_blk_checksum(ones, 8), 0x01111110u);
    EXPECT_EQ(net_blk_checksum(nullptr, 5), 0u);
}

TEST_F(RemoteLog, PrintBlockOnTheWire)
{
    // The clock is a global, so it is put back right after the print. 1.5 is exact in binary,
    // which makes the eight time bytes predictable.
    const FLOAT64 saved_time = clock_time;
    clock_time = 1.5;  // 0x3FF8000000000000
    CaptureStdout();
    print_debug("hello %d", 7);
    clock_time = saved_time;
    GetCapturedStdout();
    std::vector<unsigned char> d = peer.next();
    const std::string text = "hello 7";
    // 32 bytes of header, 4 before the text, 7 of text and the NUL: 44, of which the header's data
    // length counts 12.
    ASSERT_EQ(d.size(), 32 + 4 + text.size() + 1);
    EXPECT_EQ(be32(d, 0), 0u) << "channel word";
    EXPECT_EQ(be32(d, 4), 0x01020305u) << "sender id";
    EXPECT_EQ(be32(d, 8), 1u) << "first block of the link";
    const unsigned char time_bytes[8] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};
    for (int i = 12; i < 20; i++)
        EXPECT_EQ(d[i], time_bytes[i - 12]) << "program clock 1.5, most significant byte first";
    EXPECT_EQ(be32(d, 20), 20u) << "type PRINT";
    EXPECT_EQ(be32(d, 24), text.size() + 5) << "data length";
    uint32_t stored;
    memcpy(&stored, d.data() + 28, 4);   // sender's own byte order
    EXPECT_NE(stored, 0u);
    EXPECT_EQ(stored, checksum(d));
    // Data: 0, sender, level, 0, text, NUL.
    const std::vector<unsigned char> data(d.begin() + 32, d.end());
    std::vector<unsigned char> expected = {0, 0x05, 4, 0};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(data, expected);

    // The next block counts on; each level as its print says.
    struct row {
        void (*print)();
        int level;
    };
    const row rows[] = {
        {[] { print_good_news("g"); }, 1}, {[] { print_good_news_highlight("g"); }, 2},
        {[] { print_error("g"); }, 3},     {[] { print_verbose_v_test(); }, 4},
        {[] { print_ui("g"); }, 5},        {[] { print_no_media("g"); }, 8},
        {[] { print_lua("g"); }, 9},       {[] { print_lua_inverse("g"); }, 10},
        {[] { print_lua_debug("g"); }, 11}, {[] { print_lua_error("g"); }, 12},
    };
    // The debug print above took number 1. Each row must send exactly one block, or the numbers of
    // all later rows are off.
    uint32_t id = 2;
    CaptureStdout();
    for (const row& r : rows) {
        r.print();
        std::vector<unsigned char> b = peer.next();
        // Asserted, since the bytes at 34 (level, the third data byte) and 36 (first character)
        // are read below.
        ASSERT_EQ(b.size(), 32u + 4 + 2) << r.level;
        EXPECT_EQ(be32(b, 8), id++);
        EXPECT_EQ(b[34], r.level);
        EXPECT_EQ(b[36], 'g');
    }
    GetCapturedStdout();
}

TEST_F(RemoteLog, LocalOnlyPrintsSendNothing)
{
    CaptureStdout();
    print_verbose("v");
    print_bad_news("b");
    print_timing("t");
    debug_break("d");
    print_raw("r");
    print_from_net(4, 9, "from peer");   // received lines are not sent on
    GetCapturedStdout();
    EXPECT_TRUE(peer.next(200).empty());
}

TEST_F(RemoteLog, MissingLinkIsReportedLocallyOnce)
{
    net->link_delete(5);
    print_net_dst = 5;   // no link there
    CaptureStdout();
    int count = print_history_count();
    print_debug("kept %s", "message");
    std::string out = GetCapturedStdout();
    // Entry 1 is the newest line, entry 2 the one before: the failed send is reported before the
    // message itself is recorded.
    EXPECT_EQ(print_history_text(2), std::string("!!! ERR-> c_net::sendto() link_index 5 is out of range or net_link is null"));
    EXPECT_EQ(print_history_text(1), std::string("### DBG-> kept message"));
    // Two lines, the report and the message. The report must not cause another one by being sent
    // in its turn. The minimum is there because a full history stops counting.
    EXPECT_EQ(print_history_count(), std::min(count + 2, PRINT_HISTORY_LINES));
    EXPECT_TRUE(peer.next(200).empty());

    // Past the range of links, where 5 was an empty place within it; both give the same report.
    print_net_dst = 17;
    CaptureStdout();
    print_error("x");
    GetCapturedStdout();
    EXPECT_EQ(print_history_text(2), std::string("!!! ERR-> c_net::sendto() link_index 17 is out of range or net_link is null"));
    EXPECT_EQ(print_history_text(1), std::string("!!! ERR-> x"));
}

TEST_F(RemoteLog, NothingWhileTheHubIsStoppedOrMissing)
{
    net->running = false;
    CaptureStdout();
    int count = print_history_count();
    print_debug("quiet");
    // One line more, the message alone: a stopped hub is no error to report, unlike a missing
    // link.
    EXPECT_EQ(print_history_count(), std::min(count + 1, PRINT_HISTORY_LINES));
    // Only the global pointer is taken away; the fixture still owns the hub, and the pointer is
    // put back before TearDown() deletes it.
    c_net::instance = nullptr;
    print_debug("quiet");
    c_net::instance = net;
    GetCapturedStdout();
    EXPECT_TRUE(peer.next(200).empty());
}

TEST_F(RemoteLog, LinkWithoutSocketSendsNothing)
{
    // The link object stays in its place, so this takes another path than a deleted link.
    net->links[3]->close();
    CaptureStdout();
    print_debug("nowhere");
    GetCapturedStdout();
    EXPECT_TRUE(peer.next(200).empty());
    EXPECT_EQ(print_history_text(1), std::string("### DBG-> nowhere"));
}

TEST_F(RemoteLog, HubSendtoChecksItsLinkIndex)
{
    net->link_delete(4);
    // Below the range, above it, and within it but deleted.
    const int rows[] = {-1, 17, 4};
    CaptureStdout();
    for (int index : rows) {
        EXPECT_EQ(net->sendto(index, 0, BLK_COMMAND_V0, "x", 2), ERR_OUT_OF_BOUND);
        EXPECT_EQ(print_history_text(1), "!!! ERR-> c_net::sendto() link_index " + std::to_string(index) +
                                             " is out of range or net_link is null");
    }
    GetCapturedStdout();
}

TEST_F(RemoteLog, LinkBlocksAndHeaderlessForms)
{
    c_net_link* link = net->links[3];
    const unsigned char payload[3] = {'a', 'b', 'c'};
    struct row {
        UINT32 type;
        bool leading_zero;
        std::vector<unsigned char> expected;   // headerless forms only
    };
    std::vector<unsigned char> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> osc = bundle;
    osc.insert(osc.end(), payload, payload + 3);
    std::vector<unsigned char> maxmsp = bundle;
    maxmsp.insert(maxmsp.end(), {0, 0, 0, 3, 'a', 'b', 'c'});
    std::vector<unsigned char> maxmsp_zero = bundle;
    // The leading zero is four bytes and counts in the length before it: 4 + 3 = 7.
    maxmsp_zero.insert(maxmsp_zero.end(), {0, 0, 0, 7, 0, 0, 0, 0, 'a', 'b', 'c'});
    const row rows[] = {
        {BLK_OSC, false, osc},
        {BLK_MAXMSP, false, maxmsp},
        {BLK_MAXMSP, true, maxmsp_zero},
        {BLK_TEXT_8, false, {18, 'a', 'b', 'c'}},
        {BLK_RAW, false, {'a', 'b', 'c'}},
    };
    UINT32 counter = link->blk_id.load();
    for (const row& r : rows) {
        net->MaxMsp_block_with_leading_zero = r.leading_zero;
        // The return value is the size of the whole datagram, not of the payload: 19 for the OSC
        // form, 16 of bundle head and 3 of payload.
        EXPECT_EQ(net->sendto(3, 0, r.type, payload, 3), (INT32)r.expected.size());
        EXPECT_EQ(peer.next(), r.expected) << r.type;
    }
    EXPECT_EQ(link->blk_id.load(), counter) << "headerless forms don't count";

    // A header block with a channel word of both halves and no checksum.
    link->blk_checksum_skip = true;
    EXPECT_EQ(link->sendto(0x00070005, BLK_DATA, payload, 3), 35);
    std::vector<unsigned char> d = peer.next();
    ASSERT_EQ(d.size(), 35u);
    EXPECT_EQ(be32(d, 0), 0x00070005u);
    // The link's counter holds the last number used, so the next header block carries one more,
    // whatever headerless forms went between.
    EXPECT_EQ(be32(d, 8), counter + 1);
    EXPECT_EQ(be32(d, 20), (uint32_t)BLK_DATA);
    EXPECT_EQ(be32(d, 28), 0u);
}

TEST_F(RemoteLog, LinkRefusals)
{
    print_send_to_net = false;   // the refusals' own lines stay local here
    c_net_link* link = net->links[3];
    std::vector<unsigned char> big(NET_BLK_DATA_SIZE_MAX + 1, 'x');
    CaptureStdout();
    // A negative or too large length is an error; null data, zero length and a disabled link just
    // return 0.
    EXPECT_EQ(link->sendto(0, BLK_DATA, "x", -1), ERR_ANY);
    EXPECT_EQ(print_history_text(1), std::string("!!! ERR-> c_net_link::sendto() Huh?  Problem on len of block to send."));
    EXPECT_EQ(link->sendto(0, BLK_DATA, big.data(), (INT32)big.size()), ERR_OUT_OF_BOUND);
    EXPECT_EQ(link->sendto(0, BLK_DATA, nullptr, 4), 0);
    EXPECT_EQ(link->sendto(0, BLK_DATA, "x", 0), 0);
    link->enabled = false;
    EXPECT_EQ(link->sendto(0, BLK_DATA, "x", 1), 0);
    link->enabled = true;
    // The largest header block still goes.
    EXPECT_EQ(link->sendto(0, BLK_DATA, big.data(), NET_BLK_DATA_SIZE_MAX), NET_DATAGRAM_SIZE_MAX);
    GetCapturedStdout();
    // The first datagram to arrive is the largest block, which shows that none of the refused
    // calls before it sent anything.
    std::vector<unsigned char> d = peer.next();
    ASSERT_EQ(d.size(), (size_t)NET_DATAGRAM_SIZE_MAX);
    EXPECT_EQ(be32(d, 24), (uint32_t)NET_BLK_DATA_SIZE_MAX);
    EXPECT_TRUE(peer.next(200).empty());
}
