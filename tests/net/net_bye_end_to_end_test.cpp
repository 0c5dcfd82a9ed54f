// The program says goodbye to its peer: link 0 sends to a UDP listener of
// the test on loopback (a port the system chose, written into the user
// folder's network settings), which gets the HELLO block when the program
// starts and the BYE block when it quits, by Escape twice, by SIGTERM and by
// SIGINT. The BYE's bytes are checked against the block format written out
// here by hand. Each case runs the program under an Xvfb of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A UDP socket bound to a loopback port of the system's choice.
class udp_listener {
public:
    udp_listener()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd_ < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~udp_listener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    udp_listener(const udp_listener&) = delete;
    udp_listener& operator=(const udp_listener&) = delete;
    int port() const { return port_; }
    // The next datagram within `seconds`; false when none came.
    bool receive(std::vector<unsigned char>& out, double seconds)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0)
            return false;
        out.assign(65536, 0);
        const ssize_t n = recv(fd_, out.data(), out.size(), 0);
        if (n < 0)
            return false;
        out.resize(static_cast<size_t>(n));
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

UINT32 be32_at(const std::vector<unsigned char>& b, size_t at)
{
    return (UINT32)b[at] << 24 | (UINT32)b[at + 1] << 16 | (UINT32)b[at + 2] << 8 | (UINT32)b[at + 3];
}

// The header's time: an IEEE-754 double, most significant byte first.
double time_at(const std::vector<unsigned char>& b)
{
    UINT64 bits = 0;
    for (int i = 0; i < 8; i++)
        bits = bits << 8 | b[12 + i];
    double t;
    memcpy(&t, &bits, sizeof t);
    return t;
}

// The block format's checksum over the datagram with its checksum field
// counted as zero: each byte exclusive-or'ed in shifted left by 0, 4, 8,
// 12, 16, 20, 24, then 0 again.
UINT32 checksum_by_hand(std::vector<unsigned char> b)
{
    for (int i = 28; i < 32; i++)
        b[i] = 0;
    UINT32 sum = 0;
    int shift = 0;
    for (unsigned char c : b) {
        sum ^= (UINT32)c << shift;
        shift = shift < 24 ? shift + 4 : 0;
    }
    return sum;
}

// The stored checksum: the sender's own (little-endian) order.
UINT32 checksum_stored(const std::vector<unsigned char>& b)
{
    return (UINT32)b[28] | (UINT32)b[29] << 8 | (UINT32)b[30] << 16 | (UINT32)b[31] << 24;
}

// A header block of type `type` (2 HELLO, 3 BYE) carrying `text` and its
// zero, as host 5 writes it on channel 0; what is wrong, empty when right.
std::string header_block_fault(const std::vector<unsigned char>& b, UINT32 type, const std::string& text)
{
    if (b.size() != 32 + text.size() + 1)
        return "size " + std::to_string(b.size());
    if (be32_at(b, 0) != 0)
        return "channel word " + std::to_string(be32_at(b, 0));
    if (be32_at(b, 4) != 5)
        return "sender id " + std::to_string(be32_at(b, 4));
    if (be32_at(b, 20) != type)
        return "type " + std::to_string(be32_at(b, 20));
    if (be32_at(b, 24) != text.size() + 1)
        return "length " + std::to_string(be32_at(b, 24));
    if (memcmp(b.data() + 32, text.c_str(), text.size() + 1) != 0)
        return "data " + std::string(reinterpret_cast<const char*>(b.data() + 32), b.size() - 32);
    if (checksum_stored(b) != checksum_by_hand(b))
        return "checksum " + std::to_string(checksum_stored(b)) + " instead of " +
               std::to_string(checksum_by_hand(b));
    if (!std::isfinite(time_at(b)) || time_at(b) < 0)
        return "time " + std::to_string(time_at(b));
    return "";
}

// Header blocks count on the link; the headerless OSC and MAX/MSP bundles
// ("#bundle") and OSC messages ('/') do not.
bool is_header_block(const std::vector<unsigned char>& b)
{
    return b.size() >= 32 && b[0] != '#' && b[0] != '/';
}

enum class quit_way { escape, sigterm, sigint };

struct quit_case {
    quit_way way;
    const char* name;
};

const quit_case quit_cases[] = {
    {quit_way::escape, "Escape twice"},
    {quit_way::sigterm, "SIGTERM"},
    {quit_way::sigint, "SIGINT"},
};

}  // namespace

TEST(NetByeEndToEnd, APeerGetsHelloAtStartAndByeAtEveryQuit)
{
    for (const quit_case& c : quit_cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        udp_listener peer;
        ASSERT_GT(peer.port(), 0);
        const std::string hello = std::string("hello from ") + c.name;
        const std::string bye = std::string("bye after ") + c.name;
        const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
        write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n"
                                      "\thost_id = 5 ;\n\tmess_hello = \"" +
                                          hello + "\" ;\n\tmess_bye = \"" + bye + "\" ;\n\t}\n");
        write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n"
                                             "\tdst_ip = \"localhost\" ;\n\tport_nb = 0 ;\n\tport_nb_udp_dst = " +
                                                 std::to_string(peer.port()) + " ;\n\t}\n");
        child_process program({binary()}, folder.start(), folder.log(), server.name());
        ASSERT_TRUE(program.started());

        // The HELLO comes first, once link 0 runs.
        std::vector<unsigned char> got;
        ASSERT_TRUE(peer.receive(got, 60)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(header_block_fault(got, 2, hello), "");
        UINT32 last_id = got.size() >= 32 ? be32_at(got, 8) : 0;
        EXPECT_EQ(last_id, 1u) << "the first block of the link";
        ASSERT_TRUE(log_shows(program, folder.log(), "first frame swapped", 60)) << tail_of(read_text(folder.log()));

        switch (c.way) {
        case quit_way::escape:
            ASSERT_TRUE(double_escape_until_end(program, server.name(), 60)) << tail_of(read_text(folder.log()));
            break;
        case quit_way::sigterm:
            ASSERT_TRUE(program.signal(SIGTERM));
            ASSERT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
            break;
        case quit_way::sigint:
            ASSERT_TRUE(program.signal(SIGINT));
            ASSERT_TRUE(program.wait(30)) << tail_of(read_text(folder.log()));
            break;
        }
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(folder.log()));

        // Whatever else link 0 sent in between, the BYE is its last block,
        // numbered right after the one before it; the program has ended,
        // so it is waiting in the socket already.
        std::vector<std::vector<unsigned char>> after;
        while (peer.receive(got, 2))
            after.push_back(got);
        if (after.empty()) {
            ADD_FAILURE() << "no BYE came\n" << tail_of(read_text(folder.log()));
            continue;
        }
        for (size_t i = 0; i + 1 < after.size(); i++)
            if (is_header_block(after[i]))
                last_id = be32_at(after[i], 8);
        const std::vector<unsigned char>& last = after.back();
        EXPECT_EQ(header_block_fault(last, 3, bye), "") << after.size() << " datagrams after the HELLO";
        ASSERT_GE(last.size(), 32u);
        EXPECT_EQ(be32_at(last, 8), last_id + 1);
    }
}
