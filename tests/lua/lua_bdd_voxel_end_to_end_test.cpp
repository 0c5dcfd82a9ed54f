// The real program runs a show of three layers holding a voxel module, a
// particle module and the particle-solver module, and a group script that
// drives them through qvk.bdd: it lays out a 5 x 5 block of lines of LEDs
// and paints a red cube over them,
// queues three particles (three slots in use, no start speed, a restart so
// that the queued points are the next births), and builds a 2 x 2 x 2 box into the solver's host
// buffers. The log shows the particles emitted at their offsets, the box's
// eight particles in the host, none given out as points by the solver
// module (without its library it stays idle), and the library's absence
// reported once; the window shows
// the red LEDs, then no red once the script clears their buffer on request; the
// program quits cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Pixels of a window that are pure red (strong red, little green and blue).
int red_pixels(display_connection& x, Window window)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    int n = 0;
    for (unsigned long p : image) {
        const unsigned long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        n += (r > 150 && g < 60 && b < 60) ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(LuaBddVoxelEndToEnd, ScriptPaintsVoxelsEmitsParticlesAndBuildsASolverScene)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string trigger = user + "/clear.now";

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n"
               "\tBind_02 = \"grpC/fx\" ;\n\t}\n");
    const char* modules[3][2] = {{"grpA", "Voxel"}, {"grpB", "Particle"}, {"grpC", "Flex Simulation"}};
    for (const auto& m : modules) {
        const std::string g = user + "/shows/show1/" + m[0];
        write_text(g + "/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n"
                                           "\tlua = ON ;\n\t}\n");
        write_text(g + "/fx_a.layer", std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                  "\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                                          m[1] + "\" ;\n\t}\n");
    }
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/drive.lua\" ;\n\t}\n");
    write_text(user + "/drive.lua",
               "local v = qvk.obj.get_from_top_by_class(\"bdd_voxel\")\n"
               "local p = qvk.obj.get_from_top_by_class(\"bdd_particle\")\n"
               "local f = qvk.obj.get_from_top_by_class(\"bdd_flex\")\n"
               "if v == nil or p == nil or f == nil then return end\n"
               "FRAME = (FRAME or 0) + 1\n"
               "if FRAME == 1 then\n"
               "  param.set(f, \"init_mode\", 3)\n"
               "  qvk.bdd.set_lua_cur(v)\n"
               "  qvk.bdd.begin_render(v)\n"
               "  for i = 0, 4 do for k = 0, 4 do\n"
               "    qvk.bdd.add_point_line_y(v, -0.5 + 0.25 * i, -0.5, -0.5 + 0.25 * k, 0.25, 5, i)\n"
               "  end end\n"
               "  qvk.bdd.set_color(1, 1, 0, 0)\n"
               "  qvk.bdd.set_color(2, 1, 0, 0)\n"
               "  qvk.bdd.render_cube(0, 0, 0, 1.5)\n"
               "  qvk.bdd.end_render(v)\n"
               "  local ok, err = pcall(qvk.bdd.render_op0, 'nothing')\n"
               "  qvk.print('VOXEL op: ' .. tostring(err))\n"
               "  param.set(p, \"nb_max\", 3)\n"
               "  param.set(p, \"jitter_speed_abs\", 0)\n"
               "  param.set(p, \"life_time\", 100)\n"
               "  param.set(p, \"restart_trig\", 1)\n"
               "  qvk.bdd.add_particle_at(p, 0.5, 0, 0)\n"
               "  qvk.bdd.add_particle_at(p, 0, 0.5, 0)\n"
               "  qvk.bdd.add_particle_at(p, 0, 0, 0.5)\n"
               "  qvk.bdd.flex.create_begin(f)\n"
               "  qvk.bdd.flex.append_box(f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 1, 1, false, 1)\n"
               "  qvk.bdd.flex.create_end(f)\n"
               "  qvk.print('FLEX particles ' .. qvk.bdd.flex.get_particle_nb(f))\n"
               "  return\n"
               "end\n"
               "if FRAME == 5 then\n"
               "  for i = 1, qvk.bdd.get_point_nb(p) do\n"
               "    qvk.print(string.format('PARTICLE %d %.2f %.2f %.2f', i, qvk.bdd.get_point(p, i)))\n"
               "  end\n"
               "  for i = 1, qvk.bdd.get_point_nb(f) do\n"
               "    qvk.print(string.format('FLEX %d %.2f %.2f %.2f', i, qvk.bdd.get_point(f, i)))\n"
               "  end\n"
               "  qvk.print('VOXEL red')\n"
               "end\n"
               "if not CLEARED and io.open('" + trigger + "') then\n"
               "  CLEARED = true\n"
               "  qvk.bdd.render_op1('clear', 1)\n"
               "  qvk.print('VOXEL cleared')\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL red", 60)) << tail_of(read_text(log));
    sleep_ms(500);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    const int red = red_pixels(x, window);
    EXPECT_GT(red, 500) << tail_of(read_text(log));

    write_text(trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL cleared", 20)) << tail_of(read_text(log));
    sleep_ms(500);
    EXPECT_EQ(red_pixels(x, window), 0) << tail_of(read_text(log));

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "VOXEL op: "), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "render_op0( nothing, ... ) failed : don't know this operation"), 1) << tail_of(text);
    // The last offset queued is emitted first.
    EXPECT_EQ(count_of(text, "PARTICLE 1 0.00 0.00 0.50"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "PARTICLE 3 0.50 0.00 0.00"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "FLEX particles 8"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "FLEX 1 "), 0) << "no point without the solver\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "LoadLibrary error : libNvFlexReleaseCUDA_x64.so"), 1) << tail_of(text);
    // The solver's library is optional: its absence is bad news, no error.
    EXPECT_EQ(count_of(text, "# Bad NewS ---> LoadLibrary error : libNvFlexReleaseCUDA_x64.so"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "!!! ERR-> LoadLibrary error"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
