// The real program with a show of two layers: a points module sending its
// dot lines (net_send on, net_receive off) to OSC destination 1, bound to
// link 0 whose destination is an oscdump of this test, and after it a
// particle module that mirrors its particles into the points module and
// lets them live half a second. oscdump shows "DOT <id> ..." lines and then
// "DOT_OFF <id>" for the same ids; the window shows the particles. A double
// Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The ids of the lines "<word> <id>" that oscdump printed.
std::set<std::string> ids_of(const std::string& dump, const std::string& word)
{
    std::set<std::string> ids;
    const std::regex line("\"" + word + " ([0-9]+)[ \"]");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), line); it != std::sregex_iterator(); ++it)
        ids.insert((*it)[1].str());
    return ids;
}

TEST(ParticleDotsEndToEnd, ParticlesBecomeDotLinesAndShow)
{
    if (access("/usr/bin/oscdump", X_OK) != 0)
        GTEST_SKIP() << "liblo-tools is not installed";
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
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
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    for (const char* l : {"a", "b"})
        write_text(user + "/shows/show1/grpA/fx_" + l + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/dots.lua\" ;\n\t}\n");
    // The script gives the layers their classes, then their settings.
    write_text(user + "/dots.lua",
               "frames = (frames or 0) + 1\n"
               "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
               "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
               "if frames == 5 then\n"
               "  param.set(layers[1], \"bdd\", \"bdd_point\")\n"
               "  param.set(layers[2], \"bdd\", \"bdd_particle\")\n"
               "end\n"
               "if frames > 5 and not set then\n"
               "  local dots = qvk.obj.get_down_by_class_no_error(layers[1], \"bdd_point\")\n"
               "  local parts = qvk.obj.get_down_by_class_no_error(layers[2], \"bdd_particle\")\n"
               "  if dots and parts then\n"
               "    param.set(dots, \"net_receive\", 0)\n"
               "    param.set(dots, \"net_send\", 1)\n"
               "    param.set(parts, \"nb_max\", 64)\n"
               "    param.set(parts, \"life_time\", 0.5)\n"
               "    param.set(parts, \"render_type\", 2)\n"
               "    param.set(parts, \"feed_bdd_point\", 1)\n"
               "    set = frames\n"
               "  end\n"
               "end\n"
               "if set and frames == set + 30 then qvk.print(\"E2E particles on\") end\n");

    const std::string dump_file = folder.path() + "/oscdump.txt";
    child_process dump({"/usr/bin/stdbuf", "-oL", "/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.path(),
                       dump_file, server.name());
    ASSERT_TRUE(dump.started());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E particles on", 90)) << tail_of(read_text(log));

    // A dot line, then the same id going off (its particle lives 0.5 s).
    std::set<std::string> both;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::string text = read_text(dump_file);
        const std::set<std::string> on = ids_of(text, "DOT");
        const std::set<std::string> off = ids_of(text, "DOT_OFF");
        both.clear();
        for (const std::string& id : on)
            if (off.count(id))
                both.insert(id);
        return !both.empty();
    })) << tail_of(read_text(dump_file)) << "\n" << tail_of(read_text(log));
    const std::string text = read_text(dump_file);
    EXPECT_NE(text.find("/ s \"DOT "), std::string::npos) << text.substr(0, 500);

    // The particles show around the origin, the middle of the window.
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int lit = 0, width = 0, height = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> pixels = x.pixels(window, width, height);
        lit = 0;
        for (int y = height / 4; y < 3 * height / 4; ++y)
            for (int px = width / 4; px < 3 * width / 4; ++px)
                if (pixels[static_cast<size_t>(y) * width + px] != 0)
                    ++lit;
        return lit > 20;
    }, 200)) << lit << " pixels lit\n" << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "bdd_point can find dot to delete"), 0) << tail_of(read_text(log));
}

}  // namespace
