// The real program with a show whose layer holds a curve set module and its
// curve files: the user's script reads curve 12's point count and its first
// control point through qvk.bdd; the curve is on screen; a drag with the
// mouse (XTest) moves the current control point; saving the environment on
// the edit-mode quit writes the curve files again and removes a stale one.
// Under an Xvfb of its own.
#include <gtest/gtest.h>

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
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_3d\")\n"
    "else\n"
    "  local n = qvk.bdd.get_control_point_nb(E2E.m, 12)\n"
    "  local x = qvk.bdd.get_control_point(E2E.m, 0)\n"
    "  local key = tostring(n) .. \" \" .. string.format(\"%.2f\", x or -99)\n"
    "  if key ~= E2E.key then\n"
    "    E2E.key = key\n"
    "    qvk.print(\"E2E curve \" .. key)\n"
    "  end\n"
    "end\n";

// Pixels of the middle row that differ from the window's corner pixel.
int lit_in_middle_row(display_connection& x, Window window)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return 0;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    int lit = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int xx = 0; xx < width; xx++)
            if ((pixels[static_cast<size_t>(height / 2 + dy) * width + xx] & 0xFFFFFF) != background)
                lit++;
    return lit;
}

// A show whose layer holds a curve set module showing curve 12: a line
// across the middle of the view. Gives the show's folder.
std::string write_curve_12_show(const std::string& user)
{
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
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
    // Curve 12 and its settings.
    write_text(show + "fx_a.curve_data.0012", "-1,0,0,1,0,0,\n");
    write_text(show + "fx_a.curve_info.0012",
               "curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n"
               "\tcurve_lod = 16 ;\n\tcurve_tightness = 0.250000 ;\n}\n");
    return show;
}

TEST(CurveSetEndToEnd, ShowCurvesDragAPointAndSaveTheFiles)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = write_curve_12_show(user);
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E curve 2 -1.00\n", 90)) << tail_of(read_text(log));
    // Once the show is loaded: a stale file of a curve that has no points.
    write_text(show + "fx_a.curve_data.0005", "7,7,7,\n");

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int lit = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return (lit = lit_in_middle_row(x, window)) > 100; }))
        << "the curve across the middle: " << lit << " pixels";

    // A drag to the right moves control point 0 of curve 12 along x.
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; attempt++) {
        xdotool(server.name(), {"mousemove", "500", "512"});
        xdotool(server.name(), {"mousedown", "1"});
        for (int step = 1; step <= 5; step++) {
            xdotool(server.name(), {"mousemove", std::to_string(500 + 40 * step), "512"});
            sleep_ms(50);
        }
        xdotool(server.name(), {"mouseup", "1"});
        moved = wait_until(quorvel, 5, [&] {
            const std::string text = read_text(log);
            const size_t at = text.rfind("E2E curve 2 ");
            return at != std::string::npos && std::stod(text.substr(at + 12)) > -0.9;
        });
    }
    EXPECT_TRUE(moved) << tail_of(read_text(log));

    // The edit-mode quit saves the environment.
    ASSERT_TRUE(edit_mode_on(quorvel, server.name(), log)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string data = read_text(show + "fx_a.curve_data.0012");
    EXPECT_EQ(data.substr(data.find(',')), ",0,0,1,0,0,\n") << data;
    EXPECT_NE(data.substr(0, data.find(',')), "-1") << "the dragged point is saved: " << data;
    EXPECT_NE(read_text(show + "fx_a.curve_info.0012").find("\tcurve_lod = 16 ;\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(show + "fx_a.curve_data.0005")) << "the stale file is removed";
    EXPECT_FALSE(fs::exists(show + "fx_a.curve_data")) << "curve 1 has no points";
}

// Separate runs of lit pixels along the middle row of the window.
int lit_runs_in_middle_row(display_connection& x, Window window)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return 0;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    int runs = 0;
    bool in_run = false;
    for (int xx = 0; xx < width; xx++) {
        const bool lit = (pixels[static_cast<size_t>(height / 2) * width + xx] & 0xFFFFFF) != background;
        if (lit && !in_run)
            runs++;
        in_run = lit;
    }
    return runs;
}

// The layer's multiple node draws a cube on each control point of curve 1
// (and the module itself is not drawn).
TEST(CurveSetEndToEnd, CopiesOnTheControlPoints)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_3d\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(show + "fx_a.multiple",
               "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\tsize_factor = 0.5 ;\n\t}\n");
    // The curve files are read with the module's own file.
    write_text(show + "fx_a.bdd_curve_3d", "bdd_curve_3d ( Version 0 )\n\t{\n\tdraw = ON ;\n\t}\n");
    write_text(show + "fx_a.curve_data", "-1.5,0,0,0,0,0,1.5,0,0,\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    // The window is looked up again each time: the first one seen may not
    // be the program's drawing window yet.
    int runs = 0;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return (runs = lit_runs_in_middle_row(x, x.find_program_window())) == 3; }))
        << runs << " runs\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace

// A set_control_point text with a curve id outside 1 .. 9999 (a script's or
// an allowed peer's) is refused at once in one line: no stall, memory as it
// was; the curve shown keeps its points, and a good text after it is taken.
TEST(CurveSetEndToEnd, AHugeCurveIdIsRefusedAtOnce)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    for (const char* id : {"2000000000", "50000000", "-5"}) {
        SCOPED_TRACE(id);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        write_curve_12_show(folder.user());
        const std::string go = folder.user() + "/../go";
        folder.set_script("if not E2E then E2E = {} end\n"
                          "if not E2E.m then\n"
                          "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_3d\")\n"
                          "  if E2E.m then qvk.print(\"E2E ready\") end\n"
                          "elseif not E2E.sent then\n"
                          "  local f = io.open(\"" + go + "\", \"r\")\n"
                          "  if f then\n"
                          "    f:close()\n"
                          "    E2E.sent = true\n"
                          "    local t0 = os.clock()\n"
                          "    qvk.obj.do_command(E2E.m, \"\\\"set_control_point( " + std::string(id) +
                          ", 0, 1.0, 2.0, 3.0 )\")\n"
                          "    local dt = os.clock() - t0\n"
                          "    qvk.obj.do_command(E2E.m, \"\\\"set_control_point( 12, 1, 0.5, 0, 0 )\")\n"
                          "    qvk.print(string.format(\"E2E sent %.3f %d %.2f\", dt,\n"
                          "      qvk.bdd.get_control_point_nb(E2E.m, 12), qvk.bdd.get_control_point(E2E.m, 1)))\n"
                          "  end\n"
                          "end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, "E2E ready", 60)) << tail_of(read_text(log));
        const long before = process_memory_kb(quorvel.pid(), "VmRSS");
        ASSERT_GT(before, 0);
        write_text(go, "go\n");
        ASSERT_TRUE(log_shows(quorvel, log, "E2E sent", 60)) << tail_of(read_text(log));
        const long after = process_memory_kb(quorvel.pid(), "VmRSS");
        const long peak = process_memory_kb(quorvel.pid(), "VmHWM");
        const std::string text = read_text(log);
        EXPECT_LT(after - before, 64 * 1024) << before << " kB, then " << after << " kB";
        EXPECT_LT(peak - before, 64 * 1024) << before << " kB, then a peak of " << peak << " kB";
        const std::string sent = text.substr(text.find("E2E sent "));
        EXPECT_LT(std::stod(sent.substr(9)), 0.5) << sent;
        EXPECT_NE(sent.find(" 2 0.50"), std::string::npos) << "curve 12 keeps its 2 points, the good text is taken: "
                                                           << sent;
        EXPECT_EQ(count_of(text, std::string("c_bdd_curve_3d::set_control_point() curve id ") + id +
                                     " is not in 1 .. 9999: refused"),
                  1)
            << tail_of(text);
        ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(text);
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}

// Graduations with a step far too fine for the curve (curve 12 is 2 long, a
// step of 1e-9 would ask for 2e9 marks a frame, and d += step stops moving
// long before the end): the curve's graduations are left out with one line
// and the frames go on.
TEST(CurveSetEndToEnd, GraduationsTooFineAreLeftOut)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string show = write_curve_12_show(folder.user());
    write_text(show + "fx_a.bdd_curve_3d",
               "bdd_curve_3d ( Version 0 )\n\t{\n\tdataset_id = 12 ;\n\tdraw_dataset_begin = 12 ;\n"
               "\tdraw_dataset_end = 12 ;\n\tgraduation = ON ;\n\tgraduation_step = 0.000000001 ;\n\t}\n");
    folder.set_script("if not E2E then E2E = {n = 0} end\n"
                      "E2E.n = E2E.n + 1\n"
                      "if E2E.n % 10 == 0 then qvk.print(\"E2E frames \" .. E2E.n) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E frames 50\n", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const size_t said = text.find("c_bdd_curve_3d::draw_graduations() graduation_step 1e-09 gives ");
    ASSERT_NE(said, std::string::npos) << tail_of(text);
    EXPECT_NE(text.find(" marks on curve 12, more than 10000: not drawn", said), std::string::npos) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
