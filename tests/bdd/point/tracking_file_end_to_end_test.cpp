// The real program with a show of one layer whose points module names a dot
// tracking file in its own file and sends its dot lines (net_send on) to OSC
// destination 1, bound to link 0 whose destination is an oscdump of this
// test. oscdump shows the file's dots coming on, moving, and dot 1 going off
// after 2.5 s. A double Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

TEST(TrackingFileEndToEnd, PlayedDotsReachOscPeer)
{
    // Without oscdump there is no peer to receive the dots, so the test is skipped rather than
    // failed.
    if (access("/usr/bin/oscdump", X_OK) != 0)
        GTEST_SKIP() << "liblo-tools is not installed";
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const int port = free_udp_port();
    const int dump_port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_GT(dump_port, 0);
    // The two ports come from separate requests and could be equal. The program gets the first as
    // its own port, and the second is where it sends and oscdump listens.
    ASSERT_NE(port, dump_port);

    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tmaster = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) +
                                             " ;\n\tport_nb_udp_dst = " + std::to_string(dump_port) + " ;\n\t}\n");
    const std::string track = user + "/track.txt";
    // Three blocks, at 0, 0.04 and 2.5 s. Dot 1 appears, then moves while dot 2 appears, then dot
    // 1 goes off; the last block is what the wait below depends on longest.
    write_text(track, "TIME_STAMP 0.0\nDOT_RESET\nDOT 1 0.25 0.5 1\nTIME_STAMP 0.04\nDOT 1 0.26 0.5 1\n"
                      "DOT 2 -0.3 0.1 1\nTIME_STAMP 2.5\nDOT_OFF 1\n");
    // Each file leads to the next: the user's bind names the show, the show's bind names the group
    // grpA/fx, the group turns on Layer_A, and fx_a.layer picks the module whose settings are in
    // fx_a.bdd_point.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_point\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_point",
               "bdd_point ( Version 0 )\n\t{\n\tnet_receive = OFF ;\n\tnet_send = ON ;\n\ttracking_file = \"" +
                   track + "\" ;\n\tloop = OFF ;\n\t}\n");

    const std::string dump_file = folder.path() + "/oscdump.txt";
    // Started before the program, because UDP keeps nothing for a listener that comes later.
    // stdbuf -oL makes oscdump write line by line; into a file its output would otherwise sit in a
    // buffer, unseen by the polling below.
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    // The file says DOT for both dots, yet the first line sent for a dot is DOT_ON and only later
    // ones are DOT: dot 1 comes on at 0.25, then moves to 0.26. Numbers are sent with two
    // decimals.
    const char* const expected[] = {"\"DOT_ON 1 0.25 0.50", "\"DOT 1 0.26 0.50 1.00", "\"DOT_ON 2 -0.30 0.10",
                                    "\"DOT_OFF 1"};
    // The dump is read afresh at each try, and the wait ends only when all four lines are there,
    // in any order.
    EXPECT_TRUE(wait_until(quorvel, 60, [&] {
        const std::string text = read_text(dump_file);
        for (const char* line : expected)
            if (text.find(line) == std::string::npos)
                return false;
        return true;
    })) << tail_of(read_text(dump_file)) << "\n" << tail_of(read_text(log));
    // Dot 1 goes off after the others came.
    const std::string text = read_text(dump_file);
    const size_t off = text.find("\"DOT_OFF 1");
    ASSERT_NE(off, std::string::npos);
    // If the DOT_ON 2 line never came, find gives npos, the largest size_t, and this check fails
    // as well.
    EXPECT_LT(text.find("\"DOT_ON 2 -0.30 0.10"), off) << text;

    // An ASSERT, since the exit code below means something only once the program has ended.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "error opening tracking file"), 0) << tail_of(read_text(log));
}

}  // namespace
