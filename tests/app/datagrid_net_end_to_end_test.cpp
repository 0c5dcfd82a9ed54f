// "DGRI" texts from an allowed peer fill the environment's data grids in
// the real program, with no grid module in the show: link 0 on a UDP port of
// this test, and packets sent from the loopback address that set a cell of
// grid 1's current row, push it, and set a number in a stored row. The main
// script reads the cells back as a user's script would. Run under an Xvfb of
// its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// One UDP datagram to the loopback port; false when it could not be sent.
bool send_udp(int port, const std::string& bytes)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent = sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace

TEST(DataGridNetEndToEnd, DgriLinesFromAnAllowedPeerFillTheGrid)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run;
    ASSERT_TRUE(run.ok());
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = run.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    // No show: the environment's first grid (slot 0, the first under its
    // node) is read each frame until its cells are filled.
    run.set_script("if not told then\n"
                   "  local ok, node = pcall(qvk.obj.get_by_name, \"NODE_DATAGRID\")\n"
                   "  local grid = ok and node and qvk.obj.get_branchs_by_class(node, \"bdd_datagrid\")[1]\n"
                   "  if grid and not ready then qvk.print(\"E2E grid ready\") ready = true end\n"
                   "  if grid and qvk.obj_get_str(grid, 3, 1) == \"abc\" and qvk.obj_get_real(grid, 2, 5) == 2.5 then\n"
                   "    qvk.print(\"E2E cells \" .. qvk.obj_get_str(grid, 3, 1) .. \" \" .. qvk.obj_get_real(grid, 2, 5) .. \" end\")\n"
                   "    told = true\n"
                   "  end\n"
                   "end\n");
    child_process program({binary()}, run.start(), run.log(), server.name());
    const std::string up = "UDP socket created on port " + std::to_string(port);
    ASSERT_TRUE(log_shows(program, run.log(), up, 60)) << tail_of(read_text(run.log()));
    ASSERT_TRUE(log_shows(program, run.log(), "E2E grid ready", 60)) << tail_of(read_text(run.log()));

    // Channel 1 is slot 0: column 2 of the current row (a quoted word ends
    // its text, so it goes alone), then the push that makes it stored row 0,
    // the number 2.5 in column 1 of stored row 4, and a column far past the
    // grid's width, refused.
    const std::string text = std::string("DGRI") + "1 0 2 \"abc\"" + '\0';
    const std::string more = std::string("DGRI") + "1 push\n1 4 1 2.5\n1 0 99999 7\n" + '\0';
    bool filled = false;
    for (int attempt = 0; attempt < 10 && !filled; attempt++) {
        ASSERT_TRUE(send_udp(port, text));
        sleep_ms(200);
        ASSERT_TRUE(send_udp(port, more));
        filled = log_shows(program, run.log(), "E2E cells abc 2.5 end", 3);
    }
    EXPECT_TRUE(filled) << tail_of(read_text(run.log()));
    const std::string log = read_text(run.log());
    EXPECT_GT(count_of(log, "column 99999 outside"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "no data grid in slot 0"), 0) << tail_of(log);

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30, 250, 200)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
}
