// The real program runs a show whose group holds a motion-capture module
// (layer A) and a box layer that follows node 1 of channel 1 (layer B). The
// group's script finds the module, switches its live display on and writes
// node 1 every frame through
// qvk.bdd.set_point: at the origin, then, once the test drops a file in the
// user folder, one unit along +x. The box is seen in the middle of the
// window first, then to the right of it; the script reads the node back.
// A second show preloads its layers' data at start: the motion-capture
// module reads its marker file then, once, without an error line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The mean column of the pixels of the middle row that differ from the
// row's first pixel (the background), from the middle; -1e9 when none
// does. middle: whether the middle pixel differs.
double box_column(display_connection& x, bool& middle)
{
    middle = false;
    int w = 0, h = 0;
    const Window win = x.find_program_window();
    const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
    if (image.empty() || w <= 0 || h <= 0)
        return -1e9;
    const size_t row = static_cast<size_t>(h / 2) * static_cast<size_t>(w);
    const unsigned long background = image[row] & 0xFFFFFF;
    middle = (image[row + static_cast<size_t>(w / 2)] & 0xFFFFFF) != background;
    double sum = 0;
    int count = 0;
    for (int i = 0; i < w; i++)
        if ((image[row + static_cast<size_t>(i)] & 0xFFFFFF) != background) {
            sum += i;
            ++count;
        }
    return count ? sum / count - w / 2.0 : -1e9;
}

}  // namespace

TEST(MocapEndToEnd, LayerFollowsTheNodeTheScriptSets)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string move_file = folder.path() + "/move_now";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n"
               "\tmocap_channel = 1 ;\n\tmocap_node = 1 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/follow.lua\" ;\n\t}\n");
    write_text(user + "/follow.lua",
               "frames = (frames or 0) + 1\n"
               "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
               "if not m then\n"
               "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "  local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
               "  for _, l in ipairs(layers) do\n"
               "    local c = qvk.obj.get_down_by_class_no_error(l, \"bdd_mocap\")\n"
               "    if c and qvk.bdd.get_point_nb(c) > 0 then m = c end\n"
               "  end\n"
               "  if m then param.set(m, \"live\", 1) end\n"
               "end\n"
               "if m then\n"
               "  local x = 0\n"
               "  if exists('" + move_file + "') then moved = (moved or 0) + 1 x = 1 end\n"
               "  qvk.bdd.set_point(m, 1, x, 0, 0)\n"
               "  if moved == 30 then\n"
               "    local a, b, c = qvk.bdd.get_point(m, 1)\n"
               "    qvk.print(string.format(\"E2E node %g %g %g\", a, b, c))\n"
               "  end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    // The box first sits in the middle of the window.
    double at = -1e9;
    bool middle = false;
    auto t0 = clock_type::now();
    while (!(middle && at > -5 && at < 5) && seconds_since(t0) < 60 && quorvel.running()) {
        sleep_ms(300);
        at = box_column(x, middle);
    }
    EXPECT_TRUE(middle && at > -5 && at < 5) << at << "\n" << tail_of(read_text(log));
    write_text(move_file, "1\n");
    // Then it follows the node to the right.
    t0 = clock_type::now();
    while (!(!middle && at > 20) && seconds_since(t0) < 60 && quorvel.running()) {
        sleep_ms(300);
        at = box_column(x, middle);
    }
    EXPECT_GT(at, 20) << tail_of(read_text(log));
    EXPECT_FALSE(middle) << "the box left the middle";
    EXPECT_TRUE(log_shows(quorvel, log, "E2E node", 60)) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const size_t node_at = text.find("E2E node");
    EXPECT_EQ(count_of(text, "E2E node 1 0 0\n"), 1)
        << (node_at == std::string::npos ? tail_of(text) : text.substr(node_at, 40));
    EXPECT_EQ(count_of(text, "can't find factory"), 0) << tail_of(text);
}

TEST(MocapEndToEnd, NodePointsFollowTheGlobalSize)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tglobal_size_factor = 2 ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/size.lua\" ;\n\t}\n");
    // The node is written at (0.5, 0.25, 0) every frame and read back from
    // the current frame, at a time and as an emitter's point: the only node
    // stands for every node of the segments, and it does not move.
    write_text(user + "/size.lua",
               "if not m then\n"
               "  m = qvk.obj.get_from_top_by_class('bdd_mocap')\n"
               "end\n"
               "if m then\n"
               "  qvk.bdd.set_point(m, 1, 0.5, 0.25, 0)\n"
               "  n = (n or 0) + 1\n"
               "  if n == 30 then\n"
               "    local a, b, c = qvk.bdd.get_point(m, 1)\n"
               "    local d, e, f = qvk.bdd.get_point_s(m, 1, 0)\n"
               "    qvk.print(string.format('E2E sized %g %g %g at %g %g %g', a, b, c, d, e, f))\n"
               "    qvk.print(string.format('E2E emitted %g %g %g speed %g %g %g', qvk.bdd.get_random_point_and_speed(m)))\n"
               "  end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    EXPECT_TRUE(log_shows(quorvel, log, "E2E sized", 60)) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const size_t at = text.find("E2E sized");
    EXPECT_EQ(count_of(text, "E2E sized 1 0.5 0 at 1 0.5 0\n"), 1)
        << (at == std::string::npos ? tail_of(text) : text.substr(at, 60));
    const size_t emitted = text.find("E2E emitted");
    EXPECT_EQ(count_of(text, "E2E emitted 1 0.5 0 speed 0 0 0\n"), 1)
        << (emitted == std::string::npos ? tail_of(text) : text.substr(emitted, 60));
}

TEST(MocapEndToEnd, PreloadedShowReadsItsMarkerFileOnce)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // A marker file of 3 frames of 36 markers in millimetres.
    std::string trc = "PathFileType\t4\t(X/Y/Z)\nFrame#\tTime";
    for (int n = 1; n <= 36; n++)
        trc += "\tX" + std::to_string(n) + "\tY" + std::to_string(n) + "\tZ" + std::to_string(n);
    trc += "\n";
    for (int f = 0; f < 3; f++) {
        trc += std::to_string(f + 1) + "\t" + std::to_string(f / 60.0);
        for (int n = 0; n < 36; n++)
            trc += "\t" + std::to_string(f * 100) + "\t" + std::to_string(n * 10) + "\t1000";
        trc += "\n";
    }
    write_text(user + "/takes/walk.trc", trc);
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tpreload_data = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.mocap",
               "bdd_mocap ( Version 0 )\n\t{\n\tmocap_filename = \"" + user + "/takes/walk.trc\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
    write_text(user + "/frames.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 30 then\n"
               "  local m = qvk.obj.get_from_top_by_class(\"bdd_mocap\")\n"
               "  qvk.print(\"E2E mocap nodes \" .. qvk.bdd.get_point_nb(m))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    EXPECT_TRUE(log_shows(quorvel, log, "E2E mocap nodes 36", 60)) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "MoCap: Reading  trc file"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Loaded a MoCap : 3 frames for 36 nodes."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "load_data() not implemented"), 0) << tail_of(text);
}
