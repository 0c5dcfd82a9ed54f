// The real program with a show whose layer holds a playing curve editor on
// channel 1: a global trax reads set 1 of the editor on that channel and
// drives the module list's "module_index_end", which follows the key curve
// (2 plus the phase); a second trax triggers the environment save, which
// writes the driven row and the editor's set files beside its module file.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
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

}  // namespace
