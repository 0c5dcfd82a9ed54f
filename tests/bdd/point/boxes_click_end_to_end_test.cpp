// The real program with a show of three layers: a boxes module whose box 1
// (a toggle at the middle of the view) takes the mouse and hands its boxes
// that are on to the blob module of the second layer, named in its own file;
// and a points module that plays a dot tracking file and sends its dot lines
// (net_send on) to OSC destination 1, bound to link 0 whose destination is
// an oscdump of this test. The user's script prints the blob module's blob
// count. oscdump shows the file's dots coming on, moving, and dot 1 going
// off after 2.5 s; a click in the middle of the window turns box 1 on (one
// blob), a second click off (no blob); no module falls back to the base
// drawing. A double Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.m then\n"
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob\")\n"
    "else\n"
    "  local n = param.get(E2E.m, \"blob_nb\")\n"
    "  if n ~= E2E.n then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E blob_nb \" .. tostring(n))\n"
    "  end\n"
    "end\n";

// Clicks the middle of the window until the log shows the line.
bool click_until(child_process& program, const std::string& display, const std::string& log, int x, int y,
                 const std::string& line)
{
    const int before = count_of(read_text(log), line);
    for (int attempt = 0; attempt < 5; attempt++) {
        xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
        xdotool(display, {"click", "1"});
        if (wait_until(program, 5, [&] { return count_of(read_text(log), line) > before; }))
            return true;
    }
    return false;
}

TEST(BoxesClickEndToEnd, TrackedDotsReachOscAndAClickTogglesABoxThatTheBlobModuleReceives)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    ASSERT_EQ(access("/usr/bin/oscdump", X_OK), 0) << "oscdump (liblo-tools) is the OSC peer";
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
    ASSERT_NE(port, dump_port);
    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tmaster = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) +
                                             " ;\n\tport_nb_udp_dst = " + std::to_string(dump_port) + " ;\n\t}\n");
    const std::string track = user + "/track.txt";
    write_text(track, "TIME_STAMP 0.0\nDOT_RESET\nDOT 1 0.25 0.5 1\nTIME_STAMP 0.04\nDOT 1 0.26 0.5 1\n"
                      "DOT 2 -0.3 0.1 1\nTIME_STAMP 2.5\nDOT_OFF 1\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_C ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_boxes\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_boxes",
               "bdd_boxes ( Version 0 )\n\t{\n\tui_intercept = ON ;\n\ttransfer_bdd_target = \"blobs\" ;\n"
               "\tBox01_active = ON ;\n\tBox01_enabled = ON ;\n\tBox01_type = \"FIXE\" ;\n"
               "\tBox01_size_x = 0.6 ;\n\tBox01_size_y = 0.6 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_blob\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.bdd_blob",
               "bdd_blob ( Version 0 )\n\t{\n\tname_symbo = \"blobs\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_c.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_point\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_c.bdd_point",
               "bdd_point ( Version 0 )\n\t{\n\tnet_receive = OFF ;\n\tnet_send = ON ;\n\ttracking_file = \"" +
                   track + "\" ;\n\tloop = OFF ;\n\t}\n");
    folder.set_script(script);
    const std::string dump_file = folder.path() + "/oscdump.txt";
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    // The tracking file plays: its dots come on, move, and dot 1 goes off
    // after the others came.
    const char* const expected[] = {"\"DOT_ON 1 0.25 0.50", "\"DOT 1 0.26 0.50 1.00", "\"DOT_ON 2 -0.30 0.10",
                                    "\"DOT_OFF 1"};
    EXPECT_TRUE(wait_until(quorvel, 60, [&] {
        const std::string text = read_text(dump_file);
        for (const char* line : expected)
            if (text.find(line) == std::string::npos)
                return false;
        return true;
    })) << tail_of(read_text(dump_file)) << "\n" << tail_of(read_text(log));
    const std::string dumped = read_text(dump_file);
    const size_t off = dumped.find("\"DOT_OFF 1");
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(dumped.find("\"DOT_ON 2 -0.30 0.10"), off) << dumped;
    ASSERT_TRUE(log_shows(quorvel, log, "E2E blob_nb 0\n", 90)) << tail_of(read_text(log));

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    // The middle pixel of the window: the box's face, grey while off and
    // white while on (the off colour is half transparent over the black
    // background).
    unsigned long middle = 0;
    auto middle_is = [&](unsigned long wanted) {
        return wait_until(quorvel, 20, [&] {
            int width = 0, height = 0;
            const std::vector<unsigned long> pixels = x.pixels(window, width, height);
            middle = pixels.empty() ? 0 : pixels[static_cast<size_t>(height / 2) * width + width / 2] & 0xFFFFFF;
            return middle == wanted;
        }, 100);
    };
    EXPECT_TRUE(middle_is(0x666666)) << std::hex << middle;

    EXPECT_TRUE(click_until(quorvel, server.name(), log, 640, 512, "E2E blob_nb 1\n")) << tail_of(read_text(log));
    EXPECT_TRUE(middle_is(0xFFFFFF)) << std::hex << middle;
    EXPECT_TRUE(click_until(quorvel, server.name(), log, 640, 512, "E2E blob_nb 0\n")) << tail_of(read_text(log));
    EXPECT_TRUE(middle_is(0x666666)) << std::hex << middle;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "draw_single() called"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "error opening tracking file"), 0) << tail_of(text);
}

}  // namespace
