// The running program's link and socket lines: with the hub's
// verbose_socket a received datagram and a UDP send each show their packet
// line; a UDP link's receive thread says when it enters and leaves its loop;
// with verbose_in and the link's verbose a raw TCP chunk shows its text. Each
// case runs the program under an Xvfb of its own on a copy of the start
// folder whose network files the case writes, with ports the system chose.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "net/sock.h"

using namespace qvk_e2e;

namespace {

std::string net_folder(const start_copy& folder)
{
    return folder.start() + "/QVKKernel/Dev/QVKUser/net";
}

// What a case knows while it runs: the test's own UDP port (bound before
// the program starts) and the free port for a listening link.
struct case_ports {
    UINT32 udp = 0;
    UINT32 tcp = 0;
};

struct link_lines_case {
    const char* name;
    // The hub's rows and link 0's (UDP, to localhost), then link 1's file
    // ("" for none), from the case's ports.
    std::function<std::string(const case_ports&)> hub_rows;
    std::function<std::string(const case_ports&)> link0_rows;
    std::function<std::string(const case_ports&)> link1_file;
    // The main script's body, run every frame.
    const char* script;
    // What the test sends once the program runs: to link 0's UDP port, or
    // on a connection to link 1's TCP port ("" for nothing).
    const char* udp_datagram;
    const char* tcp_chunk;
    // Lines shown while it runs, and lines shown once it quit.
    std::vector<std::string> running_lines;
    std::vector<std::string> quit_lines;
};

const link_lines_case cases[] = {
    {"a received datagram shows its packet line",
     [](const case_ports&) { return std::string("\tverbose_socket = ON ;\n"); },
     [](const case_ports&) { return std::string("\tport_nb = 0 ;\n"); },
     [](const case_ports&) { return std::string(); },
     "",
     "hello",
     "",
     {"IN packet 5 bytes : hello"},
     {}},
    {"a UDP send shows its packet line",
     [](const case_ports&) { return std::string("\tverbose_socket = ON ;\n"); },
     [](const case_ports& p) { return "\tport_nb = 0 ;\n\tport_nb_udp_dst = " + std::to_string(p.udp) + " ;\n"; },
     [](const case_ports&) { return std::string(); },
     "qvk.net.send_text8(0, 'quorvel says hi')",
     "",
     "",
     {"OUT packet 17 (17 bytes) : .quorvel says hi."},
     {}},
    {"a UDP receive thread says when it enters and leaves its loop",
     [](const case_ports&) { return std::string(); },
     [](const case_ports&) { return std::string("\tport_nb = 0 ;\n"); },
     [](const case_ports&) { return std::string(); },
     "",
     "",
     "",
     {"Receive Broadcast thread before loop_receive_broadcast()."},
     {"Receive Broadcast thread after loop_receive_broadcast()."}},
    {"a raw TCP chunk shows its text",
     [](const case_ports&) { return std::string("\tverbose_in = ON ;\n"); },
     [](const case_ports&) { return std::string("\tport_nb = 0 ;\n"); },
     [](const case_ports& p) {
         return "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\ttcp = ON ;\n\tverbose = ON ;\n"
                "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                std::to_string(p.tcp) + " ;\n\t}\n";
     },
     "",
     "",
     "tcp text",
     {"TCP received 8 bytes: tcp text"},
     {}},
};

} // namespace

TEST(LinkLinesEndToEnd, LinesOfTheLinksAndSockets)
{
    for (const link_lines_case& c : cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        ASSERT_FALSE(server.name().empty());
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        // The test's own UDP socket, on a port the system chose.
        c_sock listener;
        ASSERT_EQ(listener.open_broadcast(0, 0, 1, false), 0);
        case_ports ports;
        ports.udp = listener.port();
        ports.tcp = (UINT32)qvk_test::free_port();
        ASSERT_GT(ports.udp, 0u);
        ASSERT_GT(ports.tcp, 0u);
        write_text(net_folder(folder) + "/pref.net",
                   "net ( Version 0 )\n\t{\n\tactive = ON ;\n" + c.hub_rows(ports) + "\t}\n");
        write_text(net_folder(folder) + "/pref_0.net_link",
                   "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n" +
                       c.link0_rows(ports) + "\t}\n");
        const std::string link1 = c.link1_file(ports);
        if (!link1.empty())
            write_text(net_folder(folder) + "/pref_1.net_link", link1);
        const std::string trigger = folder.path() + "/quit.now";
        folder.set_script(std::string(c.script) + "\nlocal quit_file = io.open(\"" + trigger +
                          "\", \"r\")\nif quit_file then quit_file:close() qvk.os.exit(false, false) end\n");
        child_process process({binary()}, folder.start(), folder.log(), server.name());
        ASSERT_TRUE(process.started());
        ASSERT_TRUE(log_shows(process, folder.log(), "UDP socket created on port", 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(window_seen(process, server.name(), 60)) << tail_of(read_text(folder.log()));
        if (*c.udp_datagram) {
            const int port = udp_port_in_log(read_text(folder.log()));
            ASSERT_GT(port, 0);
            c_sock sender;
            ASSERT_EQ(sender.open_broadcast(0, (UINT32)port, 1, false), 0);
            ASSERT_EQ(sender.sendto(htonl(INADDR_LOOPBACK), c.udp_datagram, (INT32)strlen(c.udp_datagram)), 0);
        }
        c_sock peer;
        if (*c.tcp_chunk) {
            ASSERT_TRUE(log_shows(process, folder.log(), "TCP socket established on port " + std::to_string(ports.tcp), 60))
                << tail_of(read_text(folder.log()));
            ASSERT_EQ(peer.call("127.0.0.1", ports.tcp), 0);
            ASSERT_EQ(peer.sendto(0, c.tcp_chunk, (INT32)strlen(c.tcp_chunk)), 0);
        }
        for (const std::string& line : c.running_lines)
            EXPECT_TRUE(log_shows(process, folder.log(), line, 60)) << line << "\n" << tail_of(read_text(folder.log()));
        peer.close();
        write_text(trigger, "quit\n");
        ASSERT_TRUE(process.wait(30)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(process.exit_code(), 0);
        const std::string text = read_text(folder.log());
        for (const std::string& line : c.quit_lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << tail_of(text);
    }
}
