// The real program runs a user script that works through qvk.net, its
// requests table and qvk.midi: link 0 of the hub sends to a UDP socket of
// this test, which reads the OSC bundle gathered by osc_send (left at the
// frame end) and the Wake-on-LAN packet byte by byte; the test then sends an
// OSC message to the program's own port, which the script takes with
// osc_take_by_start and prints before it quits. The log shows the JSON
// table and the MIDI reads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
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
#include "net/osc.h"

namespace {

using namespace qvk_e2e;

// E2E_SENT and E2E_DONE are globals, so they survive from frame to frame: the sends run once and
// the exit is asked for once. save_global is called without its argument on purpose, and pcall
// turns the error into text so the script still reaches "E2E sent", the line the test waits for.
const char* const SCRIPT = R"LUA(
-- The main script runs at every frame.
if not E2E_SENT then
    E2E_SENT = true
    qvk.net.osc_send(0, "/e2e", 1, 2.5, "s", true, nil)
    qvk.net.osc_send(0, "/e2e", 2)
    qvk.net.send_magic_packet(0, "01:23:45:67:89:ab")
    local t = qvk.net.requests.json_to_table('{"a":true,"b":[1,null,3],"c":null}')
    qvk.print("E2E json " .. t.a .. " " .. t.b[1] .. " " .. tostring(t.b[2]) .. " " .. t.b[3] .. " " .. tostring(t.c))
    qvk.print("E2E json bad " .. tostring(qvk.net.requests.json_to_table("{} x")))
    qvk.midi.set_control(16, 512, 0.5)
    qvk.print("E2E midi " .. qvk.midi.get_control(20, 600))
    local ok, err = pcall(qvk.midi.save_global)
    qvk.print("E2E midi error " .. tostring(err))
    qvk.print("E2E sent")
end
local got = qvk.net.osc_take_by_start("/e2e/in")
if got and not E2E_DONE then
  E2E_DONE = true
  qvk.print("E2E took " .. #got .. " " .. got[1].tags[1] .. "/" .. got[1].tags[2] .. " " .. got[1].args[1])
  qvk.os.exit(false, false)
end
)LUA";

class udp_socket {
public:
    udp_socket()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        // sin_port stays 0, so the system picks a free port; getsockname() then reads back which
        // one, in network byte order.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, (sockaddr*)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, (sockaddr*)&a, &n);
        port_ = ntohs(a.sin_port);
    }
    ~udp_socket() { close(fd_); }
    int port() const { return port_; }
    std::vector<unsigned char> next(int wait_ms)
    {
        // poll() gives 0 at the time limit and -1 on an error; both return an empty vector, as
        // does a datagram without bytes, so the caller only learns that nothing usable came.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // Larger than the biggest UDP payload (65507 bytes over IPv4), so recv() can't cut a
        // datagram short.
        unsigned char buffer[70000];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::vector<unsigned char>(buffer, buffer + n) : std::vector<unsigned char>{};
    }
    void send_to(int port, const void* data, size_t size)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)port);
        sendto(fd_, data, size, 0, (sockaddr*)&a, sizeof a);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The log lines of the network, the script and the errors, for failure messages.
std::string report(const std::string& log)
{
    std::string out;
    size_t start = 0;
    const std::string text = read_text(log);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line break is still taken: end becomes the text's size, and start
        // then moves past it, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find("NET") != std::string::npos || line.find("E2E") != std::string::npos ||
            line.find("ERR") != std::string::npos || line.find("LUA") != std::string::npos)
            out += line + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST(LuaNetEndToEnd, ScriptSendsAndTakesOscAndReadsJsonAndMidi)
{
    QVK_E2E_OPEN(server, folder);
    // Bound before the link's settings are written, because its port goes into them, and before
    // the program starts, so that early packets wait in the socket.
    udp_socket listener;
    const int program_port = free_udp_port();
    ASSERT_GT(program_port, 0);
    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    // port_nb is the port the test later sends its message to; port_nb_udp_dst is where the link's
    // own packets go, the listener. Both files must be in place before the process starts.
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(program_port) + " ;\n\tport_nb_udp_dst = " +
                                             std::to_string(listener.port()) + " ;\n\t}\n");
    folder.set_script(SCRIPT);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sent", 90)) << report(log);

    // What link 0 sent: the magic packet at once, the bundle at the frame end.
    std::vector<unsigned char> magic, bundle;
    // At most 40 waits of 250 ms, 10 s of silence. The two packets may come in either order. The
    // magic packet is known by its size, 6 + 16 * 6 = 102 bytes; the expected bundle has 16 + (4 +
    // 28) + (4 + 16) = 68, so they can't be mixed up.
    for (int i = 0; i < 40 && (magic.empty() || bundle.empty()); i++) {
        std::vector<unsigned char> b = listener.next(250);
        if (b.size() == 102)
            magic = b;
        else if (b.size() > 16 && memcmp(b.data(), "#bundle", 8) == 0)
            bundle = b;
    }
    ASSERT_EQ(magic.size(), 102u) << report(log);
    const unsigned char mac[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(magic[k], 0xFF);
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(memcmp(magic.data() + 6 + 6 * r, mac, 6), 0) << r;
    ASSERT_FALSE(bundle.empty());
    EXPECT_EQ(memcmp(bundle.data() + 8, "\0\0\0\0\0\0\0\1", 8), 0);  // time tag 1
    osc_bundle_view view;
    osc_parse_bundle(view, bundle.data(), (INT32)bundle.size());
    ASSERT_TRUE(view.valid);
    ASSERT_EQ(view.element_count, 2u);
    const char* slot = osc_bundle_first_element(view);
    osc_message_view message;
    osc_parse_message(message, osc_element_contents(slot), (INT32)osc_element_size(slot));
    ASSERT_TRUE(message.valid);
    EXPECT_STREQ(message.address, "/e2e");
    // One tag per script argument: 1 is i, 2.5 is f, "s" is s, true is T and nil is N. T and N
    // carry no bytes in the argument data.
    EXPECT_EQ(std::string(message.type_tags_begin, message.type_tags_end), "ifsTN");

    // An OSC message to the program, which the script takes and prints.
    char buffer[256];
    OutboundPacketStream out(buffer, sizeof buffer);
    out.BeginMessage("/e2e/in").AddInt32(7).EndMessage();
    const auto t0 = clock_type::now();
    // UDP may lose a datagram, so the message is sent again every half second until the program
    // ends or 30 s pass. The pause also keeps repeats apart: the script prints how many messages
    // it took, and the check below wants 1.
    while (quorvel.running() && seconds_since(t0) < 30) {
        listener.send_to(program_port, buffer, out.Size());
        quorvel.wait(0.5);
    }
    ASSERT_FALSE(quorvel.running()) << report(log);
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E json 1 1 nil 3 nil"), 1) << report(log);
    EXPECT_EQ(count_of(text, "E2E json bad nil"), 1) << report(log);
    // Written at (16, 512) and read at (20, 600): indices past the end read the last channel and
    // controller.
    EXPECT_EQ(count_of(text, "E2E midi 0.5"), 1) << report(log);
    EXPECT_EQ(count_of(text, "E2E midi error"), 1) << report(log);
    EXPECT_NE(text.find("0 arguments instead of 1."), std::string::npos) << report(log);
    EXPECT_NE(text.find("E2E took 1 e2e/in 7"), std::string::npos) << report(log);
}
