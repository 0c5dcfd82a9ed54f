// The running program takes a script sent as OSC: quorvel starts under an
// Xvfb of its own on a copy of the shipped start folder whose network files
// give link 0 a UDP port of this test; liblo's oscsend then sends
// "/qvk/lua" with a script that calls qvk.os.exit, and the program must end by
// itself within seconds, its hub having run the script at a frame start.
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(NetHubEndToEnd, AnOscScriptQuitsTheProgram)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string up = "UDP socket created on port " + std::to_string(port);
    ASSERT_TRUE(log_shows(quorvel, log, up, 60)) << read_text(log);
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << read_text(log);
    // Nothing else ends it.
    sleep_ms(500);
    ASSERT_TRUE(quorvel.running()) << read_text(log);

    // Sent until the program ends (a datagram may come before the first frame).
    const auto t0 = clock_type::now();
    while (quorvel.running() && seconds_since(t0) < 20) {
        std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s",
                                         "print('bye from ' .. 'osc') qvk.os.quit(false, false, false, false)"};
        ASSERT_EQ(run_x_tool(server.name(), args), 0);
        quorvel.wait(1.0);
    }
    ASSERT_FALSE(quorvel.running()) << "did not end after the OSC script\n" << read_text(log);
    EXPECT_LT(seconds_since(t0), 15.0);
    EXPECT_EQ(quorvel.exit_code(), 0) << read_text(log);
    const std::string text = read_text(log);
    EXPECT_EQ(text.find("OSC received message : Wrong Argument"), std::string::npos);
    // The script ran (the text is only made by running it).
    EXPECT_NE(text.find("bye from osc"), std::string::npos) << text;
    // The teardown stopped the link's receive thread.
    EXPECT_NE(text.find("Exit on broadcast net reception."), std::string::npos) << text;
}
