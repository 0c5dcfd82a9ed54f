// The deformers that follow modules, in the real program under an Xvfb of
// its own, as a user sets them up: a show whose group holds a curve set
// (not drawn) whose curve a script draws as a tent, a flat grid bent along
// that curve by a path deformer, and a second grid under a wall deformer.
// The first grid is drawn following the tent; when the script registers a
// person near the wall (add_human), the covered points of the second grid
// move on screen, and end_humans tells the wall that holds the person.
// Then two uv deformers that name a module of another class: each tells its
// own object and file, and the message is counted at every update.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    int px(double ux) const { return static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height)); }
    int py(double uy) const { return static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height)); }
    unsigned long at(double ux, double uy) const { return pixels[static_cast<size_t>(py(uy)) * width + px(ux)]; }
    // Lit pixels in the box (x0, y0) .. (x1, y1), in units.
    int lit(double x0, double y0, double x1, double y1) const
    {
        int n = 0;
        for (int y = py(y1); y <= py(y0); y++)
            for (int x = px(x0); x <= px(x1); x++)
                if (x >= 0 && y >= 0 && x < width && y < height)
                    n += pixels[static_cast<size_t>(y) * width + x] != 0;
        return n;
    }
};

window_image grab(const std::string& display)
{
    display_connection x(display);
    window_image image;
    const Window window = x.find_program_window();
    if (window)
        image.pixels = x.pixels(window, image.width, image.height);
    return image;
}

// The tent from (-1, 0.15) up to (0, 0.85) and down to (1, 0.15): its apex
// and legs are drawn, the middle of the flat grid's place is not.
bool follows_tent(const window_image& i)
{
    return !i.pixels.empty() && i.lit(-0.03, 0.82, 0.03, 0.86) > 0 && i.lit(-0.53, 0.47, -0.47, 0.53) > 0 &&
           i.lit(0.47, 0.47, 0.53, 0.53) > 0 && i.lit(-0.35, 0.25, -0.25, 0.35) == 0;
}

// The wall grid: x 0 .. 1, y -1.1 .. -0.1; the box left of it is empty
// until the person pushes the covered points along -x.
bool wall_grid_drawn(const window_image& i)
{
    return !i.pixels.empty() && i.lit(0.3, -0.7, 0.7, -0.5) > 0;
}
int pushed_out(const window_image& i)
{
    return i.pixels.empty() ? 0 : i.lit(-0.5, -0.7, -0.1, -0.5);
}

std::string describe(const window_image& i)
{
    if (i.pixels.empty())
        return "no image";
    char text[200];
    std::snprintf(text, sizeof text, "apex %d, legs %d %d, flat place %d, wall grid %d, pushed out %d",
                  i.lit(-0.03, 0.82, 0.03, 0.86), i.lit(-0.53, 0.47, -0.47, 0.53), i.lit(0.47, 0.47, 0.53, 0.53),
                  i.lit(-0.35, 0.25, -0.25, 0.35), i.lit(0.3, -0.7, 0.7, -0.5), pushed_out(i));
    return text;
}

void write_show(const std::string& user, const std::string& trigger)
{
    const std::string show = user + "/shows/show1";
    const std::string grp = show + "/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tlua = ON ;\n\t}\n");
    auto layer = [&](const char* id, const char* bdd, const char* deformer) {
        write_text(grp + "fx_" + id + ".layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n"
                               "\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                       bdd + "\" ;\n\tuse_deformer = \"" + deformer + "\" ;\n\t}\n");
        write_text(grp + "fx_" + id + ".ren",
                   "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    };
    // A: the curve set, named "track", not drawn.
    layer("a", "Curve 3d", "CURRENT");
    write_text(grp + "fx_a.bdd_curve_3d", "bdd_curve_3d ( Version 0 )\n\t{\n\tname_symbo = \"track\" ;\n"
                                          "\tdraw = OFF ;\n\tcurve_load_save = OFF ;\n\t}\n");
    // B: a flat grid, x from -0.5 to 0.5 along the curve, y a thin band across it.
    layer("b", "Grid", "Owner");
    write_text(grp + "fx_b.grid", "bdd_grid ( Version 0 )\n\t{\n\tnb_u = 60 ;\n\tnb_v = 4 ;\n\t}\n");
    write_text(grp + "fx_b.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_b00.def\" def_path = ON ;\n\t}\n");
    write_text(grp + "fx_b00.def", "def_path ( Version 0 )\n\t{\n\tactive = ON ;\n\tbdd_name_symbo = \"track\" ;\n"
                                   "\tchannel = 1 ;\n\tsize_canonical = ON ;\n\toffset_axe = 0.5 ;\n"
                                   "\tscale_v = 0.1 ;\n\t}\n");
    // C: a grid beside the wall KR1 (z > 0, x from 0 to 1), pushed along x only.
    layer("c", "Grid", "Owner");
    write_text(grp + "fx_c.grid", "bdd_grid ( Version 0 )\n\t{\n\tnb_u = 40 ;\n\tnb_v = 40 ;\n\tcenter_x = 0.5 ;\n"
                                  "\tcenter_y = -0.6 ;\n\tcenter_z = 0.05 ;\n\t}\n");
    write_text(grp + "fx_c.dfl",
               "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_c00.def\" def_wall_interaction = ON ;\n\t}\n");
    write_text(grp + "fx_c00.def", "def_wall_interaction ( Version 0 )\n\t{\n\tactive = ON ;\n\tb_debug = ON ;\n"
                                   "\tflatten_ratio_y = 0 ;\n\tflatten_ratio_z = 0 ;\n\t}\n");
    write_text(grp + "fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/follow.lua\" ;\n\t}\n");
    write_text(user + "/follow.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 5 then\n"
               "  local c = qvk.obj.get_from_top_by_class('bdd_curve_3d')\n"
               "  qvk.bdd.push_control_point_back(c, 1, -1, 0.15, 0)\n"
               "  qvk.bdd.push_control_point_back(c, 1, 0, 0.85, 0)\n"
               "  qvk.bdd.push_control_point_back(c, 1, 1, 0.15, 0)\n"
               "  qvk.print('E2E tent')\n"
               "end\n"
               "if frames > 5 and not human then\n"
               "  local f = io.open('" + trigger + "', 'r')\n"
               "  if f then\n"
               "    f:close()\n"
               "    human = true\n"
               "    local w = qvk.obj.get_from_top_by_class('def_wall_interaction')\n"
               "    qvk.bdd.add_human(w, 0.9, -0.6, 1.0, 1)\n"
               "    qvk.bdd.end_humans(w)\n"
               "    qvk.print('E2E human')\n"
               "  end\n"
               "end\n");
}

// A group whose first layer holds a curve set named "track"; two grid
// layers each hold a uv deformer that names it, the first in reveal mode.
void write_uv_show(const std::string& user)
{
    const std::string show = user + "/shows/show1";
    const std::string grp = show + "/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n"
                                        "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tLayer_C = ON ;\n\t}\n");
    auto layer = [&](const char* id, const char* bdd, const char* deformer) {
        write_text(grp + "fx_" + id + ".layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                       bdd + "\" ;\n\tuse_deformer = \"" + deformer + "\" ;\n\t}\n");
    };
    layer("a", "Curve 3d", "CURRENT");
    write_text(grp + "fx_a.bdd_curve_3d", "bdd_curve_3d ( Version 0 )\n\t{\n\tname_symbo = \"track\" ;\n"
                                          "\tdraw = OFF ;\n\tcurve_load_save = OFF ;\n\t}\n");
    for (const char* id : {"b", "c"}) {
        layer(id, "Grid", "Owner");
        write_text(grp + "fx_" + id + ".grid", "bdd_grid ( Version 0 )\n\t{\n\tnb_u = 4 ;\n\tnb_v = 4 ;\n\t}\n");
        write_text(grp + "fx_" + id + ".dfl", std::string("def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_") + id +
                                                  "00.def\" def_bdd_uv = ON ;\n\t}\n");
        write_text(grp + "fx_" + id + "00.def",
                   std::string("def_bdd_uv ( Version 0 )\n\t{\n\tactive = ON ;\n\tbdd_name_symbo = \"track\" ;\n") +
                       (id[0] == 'b' ? "\treveal_uv = ON ;\n" : "") + "\t}\n");
    }
}

}  // namespace

TEST(FollowDeformerEndToEnd, AGridFollowsACurveAndAPersonPushesAWallGrid)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string trigger = folder.path() + "/human.now";
    write_show(user, trigger);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tent", 60)) << tail_of(read_text(log));
    window_image bent;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return follows_tent(bent = grab(display)); }))
        << describe(bent) << "\n" << tail_of(read_text(log));
    window_image before;
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return wall_grid_drawn(before = grab(display)); })) << describe(before);
    EXPECT_EQ(pushed_out(before), 0) << describe(before);

    write_text(trigger, "now\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E human", 20)) << tail_of(read_text(log));
    // The person stands 2.9975 from KR1 (within interaction_dist 3).
    EXPECT_TRUE(log_shows(quorvel, log, "KR1: (0.900000 1.000000), 1.000000", 5)) << tail_of(read_text(log));
    window_image after;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return pushed_out(after = grab(display)) > 50; }))
        << describe(after) << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(follows_tent(after)) << describe(after);

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

TEST(FollowDeformerEndToEnd, UvDeformersNamingAModuleOfAnotherClassEachTellIt)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_uv_show(folder.user());
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 40 then qvk.print('E2E frames') qvk.os.exit(false, false) end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E frames", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(quorvel.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    // Each deformer names its own object and file...
    EXPECT_GE(lines_with(text, "filename grpA/fx_b00.def"), 1) << tail_of(text);
    EXPECT_GE(lines_with(text, "filename grpA/fx_c00.def"), 1) << tail_of(text);
    // ... and the messages are said at every update of the nodes (some forty
    // frames), the print layer counting the lines that come again.
    EXPECT_GE(said_times(text, "c_def_bdd_uv::update() found a bdd but this not a bdd_uv\n"), 40) << tail_of(text);
    EXPECT_GE(said_times(text, "c_def_bdd_uv::update() found a bdd but this not a bdd_grid_adjustable\n"), 20)
        << tail_of(text);
}
