// Lines shared between two running programs on loopback: each program has
// its own Xvfb, folder, host id and UDP port (chosen by the system), and
// sends to the other's port. The first one's script pushes points into its
// line module with "net_send" on; the second one's line module on the same
// channel holds them (its script reads the count and the block counter) and
// draws them in its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

// One program on a folder of its own, under its own display, quitting
// (without saving) once its trigger file exists.
struct peer_program {
    xvfb_server server;
    start_copy folder;
    std::string trigger;
    std::string hide_file;
    std::unique_ptr<child_process> process;

    peer_program() : trigger(folder.path() + "/quit.now"), hide_file(folder.path() + "/hide.now") {}
    void write_show(INT32 host_id, const std::string& port, const std::string& dst_port, const std::string& script)
    {
        const std::string user = folder.user();
        const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
        write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\thost_id = " +
                                          std::to_string(host_id) + " ;\n\t}\n");
        write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n"
                                             "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                                                 port + " ;\n\tport_nb_udp_dst = " + dst_port + " ;\n\t}\n");
        write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
        write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
        write_text(user + "/shows/show1/grpA/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
        write_text(user + "/shows/show1/grpA/fx_a.layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Lines 3d\" ;\n\t}\n");
        write_text(user + "/shows/show1/grpA/fx.lua_wrap",
                   "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/lines.lua\" ;\n\t}\n");
        write_text(user + "/lines.lua", "HIDE_FILE = \"" + hide_file + "\"\n" + script + "\nlocal quit_file = io.open(\"" + trigger +
                                            "\", \"r\")\nif quit_file then quit_file:close() qvk.os.exit(false, false) end\n");
    }
    bool start()
    {
        if (server.name().empty() || !folder.ok())
            return false;
        process = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), folder.log(),
                                                  server.name());
        return process->started();
    }
    std::string log() const { return read_text(folder.log()); }
    bool shows(const std::string& what, double seconds) { return log_shows(*process, folder.log(), what, seconds); }
    int quit()
    {
        write_text(trigger, "quit\n");
        if (!process->wait(30))
            return -1;
        return process->exit_code();
    }
};

// The sender: a circle of radius 0.5 pushed point by point into line 1,
// kept under a length of 3, with the module's network output on.
const char* const sender_script =
    "local m = qvk.obj.get_from_top_by_class('bdd_line_3d')\n"
    "if m == nil then return end\n"
    "if not SET then SET = true param.set(m, 'net_send', true) qvk.print('LINE sender ready') end\n"
    "N = (N or 0) + 1\n"
    "local t = N * 0.1\n"
    "qvk.bdd.push_control_point_back_len_max(m, 1, 0.5 * math.cos(t), 0.5 * math.sin(t), 0, 3)\n";

// The receiver: says once that line 1 holds points from the network.
const char* const receiver_script =
    "local m = qvk.obj.get_from_top_by_class('bdd_line_3d')\n"
    "if m == nil then return end\n"
    "local n = qvk.bdd.get_control_point_nb(m, 1)\n"
    "if n >= 10 and not SAID then\n"
    "  SAID = true\n"
    "  qvk.print(string.format('LINE held %s blocks %s', tostring(n >= 10), tostring(param.get(m, 'blk_nb_in') > 0)))\n"
    "end\n"
    "if SAID then F = (F or 0) + 1 end\n"
    "if F == 30 then qvk.print('LINE drawn') end\n"
    "if HIDE and not HIDDEN then HIDDEN = 0 param.set(m, 'draw_point', false) param.set(m, 'draw_curve', false) end\n"
    "if HIDDEN then HIDDEN = HIDDEN + 1 if HIDDEN == 30 then qvk.print('LINE hidden') end end\n"
    "local hide_file = io.open(HIDE_FILE, 'r')\n"
    "if hide_file then hide_file:close() HIDE = true end\n";

}  // namespace

TEST(Line3dNetEndToEnd, PointsPushedInOneProgramAreHeldAndDrawnByAnother)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    peer_program a;
    peer_program b;
    if (a.server.name().empty() || b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_sock pa_sock, pb_sock;
    ASSERT_EQ(pa_sock.open_broadcast(0, 0, 1), 0);
    ASSERT_EQ(pb_sock.open_broadcast(0, 0, 1), 0);
    const std::string pa = std::to_string(pa_sock.port());
    const std::string pb = std::to_string(pb_sock.port());
    pa_sock.close();
    pb_sock.close();
    a.write_show(11, pa, pb, sender_script);
    b.write_show(12, pb, pa, receiver_script);
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.shows("UDP socket created on port " + pb, 60)) << tail_of(b.log());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.shows("LINE sender ready", 90)) << tail_of(a.log());
    ASSERT_TRUE(b.shows("LINE held true blocks true", 90)) << tail_of(b.log()) << tail_of(a.log());
    ASSERT_TRUE(b.shows("LINE drawn", 60)) << tail_of(b.log());

    // The lit pixels of the receiver's window while it draws its lines,
    // then once its script turned their drawing off.
    display_connection x(b.server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    auto lit_pixels = [&] {
        int width = 0, height = 0;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        size_t lit = 0;
        for (unsigned long p : image)
            lit += p != 0 ? 1 : 0;
        return lit;
    };
    const size_t drawn = lit_pixels();
    write_text(b.hide_file, "hide\n");
    ASSERT_TRUE(b.shows("LINE hidden", 60)) << tail_of(b.log());
    const size_t hidden = lit_pixels();
    EXPECT_GT(drawn, hidden + 100) << drawn << " " << hidden;

    EXPECT_EQ(a.quit(), 0) << tail_of(a.log());
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
    for (const std::string& text : {a.log(), b.log()}) {
        EXPECT_EQ(count_of(text, "BLK_LINE_3D"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "link_index"), 0) << tail_of(text);
    }
}
