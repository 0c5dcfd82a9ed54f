// The real program runs a show whose layer holds a curve set module and
// whose group script, as a user would, asks qvk.math for shaping, Hilbert,
// Bezier and noise values, pushes three control points into curve 1 of the
// module through qvk.bdd, reads the count and length back, then samples the
// curve every frame with get_points_s and draws it in an orthographic view.
// A tube module of a second layer (updated, not drawn) sweeps its rings
// along that curve; the script sets the centre offset and the radii of one
// ring to the same values and reads them back: the offset as the values
// times the whole model sizes, the radii times half of them.
// The log shows the values; the window shows the curve's two strokes lit
// and the empty parts of the view black; the program quits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(LuaBddPathEndToEnd, ScriptBuildsACurveAndDrawsItsSamples)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Curve 3d\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"bdd_tube_path\" ;\n\t}\n");
    // The module's own drawing of its curves is off: the script draws the
    // samples.
    write_text(user + "/shows/show1/grpA/fx_a.bdd_curve_3d",
               "bdd_curve_3d ( Version 0 )\n\t{\n\tdraw = OFF ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/curve.lua\" ;\n\t}\n");
    write_text(user + "/curve.lua",
               "local m = qvk.math\n"
               "if not MATH_DONE then\n"
               "  MATH_DONE = true\n"
               "  qvk.print(string.format('MATH gain %.4f bias %.4f step %d', m.gain(0.3, 0.5), m.bias(0.3, 0.5),"
               " m.gain(0.75, 1)))\n"
               "  local hx, hy = m.convert_hilbert_d_to_xy(2, 2)\n"
               "  qvk.print(string.format('MATH hilbert %d %d %d', hx, hy, m.convert_hilbert_xy_to_d(1, 0, 2)))\n"
               "  local bx, by = m.do_bezier_xy(0.5, 0, 0, 0, 1, 1, 1, 1, 0)\n"
               "  qvk.print(string.format('MATH bezier %.3f %.3f', bx, by))\n"
               "  local f = m.get_fractalsum_wavelet(0.3, 1.7, 2.2)\n"
               "  local t = m.get_turbulence_wavelet(0.3, 1.7, 2.2)\n"
               "  qvk.print(string.format('MATH wavelet %s', tostring(math.abs(f - (0.5 + 0.5 * math.abs(t))) < 1e-6)))\n"
               "end\n"
               "local c = qvk.obj.get_from_top_by_class('bdd_curve_3d')\n"
               "if c == nil then return end\n"
               "if not PUSHED then\n"
               "  PUSHED = true\n"
               "  qvk.bdd.push_control_point_back(c, 1, -0.8, -0.5, 0)\n"
               "  qvk.bdd.push_control_point_back(c, 1, 0, 0.5, 0)\n"
               "  qvk.bdd.push_control_point_back(c, 1, 0.8, -0.5, 0)\n"
               "  qvk.print(string.format('CURVE points %d length %.4f', qvk.bdd.get_control_point_nb(c, 1),"
               " qvk.bdd.get_len(c, 1)))\n"
               "  local x, y, z = qvk.bdd.get_point_s(c, 1, 0.5)\n"
               "  qvk.print(string.format('CURVE middle %.3f %.3f %.3f', x, y, z))\n"
               "end\n"
               "local t = qvk.obj.get_from_top_by_class('bdd_tube_path')\n"
               "if t and not TUBE_SET then\n"
               "  TUBE_SET = true\n"
               "  param.set(t, 'b_curve', 1)\n"
               "  param.set(t, 'channel', 1)\n"
               "  param.set(t, 'node', 1)\n"
               "end\n"
               "if t and not RING_READ and qvk.bdd.get_ring_nb(t) > 1 then\n"
               "  RING_READ = true\n"
               "  qvk.bdd.set_ring_center_offset(t, 1, 1, 0.25)\n"
               "  qvk.bdd.set_ring_radius(t, 1, 1, 0.25)\n"
               "  local oa, ob = qvk.bdd.get_ring_center_offset(t, 1)\n"
               "  local ra, rb = qvk.bdd.get_ring_radius(t, 1)\n"
               "  qvk.print(string.format('RING offset %.4f %.4f radius %.4f %.4f', oa, ob, ra, rb))\n"
               "end\n"
               "local p = qvk.bdd.get_points_s(c, 1, 0.125)\n"
               "gol.set_matrix_projection()\n"
               "gol.push_matrix()\n"
               "gol.set_matrix_identity()\n"
               "gol.set_matrix_modelview()\n"
               "gol.push_matrix()\n"
               "gol.set_matrix_identity()\n"
               "for i = 1, #p - 5, 3 do\n"
               "  qvk.draw_line(p[i], p[i + 1], 0, p[i + 3], p[i + 4], 0)\n"
               "end\n"
               "gol.pop_matrix()\n"
               "gol.set_matrix_projection()\n"
               "gol.pop_matrix()\n"
               "gol.set_matrix_modelview()\n"
               "DRAWN = (DRAWN or 0) + 1\n"
               "if DRAWN == 30 then qvk.print(string.format('CURVE drawn %d samples', #p / 3)) end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "CURVE drawn", 60, image, width, height));
    auto lit = [&](double x0, double y0, double x1, double y1) {
        const int px0 = static_cast<int>((x0 + 1) / 2 * width), px1 = static_cast<int>((x1 + 1) / 2 * width);
        const int py0 = static_cast<int>((1 - y1) / 2 * height), py1 = static_cast<int>((1 - y0) / 2 * height);
        int n = 0;
        for (int py = std::max(py0, 0); py < std::min(py1, height); py++)
            for (int px = std::max(px0, 0); px < std::min(px1, width); px++)
                n += image[static_cast<size_t>(py) * width + px] != 0 ? 1 : 0;
        return n;
    };
    const std::string text = read_text(log);
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(text);
    // The values the script printed.
    EXPECT_EQ(count_of(text, "MATH gain 0.3000 bias 0.3000 step 1"), 1) << where;
    EXPECT_EQ(count_of(text, "MATH hilbert 1 1 3"), 1) << where;
    EXPECT_EQ(count_of(text, "MATH bezier 0.500 0.750"), 1) << where;
    EXPECT_EQ(count_of(text, "MATH wavelet true"), 1) << where;
    // Two strokes of length sqrt(0.8^2 + 1) each.
    EXPECT_EQ(count_of(text, "CURVE points 3 length 2.5612"), 1) << where;
    EXPECT_EQ(count_of(text, "CURVE middle 0.000 0.500 0.000"), 1) << where;
    EXPECT_EQ(count_of(text, "CURVE drawn 9 samples"), 1) << where;
    // The ring's offset reads twice its radii for the same values.
    const size_t ring_at = text.find("RING offset ");
    ASSERT_NE(ring_at, std::string::npos) << where;
    double oa = 0, ob = 0, ra = 0, rb = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + ring_at, "RING offset %lf %lf radius %lf %lf", &oa, &ob, &ra, &rb), 4)
        << where;
    EXPECT_GT(ra, 0) << where;
    EXPECT_GT(rb, 0) << where;
    EXPECT_NEAR(oa, 2 * ra, 1e-4) << where;
    EXPECT_NEAR(ob, 2 * rb, 1e-4) << where;
    // The module runs its frames quietly.
    EXPECT_EQ(count_of(text, "draw_single() called"), 0) << where;
    EXPECT_EQ(count_of(text, "lua::n_bdd::"), 0) << where;
    // Lit along both strokes (at their middles and near the top), black
    // above the strokes and in the middle below the apex.
    EXPECT_GT(lit(-0.43, -0.03, -0.37, 0.03), 0) << "the left stroke " << where;
    EXPECT_GT(lit(0.37, -0.03, 0.43, 0.03), 0) << "the right stroke " << where;
    EXPECT_GT(lit(-0.03, 0.44, 0.03, 0.52), 0) << "the apex " << where;
    EXPECT_EQ(lit(-0.9, 0.6, 0.9, 0.95), 0) << "above the curve " << where;
    EXPECT_EQ(lit(-0.15, -0.45, 0.15, 0.1), 0) << "under the apex " << where;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
