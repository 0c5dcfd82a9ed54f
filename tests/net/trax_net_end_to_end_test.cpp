// The real program's traxs on the network: a master whose global trax is set
// to send puts its value in TRAX blocks that a UDP socket of this test
// receives on link 0's destination port; a slave whose loaded trax is set
// to "Master send Slave receive" turns it into a NET_IN trax that takes the
// TRAX blocks this test sends and drives a row that the save writes.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// A UDP socket bound on loopback to a port the system picks.
class udp_socket {
public:
    udp_socket()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ >= 0 && bind(fd_, (sockaddr*)&address, sizeof address) == 0 &&
            getsockname(fd_, (sockaddr*)&address, &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~udp_socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }
    // One datagram within `ms`, empty when none.
    std::vector<unsigned char> receive(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return {};
        std::vector<unsigned char> data(65536);
        const ssize_t n = recv(fd_, data.data(), data.size(), 0);
        data.resize(n > 0 ? (size_t)n : 0);
        return data;
    }
    void send_to(int port, const std::vector<unsigned char>& data)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons((uint16_t)port);
        sendto(fd_, data.data(), data.size(), 0, (sockaddr*)&address, sizeof address);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

UINT32 be32(const unsigned char* p)
{
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | p[3];
}

void put_be32(std::vector<unsigned char>& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// The start folder with the network on: this instance's id 3, the master's
// id `master_id`, link 0 receiving on `port` and sending to `dst_port`.
void write_network(const std::string& start, int master_id, int port, int dst_port)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\thost_id_set_master = " +
                                      std::to_string(master_id) + " ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\tport_nb_udp_dst = " +
                                             std::to_string(dst_port) + " ;\n\t}\n");
}

}  // namespace

TEST(TraxNetEndToEnd, AMasterSendsItsTraxValueInTraxBlocks)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    udp_socket listener;
    ASSERT_GT(listener.port(), 0);
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    write_network(start, 3, port, listener.port());
    // Global trax 01 gives its Max, 5, drives a row and sends as "Send"
    // with the implicit channel: channel 128, number 1.
    const std::string user = folder.user();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tOutput = MAX ;\n\tMax = 5 ;\n"
                                          "\tnet_out = Send ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    std::vector<unsigned char> trax_block;
    const auto t0 = clock_type::now();
    while (trax_block.empty() && seconds_since(t0) < 60 && quorvel.running()) {
        std::vector<unsigned char> d = listener.receive(200);
        if (d.size() >= 32 && be32(&d[20]) == 4)
            trax_block = d;
    }
    ASSERT_FALSE(trax_block.empty()) << "no TRAX block\n" << read_text(log);
    // The header: channel 1, sender 3, type TRAX, the data length; then
    // 12-byte records in the sender's order, the last frame's value.
    EXPECT_EQ(be32(&trax_block[0]), 1u);
    EXPECT_EQ(be32(&trax_block[4]), 3u);
    const UINT32 len = be32(&trax_block[24]);
    ASSERT_EQ(trax_block.size(), 32u + len);
    ASSERT_GE(len, 12u);
    EXPECT_EQ(len % 12, 0u);
    const FLOAT32 five = 5.0f;
    unsigned char want[12];
    const INT32 channel = 128, id = 1;
    memcpy(want, &channel, 4);
    memcpy(want + 4, &id, 4);
    memcpy(want + 8, &five, 4);
    EXPECT_EQ(memcmp(&trax_block[32], want, 12), 0);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << read_text(log);
}

TEST(TraxNetEndToEnd, ASlaveTurnsItsLoadedTraxIntoAReceiver)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    udp_socket sender;
    ASSERT_GT(sender.port(), 0);
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    write_network(start, 7, port, sender.port());
    // Trax 01 would be a sine; on this slave it receives channel 128,
    // number 1 and drives module_index_end. Trax 04 saves two seconds in.
    const std::string user = folder.user();
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SINUS ;\n"
                                          "\tnet_out = \"Master send Slave receive\" ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60)) << read_text(log);

    // A TRAX block from the master (id 7): channel 128, number 1, value 1.
    std::vector<unsigned char> block(44, 0);
    put_be32(block, 0, 1);
    put_be32(block, 4, 7);
    put_be32(block, 20, 4);
    put_be32(block, 24, 12);
    const INT32 channel = 128, id = 1;
    const FLOAT32 one = 1.0f;
    memcpy(&block[32], &channel, 4);
    memcpy(&block[36], &id, 4);
    memcpy(&block[40], &one, 4);
    std::string modules, trax;
    UINT32 counter = 0;
    // The save writes the modules file before the trax file: wait for both.
    wait_until(quorvel, 60, [&] {
        put_be32(block, 8, ++counter);
        sender.send_to(port, block);
        modules = read_text(user + "/default.modules");
        trax = read_text(user + "/default.01.trax");
        return modules.find("TraxGlo01Out") != std::string::npos &&
               modules.find("module_index_end = 9") == std::string::npos &&
               trax.find("NET_IN") != std::string::npos;
    });
    ASSERT_TRUE(quorvel.running()) << read_text(log);
    EXPECT_NE(modules.find("module_index_end = 1 TraxGlo01Out ;"), std::string::npos) << modules;
    EXPECT_NE(trax.find("Fn = \"NET_IN\" ;"), std::string::npos) << trax;
    EXPECT_NE(trax.find("Channel = 128"), std::string::npos) << trax;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0) << read_text(log);
}
