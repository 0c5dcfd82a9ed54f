// A control point dragged with the mouse (XTest) lands under the mouse, as
// the view camera shows it now: a curve set module holds curve 12 from
// (-1, 0, 0) to (1, 0, 0), its points held to x (constraint "X"). The main
// script moves the module's camera once the show is loaded (tra_x), then
// the test drags control point 0 from where the camera shows it to a point
// 200 pixels to the right; the point's x must be the world x under the
// release point. Once in the one-view layout, once in the four-view layout
// (the main view in the upper right quarter, after which the camera also
// computes the side views).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.m then\n"
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_3d\")\n"
    "  E2E.cam = qvk.obj.get_from_top_by_class_no_error(\"quorvelcam\")\n"
    "  if E2E.cam then param.set(E2E.cam, \"tra_x\", 0.5) end\n"
    "else\n"
    "  local n = qvk.bdd.get_control_point_nb(E2E.m, 12)\n"
    "  local x = qvk.bdd.get_control_point(E2E.m, 0)\n"
    "  local key = tostring(n) .. \" \" .. string.format(\"%.3f\", x or -99)\n"
    "  if key ~= E2E.key then\n"
    "    E2E.key = key\n"
    "    qvk.print(\"E2E curve \" .. key)\n"
    "  end\n"
    "end\n";

struct drag_case {
    const char* name;
    bool four_view;
};

void PrintTo(const drag_case& c, std::ostream* out)
{
    *out << c.name;
}

class CameraMouseDragEndToEnd : public ::testing::TestWithParam<drag_case> {};

// The last x of control point 0 the script printed (NAN before any).
double last_x(const std::string& log)
{
    const std::string text = read_text(log);
    const size_t at = text.rfind("E2E curve 2 ");
    return at == std::string::npos ? NAN : std::stod(text.substr(at + 12));
}

TEST_P(CameraMouseDragEndToEnd, TheDraggedPointLandsUnderTheMouse)
{
    const drag_case& c = GetParam();
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    if (c.four_view)
        write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tview_type = \"Four_view\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_3d\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_3d",
               "bdd_curve_3d ( Version 0 )\n\t{\n\tui_intercept = ON ;\n\tdataset_id = 12 ;\n"
               "\tdraw_dataset_begin = 12 ;\n\tdraw_dataset_end = 12 ;\n\tconstraint = \"X\" ;\n\t}\n");
    write_text(show + "fx_a.curve_data.0012", "-1,0,0,1,0,0,\n");
    write_text(show + "fx_a.curve_info.0012",
               "curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n"
               "\tcurve_lod = 16 ;\n\tcurve_tightness = 0.250000 ;\n}\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E curve 2 -1.000\n", 90)) << tail_of(read_text(log));

    // The view: the whole 1280 x 1024 window, or its upper right quarter.
    const double vx = c.four_view ? 640 : 0, vy_top = 0;
    const double vw = c.four_view ? 640 : 1280, vh = c.four_view ? 512 : 1024;
    // Focal 60 along the height at a distance of 3.33, the camera moved 0.5
    // along x: world x at the depth of the curve from a window column.
    const double half_width = 3.33 * std::tan(30 * M_PI / 180) * vw / vh;
    auto column_of = [&](double world_x) { return vx + (1 + (world_x + 0.5) / half_width) * vw / 2; };
    auto world_of = [&](double column) { return ((column - vx) * 2 / vw - 1) * half_width - 0.5; };
    const int from = static_cast<int>(std::lround(column_of(-1)));
    const int to = from + 200;
    const int row = static_cast<int>(vy_top + vh / 2);
    const double want = world_of(to);

    bool landed = false;
    double x = NAN;
    for (int attempt = 0; attempt < 3 && !landed; attempt++) {
        xdotool(server.name(), {"mousemove", std::to_string(from), std::to_string(row)});
        xdotool(server.name(), {"mousedown", "1"});
        for (int step = 1; step <= 5; step++) {
            xdotool(server.name(), {"mousemove", std::to_string(from + 40 * step), std::to_string(row)});
            sleep_ms(50);
        }
        xdotool(server.name(), {"mouseup", "1"});
        landed = wait_until(quorvel, 5, [&] {
            x = last_x(log);
            return std::fabs(x - want) < 0.1;
        });
    }
    EXPECT_TRUE(landed) << "control point 0 at x " << x << ", the mouse over x " << want << "\n"
                        << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CameraMouseDragEndToEnd,
                         ::testing::Values(drag_case{"OneView", false}, drag_case{"FourView", true}),
                         [](const ::testing::TestParamInfo<drag_case>& info) { return std::string(info.param.name); });

}  // namespace
