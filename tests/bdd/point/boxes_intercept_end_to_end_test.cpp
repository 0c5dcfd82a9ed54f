// The real program with a show of two layers: a boxes module whose file
// leaves its mouse editing off, with box 1 (a toggle at the middle of the
// view) handing its boxes that are on to the blob module of the second
// layer. The user's script switches the boxes' editing on with
// qvk.bdd.set_ui_intercept (a flag too small for a 32-bit float first,
// which leaves it off) and prints the answer, the module's own queries
// and its "ui_intercept" row; a click in the middle of the window then
// turns box 1 on (one blob); the script answers that by clearing the
// interception of every edited module and prints the row again. A double
// Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.boxes then\n"
    "  E2E.boxes = qvk.obj.get_from_top_by_class_no_error(\"bdd_boxes\")\n"
    "  E2E.blobs = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob\")\n"
    "  if not E2E.boxes or not E2E.blobs then E2E.boxes = nil return end\n"
    "  local tiny = qvk.bdd.set_ui_intercept(E2E.boxes, 1e-50)\n"
    "  qvk.print(string.format(\"E2E tiny %s row %s\", tostring(tiny),\n"
    "    tostring(param.get(E2E.boxes, \"ui_intercept\"))))\n"
    "  local answer = qvk.bdd.set_ui_intercept(E2E.boxes, true)\n"
    "  qvk.print(string.format(\"E2E set %s is %s can %s row %s\", tostring(answer),\n"
    "    tostring(qvk.bdd.is_ui_intercept(E2E.boxes)), tostring(qvk.bdd.can_ui_intercept(E2E.boxes)),\n"
    "    tostring(param.get(E2E.boxes, \"ui_intercept\"))))\n"
    "  return\n"
    "end\n"
    "local n = param.get(E2E.blobs, \"blob_nb\")\n"
    "if n ~= E2E.n then\n"
    "  E2E.n = n\n"
    "  qvk.print(\"E2E blob_nb \" .. tostring(n))\n"
    "  if n == 1 then\n"
    "    qvk.bdd.clear_ui_intercept_all()\n"
    "    qvk.print(\"E2E cleared row \" .. tostring(param.get(E2E.boxes, \"ui_intercept\")))\n"
    "  end\n"
    "end\n";

TEST(BoxesInterceptEndToEnd, AScriptSwitchesTheBoxesEditingOnAndClearingEveryEditedModuleSwitchesItOff)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_boxes\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_boxes",
               "bdd_boxes ( Version 0 )\n\t{\n\tui_intercept = OFF ;\n\ttransfer_bdd_target = \"blobs\" ;\n"
               "\tBox01_active = ON ;\n\tBox01_enabled = ON ;\n\tBox01_type = \"FIXE\" ;\n"
               "\tBox01_size_x = 0.6 ;\n\tBox01_size_y = 0.6 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_blob\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.bdd_blob",
               "bdd_blob ( Version 0 )\n\t{\n\tname_symbo = \"blobs\" ;\n\t}\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    // A flag too small for a 32-bit float is off.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E tiny false row 0\n", 60)) << tail_of(read_text(log));
    // The switch is the boxes' row and is answered; the boxes' queries keep
    // the answers of any module.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E set true is false can false row 1\n", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E blob_nb 0\n", 60)) << tail_of(read_text(log));
    // Switched on by the script, the boxes take the click.
    bool on = false;
    for (int attempt = 0; attempt < 5 && !on; attempt++) {
        xdotool(server.name(), {"mousemove", "640", "512"});
        xdotool(server.name(), {"click", "1"});
        on = wait_until(quorvel, 5, [&] { return count_of(read_text(log), "E2E blob_nb 1\n") > 0; });
    }
    EXPECT_TRUE(on) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E cleared row 0\n", 20)) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
