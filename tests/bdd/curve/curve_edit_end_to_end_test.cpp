// The real program with a show whose layer holds a playing curve editor on
// channel 1: a global trax reads set 1 of the editor on that channel and
// drives the module list's "module_index_end", which follows the key curve
// (2 plus the phase); a second trax triggers the environment save, which
// writes the driven row and the editor's set files beside its module file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

TEST(CurveEditEndToEnd, PlayingEditorDrivesARowThroughATraxAndTheSaveKeepsTheSets)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tchannel_id = 1 ;\n\tplay = ON ;\n\tcontrol_nb = 1 ;\n\t}\n");
    // Set 1: 2 at phase 0, 1002 at phase 1000, linear.
    write_text(show + "fx_a.001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key_data",
               "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 2 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
               "\tinclude = TRUE ;\n}\n{\n\tphase = 1000 ;\n\tpos_u = 1002 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
               "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = CURVE ;\n"
                                          "\tChannel = 1 ;\n\tControl_id = 1 ;\n\tRound = 1 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -3 ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    const auto t0 = clock_type::now();
    std::string modules;
    EXPECT_TRUE(wait_until(quorvel, 90, [&] {
        modules = read_text(user + "/default.modules");
        return modules.find("module_index_end = 9") == std::string::npos &&
               modules.find("TraxGlo01Out") != std::string::npos;
    })) << tail_of(read_text(log));
    const double saved_at = seconds_since(t0);
    // Saved about 3.5 s in: the row followed the curve past its first value.
    const size_t at = modules.find("module_index_end = ");
    ASSERT_NE(at, std::string::npos) << modules;
    const int driven = std::stoi(modules.substr(at + 19));
    EXPECT_GE(driven, 3) << modules;
    // ... and no further than the time played (2 plus the seconds since the start).
    EXPECT_LE(driven, 3 + static_cast<int>(saved_at)) << modules;
    // The save wrote the phase set and set 1 with its keys.
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(show + "fx_a.000.control_key_data"); }));
    const std::string keys = read_text(show + "fx_a.001.control_key_data");
    EXPECT_NE(keys.find("\tphase = 1000 ;\n\tpos_u = 1002 ;\n"), std::string::npos) << keys;
    EXPECT_NE(read_text(show + "fx_a.001.control_key").find("key_nb = 2"), std::string::npos);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The colours of the lit runs down one column, top first: 'r', 'g', 'b'
// for a pure primary, '?' for anything else.
std::string runs_down(display_connection& x, Window window, int column_of_8)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    std::string out;
    if (pixels.empty())
        return out;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    const int column = width * column_of_8 / 8;
    char last = 0;
    for (int y = 0; y < height; y++) {
        const unsigned long p = pixels[static_cast<size_t>(y) * width + column] & 0xFFFFFF;
        char c = 0;
        if (p != background)
            c = p == 0xFF0000 ? 'r' : p == 0x00FF00 ? 'g' : p == 0x0000FF ? 'b' : '?';
        if (c && c != last)
            out += c;
        last = c;
    }
    return out;
}

// Five sets, each a flat line at 0.1 times its number, drawn in the
// automatic colours of a loop of three: red, green, blue, red, green.
TEST(CurveEditEndToEnd, SetsAreDrawnInTheAutomaticColours)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tcontrol_nb = 5 ;\n\tui_draw = ON ;\n\tui_color_auto = ON ;\n"
               "\tcolor_loop_max = 3 ;\n\tui_draw_point = OFF ;\n\t}\n");
    for (int i = 1; i <= 5; i++) {
        const std::string n = show + "fx_a.00" + std::to_string(i) + ".control_key";
        const std::string v = "0." + std::to_string(i);
        write_text(n, "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
        write_text(n + "_data", "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = " + v +
                                    " ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n\tinclude = TRUE ;\n}\n{\n"
                                    "\tphase = 1000 ;\n\tpos_u = " + v +
                                    " ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    }
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::string runs;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return (runs = runs_down(x, x.find_program_window(), 5)) == "grbgr"; }))
        << runs << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
