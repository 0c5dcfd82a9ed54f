// The contour module's outlines in the window of the real program, drawn
// with the UI preference colours: its layer finds the two white discs of a
// PNG; the user's script follows the module's "Bdd_ui_pref->" row to the UI
// preference object and makes its Output entry magenta, lines 1 wide. The
// outlines show magenta; at lines 6 wide they take more pixels; with the
// module's contour_draw_alpha at 0.5 they are half magenta over the black.
// Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Each step waits for the file of its name in `folder`, then sets its rows
// once and prints "E2E <step>".
std::string script_for(const std::string& folder)
{
    return "if not E2E then E2E = {} end\n"
           "local m = qvk.obj.get_from_top_by_class_no_error(\"bdd_img_contour\")\n"
           "if m == nil then return end\n"
           "local pref = param.get_obj_attached(param.get_ref(m, \"Bdd_ui_pref->\"))\n"
           "if pref == nil then return end\n"
           "local function step(name, set)\n"
           "  if E2E[name] then return end\n"
           "  local f = io.open(\"" + folder + "/\" .. name, \"r\")\n"
           "  if f == nil then return end\n"
           "  f:close()\n"
           "  set()\n"
           "  E2E[name] = true\n"
           "  qvk.print(\"E2E \" .. name)\n"
           "end\n"
           "step(\"thin\", function()\n"
           "  param.set(pref, \"output_color_red\", 1)\n"
           "  param.set(pref, \"output_color_green\", 0)\n"
           "  param.set(pref, \"output_color_blue\", 1)\n"
           "  param.set(pref, \"output_color_grey\", 1)\n"
           "  param.set(pref, \"output_color_alpha\", 1)\n"
           "  param.set(pref, \"output_line_size\", 1)\n"
           "end)\n"
           "step(\"wide\", function() param.set(pref, \"output_line_size\", 6) end)\n"
           "step(\"half\", function() param.set(m, \"contour_draw_alpha\", 0.5) end)\n";
}

struct counts {
    long magenta = 0;  // (255, 0, 255) within a few steps
    long half = 0;     // (128, 0, 128) within a few steps
};

counts count_in(const std::vector<unsigned long>& pixels)
{
    counts c;
    for (unsigned long p : pixels) {
        const int r = static_cast<int>((p >> 16) & 255), g = static_cast<int>((p >> 8) & 255),
                  b = static_cast<int>(p & 255);
        if (g < 12 && r > 240 && b > 240)
            c.magenta++;
        if (g < 12 && std::abs(r - 128) < 12 && std::abs(b - 128) < 12)
            c.half++;
    }
    return c;
}

}  // namespace

TEST(ContourColoursEndToEnd, OutlinesTakeTheUiPreferenceColourWidthAndAlpha)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Two white discs on black, 64 x 32, from another program.
    const std::string png = user + "/discs.png";
    const std::string png24 = "PNG24:" + png;
    std::vector<const char*> convert = {"convert", "-size", "64x32", "xc:black", "-fill", "white",
                                        "-draw", "circle 16,16 16,24", "-draw", "circle 48,16 48,24",
                                        png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_contour\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_contour",
               "bdd_img_contour ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\tcontour_draw = ON ;\n"
               "\tcontour_draw_alpha = 1 ;\n\tcenter_draw = OFF ;\n\tcenter_draw_discarded = OFF ;\n"
               "\tcontour_draw_discarded = OFF ;\n\t}\n");
    folder.set_script(script_for(folder.path()));

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    auto picture = [&] {
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        return win ? count_in(x.pixels(win, w, h)) : counts();
    };

    write_text(folder.path() + "/thin", "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E thin", 90)) << tail_of(read_text(log));
    counts thin;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        thin = picture();
        return thin.magenta > 20;
    }, 200)) << thin.magenta << " magenta pixels: the Output colour\n" << tail_of(read_text(log));

    write_text(folder.path() + "/wide", "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E wide", 30)) << tail_of(read_text(log));
    counts wide;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        wide = picture();
        return wide.magenta > 3 * thin.magenta;
    }, 200)) << thin.magenta << " magenta pixels at width 1, " << wide.magenta << " at width 6";

    write_text(folder.path() + "/half", "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E half", 30)) << tail_of(read_text(log));
    counts half;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        half = picture();
        return half.half > wide.magenta / 2 && half.magenta < wide.magenta / 10;
    }, 200)) << half.half << " half-magenta pixels, " << half.magenta << " magenta ones, at alpha 0.5";

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
