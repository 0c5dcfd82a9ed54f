// The real program with a show whose layer holds a curve set module that
// takes the mouse and the keys (ui_intercept on): keys typed with XTest reach
// it through the route of the modules registered for editing. "i", a
// character key, inserts a control point in curve 12; Delete, a key of the
// special path, removes one again. The user's script prints the curve's
// point count. A double Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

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
    "else\n"
    "  local n = qvk.bdd.get_control_point_nb(E2E.m, 12)\n"
    "  if n ~= E2E.n then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E points \" .. tostring(n))\n"
    "  end\n"
    "end\n";

TEST(EditPlugEndToEnd, KeysReachTheModuleRegisteredForEditing)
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
               "\tbdd = \"bdd_curve_3d\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_3d",
               "bdd_curve_3d ( Version 0 )\n\t{\n\tui_intercept = ON ;\n\tdataset_id = 12 ;\n"
               "\tdraw_dataset_begin = 12 ;\n\tdraw_dataset_end = 12 ;\n\t}\n");
    write_text(show + "fx_a.curve_data.0012", "-1,0,0,1,0,0,\n");
    write_text(show + "fx_a.curve_info.0012",
               "curve_info ( Version 0 )\n{\n\tcurve_type = \"Linear\" ;\n\tcurve_loop = OFF ;\n"
               "\tcurve_lod = 16 ;\n\tcurve_tightness = 0.250000 ;\n}\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E points 2\n", 90)) << tail_of(read_text(log));

    // Each key is sent again only when it went unanswered for a while (one
    // lost before the view thread's loop ran); the counts only move forward.
    auto shows = [&](const std::string& line) { return count_of(read_text(log), line) > 0; };
    ASSERT_TRUE(key_until(server.name(), "i", 60, [&] { return shows("E2E points 3\n"); }, nullptr, 10))
        << tail_of(read_text(log));
    const size_t inserted = read_text(log).find("E2E points 3\n");
    EXPECT_TRUE(key_until(server.name(), "Delete", 60, [&] {
        const std::string text = read_text(log);
        return text.find("E2E points 2\n", inserted) != std::string::npos;
    }, nullptr, 10)) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
